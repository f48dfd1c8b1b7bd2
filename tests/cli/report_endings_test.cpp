// How a run ends, and what its report line says of it: the built kavro-cli
// run as a shell runs it (outputs that fail, signals, another program's
// lock on the report), and in process in virtual time where the wait for
// that lock must run out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "commands/run_record.h"
#include "platform/file_descriptor.h"
#include "tests/support/pending_signal_child.h"
#include "tests/support/temp_folder.h"

namespace {

using Json = nlohmann::json;

// Two pages to write: the upgrade writes to stderr as it goes.
constexpr const char* kUpgradeFile =
    ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
    ":10010000000102030405060708090A0B0C0D0E0F77\r\n"
    ":00000001FF\r\n";

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The report's lines after `before`, which must stand as they were, with a
// line end put after an unended last line.
std::vector<Json> LinesAfter(const std::string& report, const std::string& before) {
  const std::string text = ReadAll(report);
  const bool unended = !before.empty() && !before.ends_with('\n');
  EXPECT_TRUE(text.starts_with(unended ? before + '\n' : before)) << text;
  std::vector<Json> lines;
  std::size_t at = before.size() + (unended ? 1 : 0);
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    EXPECT_NE(end, std::string::npos) << "the last line has its line end: " << text;
    const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
    lines.push_back(Json::parse(line, nullptr, false));
    EXPECT_FALSE(lines.back().is_discarded()) << "a line of its own: " << line;
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

class ReportEndingsTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (folder_ / name).string(); }

  std::string Report() const { return Path("r.jsonl"); }
  std::string State() const { return Path("s.bin"); }
  std::string Upgrade() const {
    std::ofstream(Path("fw.ufw"), std::ios::binary) << kUpgradeFile;
    return Path("fw.ufw");
  }

