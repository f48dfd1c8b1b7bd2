#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cables/paced_backend.h"
#include "cables/parallel/ppdev_backend.h"
#include "cables/trace_backend.h"
#include "platform/file_descriptor.h"
#include "platform/virtual_clock.h"
#include "tests/support/interrupting_clock.h"
#include "tests/support/recording_backend.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;


std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<Error> NoLock(const FileDescriptor&) { return std::nullopt; }

TEST(PpdevBackendTest, MissingDeviceSaysWhichModulesToLoad) {
  const Opening<PortBackend> opening = OpenPpdevPort("/dev/kavro-no-such-port", NoLock);
  EXPECT_EQ(opening.opened, nullptr);
  ASSERT_TRUE(opening.error);
  EXPECT_EQ(opening.error->kind, Error::Kind::Cable);
  EXPECT_EQ(opening.error->object, "/dev/kavro-no-such-port");
  EXPECT_EQ(opening.error->error_number, ENOENT);
}

TEST(PpdevBackendTest, FileThatIsNoParallelPortIsRefused) {
  TempFolder dir;
  const fs::path file = dir / "not-a-port";
  std::ofstream(file) << "x";
  for (const std::string& path : {file.string(), std::string("/dev/null")}) {
    const Opening<PortBackend> opening = OpenPpdevPort(path, NoLock);
    EXPECT_EQ(opening.opened, nullptr);
    ASSERT_TRUE(opening.error);
    EXPECT_EQ(opening.error->error_number, ENOTTY) << path;
  }
}

