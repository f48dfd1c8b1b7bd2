// The cable options as Windows offers them: InpOut is the way to the port,
// and the kernel driver's and raw I/O's options are refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cable/cable_options.h"

namespace {

using Args = std::vector<std::string>;

TEST(CableOptionsOnWindowsTest, InpOutIsTheDefaultAtTheGivenAddress) {
  const struct {
    Args args;
    CableOptions::Kind kind;
    std::uint16_t address;
  } cases[] = {
      {{"check"}, CableOptions::Kind::InpOut, 0x378},
      {{"--port-address", "0x278", "check"}, CableOptions::Kind::InpOut, 0x278},
      {{"--port-address=D010", "check"}, CableOptions::Kind::InpOut, 0xD010},
      {{"--simulate", "check"}, CableOptions::Kind::Simulated, 0x378},
  };
  for (const auto& c : cases) {
    const CableArguments parsed = ParseCableArguments(c.args);
    ASSERT_FALSE(parsed.error) << Sentence(*parsed.error);
    EXPECT_EQ(parsed.options.kind, c.kind) << c.args[0];
    EXPECT_EQ(parsed.options.port_address, c.address) << c.args[0];
    EXPECT_EQ(parsed.rest, Args{"check"});
  }
}

TEST(CableOptionsOnWindowsTest, RefusesWaysToThePortThatWindowsLacks) {
  const struct {
    Args args;
    const char* error;
  } cases[] = {
      {{"--port", "/dev/parport0"}, "--port is not available on this system."},
      {{"--direct-io"}, "--direct-io is not available on this system."},
      {{"--simulate", "--port-address", "0x278"},
       "--port-address goes with the InpOut driver, not --simulate."},
  };
  for (const auto& c : cases) {
    const CableArguments parsed = ParseCableArguments(c.args);
    ASSERT_TRUE(parsed.error) << c.args[0];
    EXPECT_EQ(Sentence(*parsed.error), c.error);
  }
}

TEST(CableOptionsOnWindowsTest, HelpOffersOnlyWhatWindowsHas) {
  EXPECT_NE(kCableOptionsHelp.find("--port-address ADDR"), std::string::npos);
  EXPECT_NE(kCableOptionsHelp.find("inpoutx64.dll"), std::string::npos);
  EXPECT_EQ(kCableOptionsHelp.find("--port DEVICE"), std::string::npos);
  EXPECT_EQ(kCableOptionsHelp.find("--direct-io"), std::string::npos);
}

}  // namespace
