// The one table from which both front ends show an outcome and exit.
#include "commands/command_outcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "commands/exit_codes.h"

namespace {

using enum CommandOutcome;

TEST(OutcomeTableTest, EveryOutcomeHasATextABoxKindAndAnExitCode) {
  ASSERT_FALSE(OutcomeTable().empty());
  for (const OutcomeDescription& row : OutcomeTable()) {
    const std::string text = row.text;
    EXPECT_EQ(&Describe(row.outcome), &row) << text;
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; }))
        << text;
    EXPECT_TRUE(row.box == BoxKind::None || row.box == BoxKind::Message || row.box == BoxKind::Error)
        << text;
    EXPECT_TRUE(row.exit_code == kExitSuccess || row.exit_code == kExitDeviceOrCheckFailed ||
                row.exit_code == kExitUsageOrFileError || row.exit_code == kExitInterrupted)
        << text;
  }
}

// The names reports record are published: a bench's scripts match them, so
// none may change, and each is lower case and its outcome's alone.
TEST(OutcomeTableTest, EveryOutcomeKeepsItsPublishedReportName) {
  const std::vector<std::string> published = {
      "upgraded",        "found_mega103",      "found_mega603",      "device_blank",
      "verified",        "flash_read",         "target_not_found",   "device_not_found",
      "wrong_device",    "unknown_device",     "erase_failed",       "target_lost",
      "page_not_confirmed", "lock_not_confirmed", "read_protected",  "not_blank",
      "flash_mismatch",  "eeprom_mismatch",    "nothing_to_program", "cable_unusable",
      "interrupted",     "cable_failed"};
  std::vector<std::string> names;
  for (const OutcomeDescription& row : OutcomeTable()) {
    names.push_back(row.name);
  }
  EXPECT_EQ(names, published);
}

// The texts of the system's own endings, character for character (typos and
// the three blanks before the dash included), and how each exits.
TEST(OutcomeTableTest, TheSystemsEndingsKeepTheirTextsAndExitAsDocumented) {
  const struct {
    CommandOutcome outcome;
    const char* text;
    int exit_code;
  } cases[] = {
      {FoundMega103, "Device : Mega103   - 1E 01 01", 0},
      {FoundMega603, "Device : Mega603   - 1E 96 01", 0},
      {DeviceBlank, "Device Blank", 0},
      {Verified, "Verifying OK", 0},
      {TargetNotFound, "Can't find device!", 1},
      {DeviceNotFound, "Device NOT FOUND !!!", 1},
      {WrongDevice, "Wrong device!", 1},
      {UnknownDevice, "Device : Unknown !", 1},
      {EraseFailed, "Error at eraseing device!", 1},
      {TargetLost, "Device lost during programming!", 1},
      {NotBlank, "Device NOT Blank !!!", 1},
      {FlashMismatch, "FLASH Verification FAULT!!!", 1},
      {EepromMismatch, "EEPROM Verification FAULT!!!", 1},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(Describe(c.outcome).text, c.text);
    EXPECT_EQ(Describe(c.outcome).exit_code, c.exit_code) << c.text;
    EXPECT_EQ(Describe(c.outcome).box, BoxKind::Message) << c.text;
  }
}

// The caller of a successful upgrade or read says what was done, with
// the numbers; the window shows nothing.
TEST(OutcomeTableTest, SuccessfulUpgradeAndReadAreSilentInTheWindow) {
  for (const CommandOutcome outcome : {Upgraded, FlashRead}) {
    EXPECT_EQ(Describe(outcome).box, BoxKind::None) << Describe(outcome).text;
    EXPECT_EQ(Describe(outcome).exit_code, kExitSuccess) << Describe(outcome).text;
  }
}

TEST(OutcomeTableTest, UnusableCableSaysSoAndWhy) {
  const Error error{Error::Kind::Cable, "/dev/parport0", EBUSY, {}, "Can't open the parallel port /dev/parport0", "Close the other program."};
  EXPECT_EQ(CableUnusableMessage(error), "The cable cannot be used: " + Sentence(error));
  EXPECT_EQ(Describe(CableUnusable).exit_code, kExitUsageOrFileError);
}

}  // namespace
