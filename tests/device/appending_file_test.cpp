// Appending a whole line to a file that other programs may share.
#include "platform/appending_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "platform/file_lock.h"
#include "platform/interruption.h"
#include "platform/virtual_clock.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr std::uint32_t kBoundMs = 10'000;

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Virtual time that does `at_sleep` whenever the wait sleeps: another
// program letting go of its lock, or a signal arriving.
class SleepActingClock final : public Clock {
 public:
  std::uint32_t Milliseconds() override { return time_.Milliseconds(); }
  std::uint64_t Microseconds() override { return time_.Microseconds(); }
  void WaitMicroseconds(std::uint32_t microseconds) override { time_.WaitMicroseconds(microseconds); }
  void Sleep(std::uint32_t milliseconds) override {
    time_.Sleep(milliseconds);
    ++sleeps_;
    if (at_sleep) {
      at_sleep(sleeps_);
    }
  }

  std::function<void(int sleeps)> at_sleep;

 private:
  VirtualClock time_;
  int sleeps_ = 0;
};

class AppendWholeLineTest : public ::testing::Test {
 protected:
  ~AppendWholeLineTest() override { RequestInterruption(0); }

  std::optional<Error> Append(const std::string& line) {
    return AppendWholeLine(path_, line, Error::Kind::WriteReport,
                           {clock_, kBoundMs, [this] { ++told_; }});
  }

  // Another program's lock on the report, as our own programs take it;
  // the report is made if need be.
  void HoldTheLock() {
    std::ofstream(path_, std::ios::app).close();
    held_ = std::make_unique<Opening<FileDescriptor>>(LockItself(path_, false, "the report"));
    ASSERT_FALSE(held_->error) << Sentence(*held_->error);
  }

  TempFolder folder_;
  const std::string path_ = (folder_ / "report.jsonl").string();
  SleepActingClock clock_;
  std::unique_ptr<Opening<FileDescriptor>> held_;
  int told_ = 0;
};

TEST_F(AppendWholeLineTest, MakesTheFileThenAppendsAfterWhatItHolds) {
  EXPECT_EQ(Append("{\"a\":1}\n"), std::nullopt);
  EXPECT_EQ(Append("{\"b\":2}\n"), std::nullopt);
  EXPECT_EQ(Contents(path_), "{\"a\":1}\n{\"b\":2}\n");
  EXPECT_EQ(told_, 0) << "no lock was held: no wait was said";
}

// A last line that a dying program left unended gets its line end first:
// the new line stands on its own, whatever came before it.
TEST_F(AppendWholeLineTest, AnUnendedLastLineIsEndedBeforeTheNewLine) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"", "{\"n\":1}\n"},
      {"{\"a\":1}", "{\"a\":1}\n{\"n\":1}\n"},
      {"{\"a\":1}\n", "{\"a\":1}\n{\"n\":1}\n"},
      {"{\"a\":1}\n{\"b\":", "{\"a\":1}\n{\"b\":\n{\"n\":1}\n"},
      {"\n", "\n{\"n\":1}\n"},
  };
  for (const auto& c : cases) {
    std::ofstream(path_, std::ios::binary) << c.before;
    EXPECT_EQ(Append("{\"n\":1}\n"), std::nullopt) << c.before;
    EXPECT_EQ(Contents(path_), c.after) << c.before;
  }
}

TEST_F(AppendWholeLineTest, AFileThatCannotBeOpenedIsAnErrorOfItsKind) {
  for (const std::string& path :
       {folder_.Path().string(), (folder_ / "no-such-folder" / "report.jsonl").string()}) {
    const std::optional<Error> error =
        AppendWholeLine(path, "{}\n", Error::Kind::WriteReport, {clock_, kBoundMs});
    ASSERT_TRUE(error) << path;
    EXPECT_EQ(error->kind, Error::Kind::WriteReport);
    EXPECT_EQ(error->object, path);
    EXPECT_NE(error->error_number, 0) << path;
  }
}

// A lock that another program keeps is waited for, up to the bound and no
// longer: then the line is not written, and the error names the lock.
TEST_F(AppendWholeLineTest, ALockHeldPastTheBoundIsAnErrorNamingIt) {
  std::ofstream(path_, std::ios::binary) << "{\"a\":1}\n";
  HoldTheLock();
  const std::uint32_t start = clock_.Milliseconds();
  const std::optional<Error> error = Append("{\"b\":2}\n");
  const std::uint32_t waited = clock_.Milliseconds() - start;

  ASSERT_TRUE(error);
  EXPECT_EQ(error->error_number, EWOULDBLOCK);
  EXPECT_EQ(Sentence(*error), "Can't write the report " + path_ +
                                  " (another program has held the lock on " + path_ +
                                  " for 10 seconds). Let the program that holds the lock finish, "
                                  "or end it, and try again.");
  EXPECT_GE(waited, kBoundMs);
  EXPECT_LT(waited, kBoundMs + 100);
  EXPECT_EQ(told_, 1) << "the wait is said once";
  EXPECT_EQ(Contents(path_), "{\"a\":1}\n");
}

TEST_F(AppendWholeLineTest, ALockLetGoDuringTheWaitIsTakenAndTheLineWritten) {
  HoldTheLock();
  clock_.at_sleep = [this](int sleeps) {
    if (sleeps == 3) {
      held_.reset();
    }
  };
  EXPECT_EQ(Append("{\"b\":2}\n"), std::nullopt);
  EXPECT_EQ(Contents(path_), "{\"b\":2}\n");
  EXPECT_EQ(told_, 1);
}

// Ctrl+C or SIGTERM during the wait ends it at once; the signal that
// stopped the command before the wait began does not, or the record of
// the run it stopped would be lost to any lock held a moment.
TEST_F(AppendWholeLineTest, OnlyASignalDuringTheWaitEndsIt) {
  HoldTheLock();
  clock_.at_sleep = [](int sleeps) {
    if (sleeps == 2) {
      RequestInterruption(SIGTERM);
    }
  };
  const std::optional<Error> error = Append("{\"b\":2}\n");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->error_number, EINTR);
  EXPECT_EQ(Sentence(*error), "Can't write the report " + path_ + " (the wait for the lock on " +
                                  path_ + " was interrupted). Nothing was written to it.");
  EXPECT_EQ(Contents(path_), "");

  clock_.at_sleep = [this](int sleeps) {
    if (sleeps == 5) {
      held_.reset();
    }
  };
  EXPECT_EQ(Append("{\"c\":3}\n"), std::nullopt) << "SIGTERM came before this wait";
  EXPECT_EQ(Contents(path_), "{\"c\":3}\n");
}

}  // namespace
