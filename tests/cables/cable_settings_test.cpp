// Each cable's settings live in CableOptions without a field of their own:
// they must compare, copy and assign as the fields did.
#include "cables/cable_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LineSettings {
  std::string line = "line0";

  bool operator==(const LineSettings&) const = default;
};

struct AddressSettings {
  int address = 0x378;

  bool operator==(const AddressSettings&) const = default;
};

TEST(CableSettingsTest, SettingsNeverSetReadAndCompareAsTheirDefault) {
  const CableSettings untouched;
  EXPECT_EQ(untouched.Get<LineSettings>().line, "line0");

  CableSettings read;
  read.Get<LineSettings>();
  EXPECT_EQ(read, untouched) << "made as the default, still the default";
  EXPECT_EQ(untouched, read);

  read.Get<LineSettings>().line = "line1";
  EXPECT_NE(read, untouched);
  EXPECT_NE(untouched, read);
}

TEST(CableSettingsTest, EachTypeIsItsOwnSettings) {
  CableSettings settings;
  settings.Get<LineSettings>().line = "line2";
  settings.Get<AddressSettings>().address = 0x278;
  EXPECT_EQ(settings.Get<LineSettings>().line, "line2");
  EXPECT_EQ(settings.Get<AddressSettings>().address, 0x278);

  CableSettings other;
  other.Get<AddressSettings>().address = 0x278;
  EXPECT_NE(settings, other);
  other.Get<LineSettings>().line = "line2";
  EXPECT_EQ(settings, other);
}

TEST(CableSettingsTest, ACopyOwnsItsSettings) {
  CableSettings original;
  original.Get<LineSettings>().line = "line3";
  CableSettings copy(original);
  copy.Get<LineSettings>().line = "line4";
  EXPECT_EQ(original.Get<LineSettings>().line, "line3");
  EXPECT_EQ(copy.Get<LineSettings>().line, "line4");
}

// An option bound to the settings before an assignment keeps filling them,
// as it would a field.
TEST(CableSettingsTest, AssignmentKeepsTheSettingsWhereTheyAre) {
  CableSettings settings;
  std::string& bound = settings.Get<LineSettings>().line;
  settings.Get<AddressSettings>().address = 0x278;

  CableSettings other;
  other.Get<LineSettings>().line = "line5";
  settings = other;
  EXPECT_EQ(bound, "line5");
  EXPECT_EQ(settings.Get<AddressSettings>().address, 0x378) << "not in the other: back to the default";
  EXPECT_EQ(settings, other);

  settings = CableSettings();
  EXPECT_EQ(bound, "line0");
  bound = "line6";
  EXPECT_EQ(settings.Get<LineSettings>().line, "line6");
}

}  // namespace
