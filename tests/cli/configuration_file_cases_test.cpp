// kavro-cli's runs with configuration files that are not plain text files,
// or say more than options: what each run prints, the status it exits
// with and the files it leaves. Reading never waits on a pipe nobody writes
// to, never reads a device to its end, never falls back to another file,
// and takes the file's relative paths from the file's own folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "commands/exit_codes.h"
#include "device/installation.h"
#include "platform/virtual_clock.h"
#include "tests/support/temp_folder.h"

namespace {

using Args = std::vector<std::string>;
namespace fs = std::filesystem;

// The folders of one case: DIR holds the user's file (DIR/user/...), the
// system's (DIR/etc/kavro.conf) and whatever else the case makes.
class Bench {
 public:
  Bench() {
    fs::create_directories(folder_ / "user" / "kavro-upgrade");
    fs::create_directories(folder_ / "etc");
  }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;
  ~Bench() {
    for (const std::string& path : locked_) {
      chmod(path.c_str(), 0700);
    }
    if (pipe_ >= 0) {
      close(pipe_);
    }
  }

  std::string Dir() const { return folder_.Path().string(); }
  std::string User() const { return (folder_ / "user" / "kavro-upgrade" / "kavro.conf").string(); }
  std::string System() const { return (folder_ / "etc" / "kavro.conf").string(); }
  ConfigurationPlaces Places() const { return {User(), System()}; }
  std::string In(const std::string& name) const { return (folder_ / name).string(); }

  void Write(const std::string& path, const std::string& text) const {
    std::ofstream(path, std::ios::binary) << text;
  }
  void Fifo(const std::string& path) const { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }
  void Link(const std::string& path, const std::string& target) const { fs::create_symlink(target, path); }
  // Mode 000 until the case ends.
  void Lock(const std::string& path) {
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    locked_.push_back(path);
  }
  // A pipe whose writer has written `text` and closed, as <(printf ...)
  // gives one: /dev/fd/N.
  std::string Pipe(const std::string& text) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
    pipe_ = ends[0];
    return "/dev/fd/" + std::to_string(pipe_);
  }
  std::string PipePath() const { return "/dev/fd/" + std::to_string(pipe_); }

 private:
  TempFolder folder_;
  std::vector<std::string> locked_;
  int pipe_ = -1;
};

struct FileCase {
  const char* name;
  std::function<void(Bench&)> arrange;
  Args line;          // DIR, USER, SYSTEM and PIPE stand for the bench's
  int status;
  std::string said;   // on stderr, or on stdout where the run succeeds; with DIR, USER, SYSTEM
  std::vector<std::string> made = {};      // under DIR
  std::vector<std::string> not_made = {};  // under DIR, or the current folder where "./..."
  bool as_root_too = true;                 // false: a mode 000 stops no one who is root
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

std::string Filled(std::string text, const Bench& bench) {
  for (const auto& [word, path] : {std::pair<std::string, std::string>{"USER", bench.User()},
                                   {"SYSTEM", bench.System()},
                                   {"PIPE", bench.PipePath()},
                                   {"DIR", bench.Dir()}}) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + path.size())) {
      text.replace(at, word.size(), path);
    }
  }
  return text;
}

std::string Upgrade() { return KAVRO_READER_DATA_DIR "/objcopy.ufw"; }

class ConfigurationFileCasesTest : public ::testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override { InstallClock(&clock_); }
  void TearDown() override { InstallClock(nullptr); }

  VirtualClock clock_;
};

TEST_P(ConfigurationFileCasesTest, EndsAsItShould) {
  const FileCase& c = GetParam();
  if (!c.as_root_too && geteuid() == 0) {
    GTEST_SKIP() << "root reads a file of mode 000";
  }
  Bench bench;
  c.arrange(bench);
  Args line;
  for (const std::string& argument : c.line) {
    line.push_back(Filled(argument, bench));
  }
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunCli(line, out, err, bench.Places());
  EXPECT_EQ(status, c.status) << err.str().substr(0, 500);
  const std::string& said = c.status == kExitSuccess ? out.str() : err.str();
  EXPECT_NE(said.find(Filled(c.said, bench)), std::string::npos) << said.substr(0, 500);
  // However long a line of the file, no error echoes it whole.
  EXPECT_LT(err.str().size(), 1024u);
  for (const std::string& made : c.made) {
    EXPECT_TRUE(fs::exists(bench.In(made))) << made;
  }
  for (const std::string& name : c.not_made) {
    EXPECT_FALSE(fs::exists(name.starts_with("./") ? name : bench.In(name))) << name;
  }
}

const std::string kClash = "choose one cable: --port, --direct-io, --gpio, --spidev, --ftdi, --usbasp, --arduino-isp or --simulate.";