// /dev/null is shared by the whole machine: whatever else holds a lock on
// it, it is refused for what it is.
TEST(PpdevBackendTest, NodeThatIsNoPortIsRefusedBeforeItsLockIsAskedFor) {
  TempFolder dir;
  const fs::path file = dir / "locked-elsewhere";
  std::ofstream(file) << "x";
  const FileDescriptor other(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  bool asked = false;
  const Opening<PortBackend> opening = OpenPpdevPort(file.string(), [&asked](const FileDescriptor&) {
    asked = true;
    return std::optional<Error>();
  });
  EXPECT_FALSE(asked);
  ASSERT_TRUE(opening.error);
  EXPECT_EQ(opening.error->kind, Error::Kind::Cable);
  EXPECT_EQ(opening.error->error_number, ENOTTY);
}

TEST(TraceBackendTest, RecordsEachAccessWithItsTimeInOrder) {
  TempFolder dir;
  RecordingBackend inner;
  inner.QueueStatus(0x40);
  VirtualClock clock(1'000'000);
  Opening<TraceBackend> trace = OpenTrace((dir / "trace.txt").string(), inner, clock);
  ASSERT_FALSE(trace.error) << Sentence(*trace.error);
  trace.opened->Write(kDataRegister, 0x87);
  clock.Advance(3);
  EXPECT_EQ(trace.opened->Read(kStatusRegister), 0x40);
  clock.Advance(1'234'567);
  trace.opened->Write(kDataRegister, 0x0A);
  EXPECT_EQ(ReadAll(dir / "trace.txt"), "") << "gathered, not written line by line";
  EXPECT_FALSE(trace.opened->Close());
  EXPECT_EQ(ReadAll(dir / "trace.txt"), "0 W 378 87\n3 R 379 40\n1234570 W 378 0A\n");
  EXPECT_EQ(inner.accesses().size(), 3U);
  EXPECT_EQ(inner.Writes(), (std::vector<std::uint8_t>{0x87, 0x0A}));
}

TEST(TraceBackendTest, ManyAccessesAreWrittenWholeInBlocks) {
  TempFolder dir;
  RecordingBackend inner;
  VirtualClock clock;
  {
    Opening<TraceBackend> trace = OpenTrace((dir / "trace.txt").string(), inner, clock);
    ASSERT_FALSE(trace.error);
    for (int i = 0; i < 200'000; ++i) {
      trace.opened->Write(kDataRegister, static_cast<std::uint8_t>(i));
    }
  }
  const std::string text = ReadAll(dir / "trace.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 200'000);
  EXPECT_TRUE(text.ends_with("0 W 378 3F\n")) << "the last line, written when the trace went";
}

TEST(TraceBackendTest, AFullDiskIsReportedWhenTheTraceCloses) {
  RecordingBackend inner;
  VirtualClock clock;
  Opening<TraceBackend> trace = OpenTrace("/dev/full", inner, clock);
  ASSERT_FALSE(trace.error);
  trace.opened->Write(kDataRegister, 0x87);
  EXPECT_EQ(inner.Writes().size(), 1U) << "the access itself went through";
  const std::optional<Error> error = trace.opened->Close();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, Error::Kind::WriteTrace);
  EXPECT_EQ(error->object, "/dev/full");
  EXPECT_EQ(error->error_number, ENOSPC);
}

TEST(TraceBackendTest, APipeWithoutAReaderIsRefusedAtOnce) {
  TempFolder dir;
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RecordingBackend inner;
  VirtualClock clock;
  const Opening<TraceBackend> trace = OpenTrace(fifo, inner, clock);
  ASSERT_TRUE(trace.error);
  EXPECT_EQ(trace.error->error_number, ENXIO);
}

TEST(TraceBackendTest, UnwritableFileIsReported) {
  RecordingBackend inner;
  VirtualClock clock;
  const Opening<TraceBackend> trace = OpenTrace("/nonexistent-dir/trace.txt", inner, clock);
  EXPECT_EQ(trace.opened, nullptr);
  ASSERT_TRUE(trace.error);
  EXPECT_EQ(trace.error->kind, Error::Kind::CreateTrace);
  EXPECT_EQ(trace.error->object, "/nonexistent-dir/trace.txt");
  EXPECT_EQ(trace.error->error_number, ENOENT);
}

TEST(PacedBackendTest, WaitsAfterEveryAccessAndPassesThemOnUnchanged) {
  RecordingBackend inner;
  inner.QueueStatus(0x40);
  VirtualClock clock;
  PacedBackend paced(inner, clock, 25);
  paced.Write(kDataRegister, 0xA7);
  EXPECT_EQ(clock.Microseconds(), 25U);
  EXPECT_EQ(paced.Read(kStatusRegister), 0x40);
  EXPECT_EQ(clock.Microseconds(), 50U);
  EXPECT_EQ(inner.accesses(), (std::vector<RecordingBackend::Access>{
                                  {'W', kDataRegister, 0xA7}, {'R', kStatusRegister, 0x40}}));
}

// A pace of a second an access, and Ctrl+C half a second into the second
// access: the wait under way ends within a slice, well inside a tenth of a
// second, and the accesses after it go through unpaced, so that the command
// reaches its next check for the request at once.
TEST(PacedBackendTest, AnInterruptionEndsTheWaitUnderWayAndDropsTheRest) {
  RecordingBackend inner;
  VirtualClock time;
  constexpr std::uint64_t kCtrlC = 1'500'000;
  InterruptingClock clock(time, kCtrlC, SIGINT);
  PacedBackend paced(inner, clock, 1'000'000);
  paced.Write(kDataRegister, 0x87);
  EXPECT_EQ(time.Microseconds(), 1'000'000U) << "the whole pace, through the clock";
  paced.Write(kDataRegister, 0xC7);
  ASSERT_TRUE(clock.Interrupted());
  EXPECT_LT(time.Microseconds(), kCtrlC + 100'000);
  const std::uint64_t stopped = time.Microseconds();
  paced.Write(kDataRegister, 0x87);
  EXPECT_EQ(paced.Read(kStatusRegister), 0x00);
  EXPECT_EQ(time.Microseconds(), stopped);
  EXPECT_EQ(inner.accesses().size(), 4U) << "the accesses themselves still go through";
}

}  // namespace
