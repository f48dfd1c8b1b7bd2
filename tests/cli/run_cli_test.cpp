#include "cli/run_cli.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include "commands/exit_codes.h"
#include "platform/interruption.h"

namespace {

// A command that ran to its end is told by its status, whatever signal came
// meanwhile; what a signal stopped dies of it.
TEST(SignalToDieOfTest, OnlyWhatTheSignalStoppedDiesOfIt) {
  const struct {
    int status;
    bool dies;
  } cases[] = {{kExitSuccess, false},
               {kExitDeviceOrCheckFailed, false},
               {kExitUsageOrFileError, true},  // a wait for the port cut short, say
               {kExitInterrupted, true}};
  for (const auto& c : cases) {
    RequestInterruption(SIGTERM);
    EXPECT_EQ(SignalToDieOf(c.status), c.dies ? SIGTERM : 0) << "status " << c.status;
    RequestInterruption(0);
    EXPECT_EQ(SignalToDieOf(c.status), 0) << "no signal, status " << c.status;
  }
}

// The status a run ends with is the process's: 128 + n after signal n; and
// once a report line has said it, it stands whatever comes after.
TEST(RunEndingTest, EndsAsTheSignalSaysAndKeepsWhatTheReportSaid) {
  std::ostringstream err;
  const struct {
    int signal_number;
    int status;
  } signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const auto& s : signals) {
    RunEnding ending;
    RequestInterruption(s.signal_number);
    const RunEnding::Exit exit = ending.Now(kExitInterrupted, err);
    EXPECT_EQ(exit.status, s.status);
    EXPECT_EQ(exit.signal_number, s.signal_number);
    RequestInterruption(0);
  }
  RunEnding ending;
  ending.Keep(ending.Now(kExitUsageOrFileError, err));
  RequestInterruption(SIGTERM);
  const RunEnding::Exit exit = ending.Final(kExitUsageOrFileError, err);
  RequestInterruption(0);
  EXPECT_EQ(exit.status, kExitUsageOrFileError);
  EXPECT_EQ(exit.signal_number, 0) << "a signal after the line does not change the end";
  EXPECT_EQ(err.str(), "");
}

// `cables` looks, and ends well whatever it found; it needs no cable.
TEST(RunCliTest, CablesListsEveryCableOfTheSystemAndEndsWell) {
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunCli({"cables"}, out, err), kExitSuccess);
  for (const char* heading : {"Parallel ports through the kernel's driver (--port):\n",
                              "GPIO chips (--gpio):\n", "The simulated ATmega103 (--simulate):\n"}) {
    EXPECT_NE(out.str().find(heading), std::string::npos) << out.str();
  }
  EXPECT_EQ(err.str(), "");
}

}  // namespace