INSTANTIATE_TEST_SUITE_P(
    Runs, ConfigurationFileCasesTest,
    ::testing::Values(
        // Pipes and devices.
        FileCase{"AFifoNamedThatNobodyWritesTo", [](Bench& b) { b.Fifo(b.In("f")); }, {"--config", "DIR/f", "check"},
                 kExitUsageOrFileError,
                 "kavro-cli: can't read the configuration file DIR/f (it is a pipe that nothing writes to). "
                 "Mend it, name another file with --config FILE, or give --no-config to read none.\n"},
        FileCase{"AFifoAtTheUsersPath", [](Bench& b) { b.Fifo(b.User()); }, {"check"}, kExitUsageOrFileError,
                 "configuration file USER (it is a pipe that nothing writes to)"},
        FileCase{"AFifoAtTheSystemsPath", [](Bench& b) { b.Fifo(b.System()); }, {"check"}, kExitUsageOrFileError,
                 "configuration file SYSTEM (it is a pipe that nothing writes to)"},
        FileCase{"DevZero", [](Bench&) {}, {"--config", "/dev/zero", "check"}, kExitUsageOrFileError,
                 "configuration file /dev/zero (it is a device, not a file)"},
        FileCase{"AProcessSubstitution", [](Bench& b) { b.Pipe("simulate\n"); },
                 {"--config", "PIPE", "check"}, kExitSuccess, "Signature read from the chip: 1E 97 01"},
        // Size.
        FileCase{"AFileFarTooLarge",
                 [](Bench& b) { b.Write(b.User(), std::string(300 * 1024, '#') + "\nsimulate\n"); }, {"check"},
                 kExitUsageOrFileError, "USER (it holds more than 256 KiB, far more than any configuration)"},
        FileCase{"AFiveMegabyteLine",
                 [](Bench& b) { b.Write(b.User(), "simulate\ntrace = " + std::string(5 << 20, 'a') + "\n"); },
                 {"check"}, kExitUsageOrFileError, "USER (it holds more than 256 KiB"},
        FileCase{"ALongTracePathNamedShort",
                 [](Bench& b) { b.Write(b.User(), "simulate\ntrace = nowhere/" + std::string(200000, 'a') + "\n"); },
                 {"check"}, kExitUsageOrFileError, "bytes)...aaaa"},
        // A path there in any form is the one read.
        FileCase{"ALinkToNothingAtTheUsersPath",
                 [](Bench& b) {
                   b.Link(b.User(), b.In("gone.conf"));
                   b.Write(b.System(), "simulate\n");
                 },
                 {"check"}, kExitUsageOrFileError,
                 "configuration file USER (it is a symbolic link to DIR/gone.conf, which is not there). "
                 "Check the path and the file's name."},
        FileCase{"ALoopAtTheUsersPath",
                 [](Bench& b) {
                   b.Link(b.User(), b.User());
                   b.Write(b.System(), "simulate\n");
                 },
                 {"check"}, kExitUsageOrFileError, "configuration file USER (it is a loop of symbolic links)"},
        FileCase{"ALoopNamed",
                 [](Bench& b) {
                   b.Link(b.In("loop1"), b.In("loop2"));
                   b.Link(b.In("loop2"), b.In("loop1"));
                 },
                 {"--config", "DIR/loop1", "check"}, kExitUsageOrFileError,
                 "configuration file DIR/loop1 (it is a loop of symbolic links)"},
        FileCase{"AFolderThatMayNotBeSearched",
                 [](Bench& b) {
                   b.Write(b.User(), "simulate\n");
                   b.Write(b.System(), "simulate\n");
                   b.Lock(b.In("user/kavro-upgrade"));
                 },
                 {"check"}, kExitUsageOrFileError, "configuration file USER (Permission denied)", {}, {}, false},
        FileCase{"AFileThatMayNotBeRead",
                 [](Bench& b) {
                   b.Write(b.User(), "simulate\n");
                   b.Lock(b.User());
                 },
                 {"check"}, kExitUsageOrFileError,
                 "USER (Permission denied). Check the file's permissions, or run as a user who may read it.",
                 {}, {}, false},
        FileCase{"AFolderNamed", [](Bench&) {}, {"--config", "DIR", "check"}, kExitUsageOrFileError,
                 "configuration file DIR (Is a directory). That is a folder: give the path of a file."},
        FileCase{"TheLastFileNamed",
                 [](Bench& b) {
                   b.Write(b.In("a.conf"), "port = /nowhere/no-port\n");
                   b.Write(b.In("b.conf"), "simulate\n");
                 },
                 {"--config", "DIR/a.conf", "--config", "DIR/b.conf", "check"}, kExitSuccess,
                 "Signature read from the chip"},
        // Text.
        FileCase{"AByteOrderMark", [](Bench& b) { b.Write(b.User(), "\xEF\xBB\xBFsimulate\n"); }, {"check"},
                 kExitSuccess, "Signature read from the chip"},
        FileCase{"AHashInQuotes", [](Bench& b) { b.Write(b.User(), "simulate\ntrace = \"run#1.trace\" # the first\n"); },
                 {"check"}, kExitSuccess, "Signature read from the chip", {"user/kavro-upgrade/run#1.trace"},
                 {"user/kavro-upgrade/\"run"}},
        FileCase{"AnUnbalancedQuote", [](Bench& b) { b.Write(b.User(), "simulate = \"\n"); }, {"check"},
                 kExitUsageOrFileError,
                 "kavro-cli: USER line 1: --simulate has a \" that opens its value and never closes.\n",
                 {}, {"user/kavro-upgrade/\""}},
        FileCase{"TextAfterTheClosingQuote", [](Bench& b) { b.Write(b.User(), "simulate\ntrace = 'a' b\n"); },
                 {"check"}, kExitUsageOrFileError,
                 "USER line 2: --trace has more after its value's closing quote: quote the whole value."},
        // Flags.
        FileCase{"SimulateFalseLeavesTheFilesCable",
                 [](Bench& b) { b.Write(b.User(), "simulate = s.bin\nsimulate = false\nport = no-port\n"); },
                 {"check"}, kExitUsageOrFileError, "Can't open the parallel port DIR/user/kavro-upgrade/no-port (", {},
                 {"user/kavro-upgrade/false", "user/kavro-upgrade/false.lock", "./false", "./false.lock"}},
        FileCase{"SimulateTrueIsAFreshChip", [](Bench& b) { b.Write(b.User(), "simulate = true\n"); },
                 {"upgrade", Upgrade()}, kExitSuccess, "Upgrade done",
                 {}, {"user/kavro-upgrade/true", "./true", "./true.lock"}},
        FileCase{"AQuotedWordIsAStateFile", [](Bench& b) { b.Write(b.User(), "simulate = \"off\"\n"); },
                 {"upgrade", Upgrade()}, kExitSuccess, "Upgrade done", {"user/kavro-upgrade/off"}},
        FileCase{"FtdiNoLeavesTheFilesCable", [](Bench& b) { b.Write(b.User(), "ftdi = no\nport = no-port\n"); },
                 {"check"}, kExitUsageOrFileError, "Can't open the parallel port DIR/user/kavro-upgrade/no-port ("},
        FileCase{"DirectIoFalseIsNoCable",
                 [](Bench& b) { b.Write(b.User(), "direct-io = false\nport = no-port\n"); }, {"check"},
                 kExitUsageOrFileError, "Can't open the parallel port DIR/user/kavro-upgrade/no-port ("},
        // Relative paths.
        FileCase{"AStateFileBesideTheFile", [](Bench& b) { b.Write(b.User(), "simulate = chip.bin\n"); },
                 {"upgrade", Upgrade()}, kExitSuccess, "Upgrade done", {"user/kavro-upgrade/chip.bin"},
                 {"./chip.bin"}},
        FileCase{"AReportAndATraceBesideTheSystemsFile",
                 [](Bench& b) { b.Write(b.System(), "simulate\nreport = bench.jsonl\ntrace = bench.trace\n"); },
                 {"check"}, kExitSuccess, "Signature read from the chip", {"etc/bench.jsonl", "etc/bench.trace"},
                 {"./bench.jsonl", "./bench.trace"}},
        FileCase{"AReportBesideTheFileALinkLeadsTo",
                 [](Bench& b) {
                   b.Write(b.System(), "simulate\nreport = bench.jsonl\n");
                   b.Link(b.User(), "../../etc/kavro.conf");
                 },
                 {"check"}, kExitSuccess, "Signature read from the chip", {"etc/bench.jsonl"},
                 {"user/kavro-upgrade/bench.jsonl", "./bench.jsonl"}},
        FileCase{"AnAbsolutePathAsItStands", [](Bench& b) { b.Write(b.User(), "simulate\nreport = " + b.In("r.jsonl") + "\n"); },
                 {"check"}, kExitSuccess, "Signature read from the chip", {"r.jsonl"}},
        // Cables.
        FileCase{"TwoCablesInTheFile", [](Bench& b) { b.Write(b.User(), "simulate\n# the bench\nftdi\n"); },
                 {"check"}, kExitUsageOrFileError, "kavro-cli: USER lines 1, 3: " + kClash},
        FileCase{"TwoCablesOnTheCommandLineAreNoLineOfTheFile", [](Bench& b) { b.Write(b.User(), "vcc = 5\n"); },
                 {"--simulate", "--ftdi", "check"}, kExitUsageOrFileError, "kavro-cli: " + kClash}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// The shell's own <(...) and a FIFO at the user's path, in the built
// program, bounded by timeout(1) so that a wait fails the test instead of
// hanging it.
TEST(ConfigurationFileProcessTest, AProcessSubstitutionIsReadAndAFifoIsNotWaitedOn) {
  const TempFolder home;
  fs::create_directories(home / "kavro-upgrade");
  ASSERT_EQ(mkfifo((home / "kavro-upgrade" / "kavro.conf").c_str(), 0600), 0);
  const std::string program = "timeout 60 '" KAVRO_CLI_PATH "' ";
  const std::string environment = "XDG_CONFIG_HOME='" + home.Path().string() + "' ";
  const auto run = [](const std::string& command) {
    const int result = std::system(("bash -c \"" + command + "\" >/dev/null 2>&1").c_str());
    return WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  };
  EXPECT_EQ(run(environment + program + "--config <(printf 'simulate\\n') check"), kExitSuccess);
  EXPECT_EQ(run(environment + program + "check"), kExitUsageOrFileError);
}

}  // namespace
