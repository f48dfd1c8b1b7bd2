// The cable options as Windows offers them: InpOut is the way to the port,
// and the kernel driver's and raw I/O's options are refused with a reason.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cables/cable_command_line.h"
#include "cables/parallel/inpout_cable.h"
#include "cables/parallel/port_registers.h"
#include "cables/simulator/simulator_cable.h"
#include "command_line/command_line_parsing.h"

namespace {

using Args = std::vector<std::string>;

struct Parsed {
  CableOptions options;
  std::optional<Error> problem;
  std::string help;
};

Parsed Parse(const Args& args) {
  Parsed parsed;
  const std::unique_ptr<CLI::App> app = MakeCommandLine("kavro-cli", "1", "Usage: kavro-cli", "");
  AddCableOptions(*app, parsed.options);
  std::ostringstream out;
  parsed.problem = ParseCommandLine(*app, args, out).problem;
  parsed.help = app->help();
  return parsed;
}

TEST(CableOptionsOnWindowsTest, InpOutIsTheDefaultAtTheGivenAddress) {
  const struct {
    Args args;
    const CableEntry& (*cable)();
    std::uint16_t address;
  } cases[] = {
      {{}, InpOutCable, 0x378},
      {{"--port-address", "0x278"}, InpOutCable, 0x278},
      {{"--port-address=D010"}, InpOutCable, 0xD010},
      {{"--simulate"}, SimulatorCable, 0x378},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.args);
    ASSERT_FALSE(parsed.problem) << Sentence(*parsed.problem);
    EXPECT_EQ(parsed.options.entry, &c.cable());
    EXPECT_EQ(PortAddressSettings(parsed.options).address, c.address);
  }
}

TEST(CableOptionsOnWindowsTest, RefusesWaysToThePortThatWindowsLacks) {
  const struct {
    Args args;
    const char* problem;
  } cases[] = {
      {{"--port", "/dev/parport0"}, "--port is not available on this system."},
      {{"--direct-io"}, "--direct-io is not available on this system."},
      {{"--simulate", "--port-address", "0x278"},
       "--port-address goes with the InpOut driver, not --simulate."},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.args);
    ASSERT_TRUE(parsed.problem) << c.args[0];
    EXPECT_EQ(Sentence(*parsed.problem), c.problem);
  }
}

TEST(CableOptionsOnWindowsTest, HelpOffersOnlyWhatWindowsHas) {
  const std::string help = Parse({}).help;
  EXPECT_NE(help.find("--port-address ADDR"), std::string::npos) << help;
  EXPECT_NE(help.find("inpoutx64.dll"), std::string::npos) << help;
  EXPECT_EQ(help.find("--port DEVICE"), std::string::npos) << help;
  EXPECT_EQ(help.find("--direct-io"), std::string::npos) << help;
}

}  // namespace
