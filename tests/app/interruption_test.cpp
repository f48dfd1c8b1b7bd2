// The window program, started with SIGTERM pending, closes at once, keeps
// the simulated chip's state and dies of the signal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/support/pending_signal_child.h"

namespace {

TEST(WindowInterruptionTest, ClosesSavesAndDiesOfTheSignal) {
  const std::string state = ::testing::TempDir() + "kavro_window_" + std::to_string(getpid()) + ".bin";
  std::filesystem::remove(state);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string simulate = "--simulate=" + state;
  const pid_t child = StartWithPendingSignal(SIGTERM, KAVRO_UPGRADE_PATH, {simulate.c_str()});
  ASSERT_GE(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(std::filesystem::file_size(state), 131072U + 4096U + 1U);
  std::filesystem::remove(state);
  std::filesystem::remove(state + ".lock");
}

}  // namespace
