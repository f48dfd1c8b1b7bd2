#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "command_line/configuration_file.h"
#include "commands/exit_codes.h"
#include "tests/support/temp_folder.h"

// `parse` below is the program's ParseXxxArguments(line, out, err, places), run
// with no configuration file unless `places` name one.

// A line the program runs with: it gives `expected` and prints nothing.
template <typename Parse, typename Arguments>
void ExpectCommandLineRun(Parse parse, const std::vector<std::string>& line, const Arguments& expected) {
  std::ostringstream out;
  std::ostringstream err;
  const auto parsed = parse(line, out, err, {});
  ASSERT_TRUE(parsed.arguments) << err.str();
  EXPECT_EQ(*parsed.arguments, expected);
  EXPECT_EQ(out.str() + err.str(), "");
}

// An argument line that ends a program before it does anything: the help
// or the version (exit 0, on stdout), or a usage error (exit 2, the
// program's sentence and the pointer to its help on stderr).
struct CommandLineEnd {
  const char* name;
  std::vector<std::string> line;
  int status;
  const char* problem;  // the usage error's sentence, without its full stop
  const char* shown = "";  // after exit 0: how stdout begins
};

inline void PrintTo(const CommandLineEnd& c, std::ostream* os) { *os << c.name; }

template <typename Parse>
void ExpectCommandLineEnd(Parse parse, const std::string& program, const CommandLineEnd& c,
                          const ConfigurationPlaces& places = {}) {
  std::ostringstream out;
  std::ostringstream err;
  const auto parsed = parse(c.line, out, err, places);
  EXPECT_FALSE(parsed.arguments);
  EXPECT_EQ(parsed.exit_status, c.status);
  if (c.status == kExitSuccess) {
    EXPECT_FALSE(out.str().empty());
    EXPECT_TRUE(out.str().starts_with(c.shown)) << out.str();
    EXPECT_EQ(err.str(), "");
  } else {
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), program + ": " + c.problem + ".\nTry '" + program +
                             " --help' for more information.\n");
  }
}

// The user's configuration file, which no run can use: an option the
// programs lack and a value out of range.
class BadConfigurationFile {
 public:
  BadConfigurationFile() { std::ofstream(places_.user_file) << "bogus = 1\nvcc = 9\n"; }

  const ConfigurationPlaces& Places() const { return places_; }

 private:
  TempFolder folder_;
  ConfigurationPlaces places_{(folder_ / "kavro.conf").string(), {}};
};

// An option that takes a value; `apart`: as the next argument too, not only
// after '=' (--simulate takes its state only as --simulate=STATE), when the
// value it takes is `after_equals` ("its state file").
struct ValueOption {
  const char* name;
  bool apart;
  const char* after_equals = nullptr;
};

inline void PrintTo(const ValueOption& o, std::ostream* os) { *os << o.name; }

// "--simulate-fault" as a test's name: "SimulateFault".
inline std::string ValueOptionTestName(const ::testing::TestParamInfo<ValueOption>& info) {
  std::string name;
  bool capital = true;
  for (const char c : std::string(info.param.name)) {
    if (c == '-') {
      capital = true;
    } else {
      name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      capital = false;
    }
  }
  return name;
}

// The slips that would hand `option` the wrong value or none: OPT= with
// nothing after it, at the end or before another option of ours, OPT
// before `--` or before an option of ours, long or short, and the value
// after a space where it goes after '='. Each ends the program with exit 2
// and a sentence naming OPT. `command` comes first.
template <typename Parse>
void ExpectValueSlipsRefused(Parse parse, const std::string& program, const std::vector<std::string>& command,
                             const ValueOption& option) {
  struct Slip {
    std::vector<std::string> tail;
    std::string problem;
  };
  const std::string name = option.name;
  const std::string empty = name + " needs a value after '='";
  std::vector<Slip> slips{{{name + "="}, empty}};
  if (option.apart) {
    slips.push_back({{name, "--"}, name + " needs a value before '--'"});
  }
  for (const std::string other : {"--simulate=sim.bin", "--wait", "-h"}) {
    slips.push_back({{name + "=", other}, empty});
    if (option.apart) {
      slips.push_back({{name, other}, name + " needs a value, not the option '" + other + "'"});
    }
  }
  if (!option.apart) {
    slips.push_back({{name, "chip.bin"}, name + " takes " + option.after_equals + " after '=': " + name + "=chip.bin"});
  }
  for (const Slip& slip : slips) {
    std::vector<std::string> line = command;
    line.insert(line.end(), slip.tail.begin(), slip.tail.end());
    std::string typed;
    for (const std::string& argument : line) {
      typed += " " + argument;
    }
    SCOPED_TRACE(program + typed);
    ExpectCommandLineEnd(parse, program, CommandLineEnd{"", line, kExitUsageOrFileError, slip.problem.c_str()});
  }
}

// The options of both programs that take a value.
inline const std::vector<ValueOption> kCableValueOptions{
    {"--port", true},  {"--port-address", true},   {"--gpio", true},          {"--simulate", false, "its state file"},
    {"--trace", true}, {"--pace", true},           {"--simulate-fault", true}, {"--simulate-busy", true},
    {"--sck-hz", true}, {"--vcc", true},          {"--ftdi", false, "its device"}, {"--ftdi-pins", true},
    {"--ftdi-mode", true},
};
