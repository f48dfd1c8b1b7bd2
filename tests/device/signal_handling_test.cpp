#include "platform/interruption.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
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

// Both programs: a write to a pipe whose reader has gone fails with EPIPE,
// for the output layer to report, instead of killing the program half-way
// through a command.
TEST(InterruptionTest, APipeWithoutAReaderIsAWriteErrorNotADeath) {
  struct sigaction before {};
  sigaction(SIGPIPE, nullptr, &before);
  std::signal(SIGPIPE, SIG_DFL);

  CatchInterruptions();
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  errno = 0;
  EXPECT_EQ(write(ends[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(ends[1]);
  EXPECT_EQ(InterruptingSignal(), 0) << "nor is it a request to stop";
  sigaction(SIGPIPE, &before, nullptr);
}

}  // namespace
