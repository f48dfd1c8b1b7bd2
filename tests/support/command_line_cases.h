#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/exit_codes.h"

// `parse` below is the program's ParseXxxArguments(line, out, err).

// A line the program runs with: it gives `expected` and prints nothing.
template <typename Parse, typename Arguments>
void ExpectCommandLineRun(Parse parse, const std::vector<std::string>& line, const Arguments& expected) {
  std::ostringstream out;
  std::ostringstream err;
  const auto parsed = parse(line, out, err);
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
};

inline void PrintTo(const CommandLineEnd& c, std::ostream* os) { *os << c.name; }

template <typename Parse>
void ExpectCommandLineEnd(Parse parse, const std::string& program, const CommandLineEnd& c) {
  std::ostringstream out;
  std::ostringstream err;
  const auto parsed = parse(c.line, out, err);
  EXPECT_FALSE(parsed.arguments);
  EXPECT_EQ(parsed.exit_status, c.status);
  if (c.status == kExitSuccess) {
    EXPECT_FALSE(out.str().empty());
    EXPECT_EQ(err.str(), "");
  } else {
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), program + ": " + c.problem + ".\nTry '" + program +
                             " --help' for more information.\n");
  }
}
