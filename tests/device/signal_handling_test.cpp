#include "device/io/interruption.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A program started under nohup keeps SIGHUP ignored; the signals it does
// take become a request to stop.
TEST(InterruptionTest, AnIgnoredSignalStaysIgnoredAndTheOthersAreCaught) {
  struct sigaction before_hup {};
  struct sigaction before_term {};
  sigaction(SIGHUP, nullptr, &before_hup);
  sigaction(SIGTERM, nullptr, &before_term);
  std::signal(SIGHUP, SIG_IGN);

  CatchInterruptions();
  struct sigaction hup {};
  struct sigaction term {};
  sigaction(SIGHUP, nullptr, &hup);
  sigaction(SIGTERM, nullptr, &term);
  EXPECT_EQ(hup.sa_handler, SIG_IGN);
  EXPECT_NE(term.sa_handler, SIG_DFL);
  EXPECT_NE(term.sa_handler, SIG_IGN);

  raise(SIGTERM);
  EXPECT_EQ(InterruptingSignal(), SIGTERM) << "the signal became a request, not a death";
  RequestInterruption(0);
  sigaction(SIGHUP, &before_hup, nullptr);
  sigaction(SIGTERM, &before_term, nullptr);
}

}  // namespace
