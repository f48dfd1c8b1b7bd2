// The window program, started with SIGTERM pending, closes at once, keeps
// the simulated chip's state and dies of the signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace {

TEST(WindowInterruptionTest, ClosesSavesAndDiesOfTheSignal) {
  const std::string state = ::testing::TempDir() + "kavro_window_" + std::to_string(getpid()) + ".bin";
  std::filesystem::remove(state);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    sigprocmask(SIG_BLOCK, &terminate, nullptr);
    raise(SIGTERM);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    const std::string simulate = "--simulate=" + state;
    execl(KAVRO_UPGRADE_PATH, "kavro-upgrade", simulate.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(std::filesystem::file_size(state), 131072U + 4096U + 1U);
  std::filesystem::remove(state);
  std::filesystem::remove(state + ".lock");
}

}  // namespace