  // The report's lock, held as another program holds it; kept from the
  // programs the test starts.
  void HoldTheReportsLock() {
    lock_ = FileDescriptor(open(Report().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    ASSERT_TRUE(lock_.IsOpen());
    ASSERT_EQ(flock(lock_.Get(), LOCK_EX), 0);
  }

  TempFolder folder_;
  FileDescriptor lock_;
};

// One command line as a shell runs it: what the shell's $? is, what the
// run's report line says, and what the files hold after it.
struct EndingCase {
  const char* name;
  const char* report_before;  // what the report held before the run
  // In bash with pipefail; CLI, S, R, U and E name the program, the state
  // file, the report, the upgrade file and a file for stderr.
  const char* command;
  int status;
  const char* outcome;
  const char* message_start;
  const char* not_on_stderr;  // a text E must not hold, or ""
};

class ReportEndingCaseTest : public ReportEndingsTest,
                             public testing::WithParamInterface<EndingCase> {};

TEST_P(ReportEndingCaseTest, TheLineSaysHowTheProcessEnded) {
  const EndingCase& c = GetParam();
  std::ofstream(Report(), std::ios::binary) << c.report_before;
  const std::string shell = "cd '" + folder_.Path().string() + "' && CLI='" KAVRO_CLI_PATH "' S='" +
                            State() + "' R='" + Report() + "' U='" + Upgrade() + "' E='" +
                            Path("err") + "' bash -c 'set -o pipefail; " + c.command + "' </dev/null";
  const int result = std::system(shell.c_str());
  ASSERT_TRUE(WIFEXITED(result)) << shell;
  EXPECT_EQ(WEXITSTATUS(result), c.status) << c.command;

  const std::vector<Json> lines = LinesAfter(Report(), c.report_before);
  ASSERT_EQ(lines.size(), 1U) << c.command;
  EXPECT_EQ(lines[0]["exit_status"], c.status) << lines[0];
  EXPECT_EQ(lines[0]["outcome"], c.outcome) << lines[0];
  EXPECT_TRUE(lines[0]["message"].get<std::string>().starts_with(c.message_start)) << lines[0];
  if (*c.not_on_stderr != '\0') {
    EXPECT_EQ(ReadAll(Path("err")).find(c.not_on_stderr), std::string::npos) << ReadAll(Path("err"));
  }
  // Nothing the program said went into a file it opened in the place of a
  // closed stream.
  EXPECT_EQ(std::filesystem::file_size(State() + ".lock"), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ReportEndingCaseTest,
    testing::Values(
        EndingCase{"AllWell", "", "\"$CLI\" -q --simulate=\"$S\" --report \"$R\" check >/dev/null", 0,
                   "found_mega103", "Device : Mega103", ""},
        EndingCase{"AfterALineWithNoLineEnd", "{\"a\":1}",
                   "\"$CLI\" -q --simulate=\"$S\" --report \"$R\" check >/dev/null", 0, "found_mega103",
                   "Device : Mega103", ""},
        EndingCase{"AfterATornLine", "{\"a\":1}\n{\"b\":",
                   "\"$CLI\" -q --simulate=\"$S\" --report \"$R\" check >/dev/null", 0, "found_mega103",
                   "Device : Mega103", ""},
        EndingCase{"StandardErrorFull", "",
                   "\"$CLI\" -v --simulate=\"$S\" --report \"$R\" upgrade \"$U\" >/dev/null 2>/dev/full", 2,
                   "upgraded", "Upgrade done", ""},
        EndingCase{"StandardErrorClosed", "",
                   "\"$CLI\" -v --simulate=\"$S\" --report \"$R\" upgrade \"$U\" >/dev/null 2>&-", 2,
                   "upgraded", "Upgrade done", ""},
        EndingCase{"StandardOutputFull", "",
                   "\"$CLI\" --simulate=\"$S\" --report \"$R\" check >/dev/full 2>\"$E\"", 2,
                   "found_mega103", "Device : Mega103", ""},
        EndingCase{"StandardOutputClosed", "",
                   "\"$CLI\" --simulate=\"$S\" --report \"$R\" check >&- 2>\"$E\"", 2,
                   "found_mega103", "Device : Mega103", ""},
        EndingCase{"FlashToAPipeThatBroke", "",
                   "\"$CLI\" --simulate=\"$S\" --report \"$R\" read --format bin - 2>\"$E\" | "
                   "head -c 10 >/dev/null",
                   2, "flash_read", "Can't write the result to standard output (Broken pipe)",
                   "Flash read"},
        EndingCase{"FlashToAPipeThatTookIt", "",
                   "\"$CLI\" --simulate=\"$S\" --report \"$R\" read --format bin - 2>\"$E\" | "
                   "wc -c >/dev/null",
                   0, "flash_read", "Flash read: 131072 bytes, written to standard output", ""}),
    [](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

// A signal that stops the command: the line holds the status the process
// then dies of.
TEST_F(ReportEndingsTest, AnInterruptedCommandRecordsTheSignalsStatus) {
  const std::string simulate = "--simulate=" + State();
  const std::string report = Report();
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const pid_t child = StartWithPendingSignal(signal_number, KAVRO_CLI_PATH,
                                               {simulate.c_str(), "--report", report.c_str(), "check"});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
  }
  const std::vector<Json> lines = LinesAfter(Report(), "");
  ASSERT_EQ(lines.size(), 3U);
  const int statuses[] = {130, 143, 129};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["outcome"], "interrupted") << lines[i];
    EXPECT_EQ(lines[i]["exit_status"], statuses[i]) << lines[i];
  }
}

// Ctrl+C or SIGTERM while the report's lock is waited for ends the wait:
// the upgrade's result stands, no line is written, the report's error
// names the lock, and the process dies of the signal.
TEST_F(ReportEndingsTest, ASignalEndsTheWaitForTheReportsLock) {
  const std::string simulate = "--simulate=" + State();
  const std::string report = Report();
  const std::string upgrade = Upgrade();
  const std::string out = Path("out");
  HoldTheReportsLock();
  for (const int signal_number : {SIGINT, SIGTERM}) {
    int err_pipe[2];
    ASSERT_EQ(pipe(err_pipe), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(err_pipe[0]);
      dup2(err_pipe[1], STDERR_FILENO);
      const int out_file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(out_file, STDOUT_FILENO);
      execl(KAVRO_CLI_PATH, KAVRO_CLI_PATH, simulate.c_str(), "--report", report.c_str(), "upgrade",
            upgrade.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(err_pipe[1]);
    std::string err;
    bool signalled = false;
    char piece[512];
    for (ssize_t got; (got = read(err_pipe[0], piece, sizeof piece)) > 0;) {
      err.append(piece, static_cast<std::size_t>(got));
      if (!signalled && err.find("Waiting for the lock on " + report) != std::string::npos) {
        kill(child, signal_number);
        signalled = true;
      }
    }
    close(err_pipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(signalled) << err;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_NE(err.find("kavro-cli: can't write the report " + report + " (the wait for the lock on " +
                       report + " was interrupted). Nothing was written to it.\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(ReadAll(out), "Upgrade done: 2 pages written, device locked.\n");
  }
  EXPECT_EQ(ReadAll(Report()), "");
}

// A trace and a report that are FIFOs whose reader has stopped reading
// (full before the run): the signal that stops the command also ends its
// writes to them, so the process dies of it with the target released and
// the chip saved, instead of waiting for ever to write the rest.
TEST_F(ReportEndingsTest, ASignalEndsWritesThatAStoppedReaderLeftWaiting) {
  const std::string trace = Path("t.fifo");
  const std::string report = Path("r.fifo");
  std::vector<FileDescriptor> readers;
  for (const std::string& fifo : {trace, report}) {
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    readers.emplace_back(open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const FileDescriptor writer(open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(readers.back().IsOpen() && writer.IsOpen());
    const std::string block(4096, 'x');
    while (write(writer.Get(), block.data(), block.size()) > 0) {
    }
  }
  const std::string simulate = "--simulate=" + State();
  const std::string upgrade = Upgrade();
  // Stopped at its first check, in the middle of nothing: the trace's and
  // the report's writes come after the signal.
  sigset_t child_ended;
  sigemptyset(&child_ended);
  sigaddset(&child_ended, SIGCHLD);
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &child_ended, nullptr), 0);
  const pid_t child = StartWithPendingSignal(
      SIGTERM, KAVRO_CLI_PATH,
      {simulate.c_str(), "--trace", trace.c_str(), "--report", report.c_str(), "upgrade", upgrade.c_str()});
  ASSERT_GT(child, 0);
  const timespec bound{60, 0};
  const bool ended = sigtimedwait(&child_ended, nullptr, &bound) == SIGCHLD;
  sigprocmask(SIG_UNBLOCK, &child_ended, nullptr);
  if (!ended) {
    kill(child, SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(ended) << "a write waited for ever on a reader that had stopped";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(std::filesystem::file_size(State()), kStateFileSize) << "the chip was saved";
}

// In virtual time: a lock that another program keeps past the bound.
class ReportLockBoundTest : public SimulatedCliTest {
 protected:
  TempFolder folder_;
  std::string report_ = (folder_ / "r.jsonl").string();
  std::string state_ = (folder_ / "s.bin").string();
};

TEST_F(ReportLockBoundTest, PastTheBoundTheResultStandsAndTheReportIsAnError) {
  std::ofstream(report_) << "{\"a\":1}\n";
  const FileDescriptor lock(open(report_.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(flock(lock.Get(), LOCK_EX), 0);
  const std::string file = WriteUpgradeFile(kUpgradeFile);
  const std::uint64_t start = clock_.Microseconds();
  const CliRun run = RunKavroCli({"--simulate=" + state_, "--report", report_, "upgrade", file});
  const std::uint64_t waited_ms = (clock_.Microseconds() - start) / 1000;

  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "Upgrade done: 2 pages written, device locked.\n");
  EXPECT_TRUE(run.err.ends_with("Waiting for the lock on " + report_ +
                                ", which another program holds (10 seconds at most).\n"
                                "kavro-cli: can't write the report " + report_ +
                                " (another program has held the lock on " + report_ +
                                " for 10 seconds). Let the program that holds the lock finish, or "
                                "end it, and try again.\n"))
      << run.err;
  EXPECT_GE(waited_ms, kReportLockWaitMs);
  EXPECT_EQ(ReadAll(report_), "{\"a\":1}\n");
  EXPECT_EQ(std::filesystem::file_size(state_), kStateFileSize) << "the chip was saved";

  // -q says nothing of the wait, only its end.
  const CliRun quiet = RunKavroCli({"-q", "--simulate=" + state_, "--report", report_, "check"});
  EXPECT_EQ(quiet.status, 2);
  EXPECT_TRUE(quiet.err.starts_with("kavro-cli: can't write the report ")) << quiet.err;
}

}  // namespace
