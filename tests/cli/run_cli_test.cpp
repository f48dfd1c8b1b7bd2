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
