#include "cable/cable_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = CableOptions::Kind;
using Args = std::vector<std::string>;

struct OptionsCase {
  const char* name;
  Args args;
  Kind kind;
  std::string port_path;
  std::string state_path;
  std::string trace_path;
  std::uint32_t pace;
  Args rest;
};

void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

class CableOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(CableOptionsTest, TakesTheCableOptionsAndLeavesTheRest) {
  const OptionsCase& c = GetParam();
  const CableArguments parsed = ParseCableArguments(c.args);
  ASSERT_FALSE(parsed.error) << Sentence(*parsed.error);
  EXPECT_EQ(parsed.options.kind, c.kind);
  EXPECT_EQ(parsed.options.port_path, c.port_path);
  EXPECT_EQ(parsed.options.state_path, c.state_path);
  EXPECT_EQ(parsed.options.trace_path, c.trace_path);
  EXPECT_EQ(parsed.options.pace_microseconds, c.pace);
  EXPECT_EQ(parsed.rest, c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Valid, CableOptionsTest,
    ::testing::Values(
        OptionsCase{"Defaults", {"check"}, Kind::Ppdev, "/dev/parport0", "", "", 0, {"check"}},
        OptionsCase{"Port", {"--port", "/dev/parport1", "check"}, Kind::Ppdev, "/dev/parport1", "", "", 0, {"check"}},
        OptionsCase{"PortEquals", {"--port=/dev/parport2"}, Kind::Ppdev, "/dev/parport2", "", "", 0, {}},
        OptionsCase{"DirectIo", {"--direct-io", "upgrade", "a.ufw"}, Kind::DirectIo, "/dev/parport0", "", "", 0, {"upgrade", "a.ufw"}},
        OptionsCase{"Simulate", {"--simulate"}, Kind::Simulated, "/dev/parport0", "", "", 0, {}},
        OptionsCase{"SimulateState", {"--simulate=chip.bin", "info", "x"}, Kind::Simulated, "/dev/parport0", "chip.bin", "", 0, {"info", "x"}},
        OptionsCase{"TraceAndPace", {"upgrade", "--trace", "t.txt", "--pace=25", "f.ufw"}, Kind::Ppdev, "/dev/parport0", "", "t.txt", 25, {"upgrade", "f.ufw"}}),
    [](const ::testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

TEST(CableOptionsErrorsTest, RefusesWhatMakesNoSense) {
  const struct {
    Args args;
    const char* error;
  } cases[] = {
      {{"--port"}, "--port needs a value."},
      {{"--trace="}, "--trace needs a value."},
      {{"--simulate="}, "--simulate= needs the name of a state file."},
      {{"--pace", "-3"}, "--pace takes a whole number of microseconds from 0 to 1000000, not '-3'."},
      {{"--pace", "10us"}, "--pace takes a whole number of microseconds from 0 to 1000000, not '10us'."},
      {{"--pace", "1000001"}, "--pace takes a whole number of microseconds from 0 to 1000000, not '1000001'."},
      {{"--direct-io", "--simulate"}, "Choose one cable: --port, --direct-io or --simulate."},
      {{"--port", "/dev/parport0", "--direct-io"}, "Choose one cable: --port, --direct-io or --simulate."},
      {{"--port-address", "0x278"}, "--port-address goes with --direct-io."},
      {{"--simulate", "--port-address=0x278"}, "--port-address goes with --direct-io."},
      {{"--direct-io", "--port-address"}, "--port-address needs a value."},
  };
  for (const auto& c : cases) {
    const std::optional<Error> error = ParseCableArguments(c.args).error;
    ASSERT_TRUE(error) << c.args[0];
    EXPECT_EQ(error->kind, Error::Kind::Usage);
    EXPECT_EQ(Sentence(*error), c.error) << c.args[0];
  }
}

TEST(CableOptionsTest, PortAddressGoesWithDirectIo) {
  const CableArguments parsed = ParseCableArguments({"--port-address", "0x278", "--direct-io"});
  ASSERT_FALSE(parsed.error) << Sentence(*parsed.error);
  EXPECT_EQ(parsed.options.kind, Kind::DirectIo);
  EXPECT_EQ(parsed.options.port_address, 0x278);
  EXPECT_EQ(ParseCableArguments({"--direct-io"}).options.port_address, 0x378) << "the first port";
}

TEST(PortAddressTest, TakesHexadecimalAddressesWithRoomForTheRegistersAbove) {
  const struct {
    const char* text;
    std::optional<std::uint16_t> address;
  } cases[] = {
      {"0x378", 0x378}, {"0X278", 0x278}, {"D010", 0xD010}, {"0xd010", 0xD010}, {"1", 0x1},
      {"0xFFFD", 0xFFFD}, {"0x0000378", 0x378},
      {"0", std::nullopt}, {"0x0", std::nullopt}, {"0xFFFE", std::nullopt},
      {"0x10000", std::nullopt}, {"0x", std::nullopt}, {"", std::nullopt},
      {"0x378h", std::nullopt}, {"-0x378", std::nullopt}, {"+378", std::nullopt},
      {"0x 378", std::nullopt}, {"888", 0x888}, {"0x0x378", std::nullopt},
      {"0x1000000000000000378", std::nullopt},
  };
  for (const auto& c : cases) {
    std::uint16_t address = 0x1234;
    const std::optional<Error> error = ParsePortAddress(c.text, address);
    if (c.address) {
      EXPECT_FALSE(error) << c.text;
      EXPECT_EQ(address, *c.address) << c.text;
    } else {
      ASSERT_TRUE(error) << c.text;
      EXPECT_EQ(Sentence(*error),
                std::string("--port-address takes a hexadecimal port address from 0x1 to 0xFFFD, "
                            "such as 0x378, not '") + c.text + "'.");
      EXPECT_EQ(address, 0x1234) << "left as it was: " << c.text;
    }
  }
}

}  // namespace
