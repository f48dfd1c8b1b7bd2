// Runs the built kavro-cli as a script would and checks what it prints and
// the status it exits with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "tests/support/pending_signal_child.h"
#include "tests/support/temp_folder.h"

namespace {

struct ProcessRun {
  int status;
  std::string out;
  std::string err;
};

class KavroCliProcessTest : public CliTest {
 protected:
  // `arguments` is pasted into a shell command line as it stands.
  ProcessRun RunProgram(const std::string& arguments) {
    return RunShell("", arguments, ">'" + Scratch(".out") + "'");
  }

  // `before` and `stdout_to` frame the program's command line in the shell.
  ProcessRun RunShell(const std::string& before, const std::string& arguments,
                      const std::string& stdout_to) {
    const std::string out = Scratch(".out");
    const std::string err = Scratch(".err");
    const std::string command = before + "'" KAVRO_CLI_PATH "' " + arguments + " " + stdout_to +
                                " 2>'" + err + "'";
    const int result = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(result)) << command;
    return {WEXITSTATUS(result), Contents(out), Contents(err)};
  }
};

TEST_F(KavroCliProcessTest, InfoOnAnAvrObjcopyFileSucceeds) {
  const ProcessRun run = RunProgram("info '" KAVRO_READER_DATA_DIR "/objcopy.ufw'");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("Bytes other than 0xFF: 1240 of 131072"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  0x0FF00-0x1013F  576 bytes\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Pages not blank: 7 of 512\n"), std::string::npos) << run.out;
}

TEST_F(KavroCliProcessTest, BadRecordExitsTwoWithTheConversionMessage) {
  const std::string file = WriteUpgradeFile(":03002000AAG7CC00\r\n");
  const ProcessRun run = RunProgram("info '" + file + "'");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "kavro-cli: " + file + ":1: '0xG7' is not a valid integer value.\n");
}

TEST_F(KavroCliProcessTest, MissingFileExitsTwo) {
  const std::string missing = Scratch(".ufw");
  const ProcessRun run = RunProgram("info '" + missing + "'");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "kavro-cli: can't open the upgrade file " + missing +
                        " (No such file or directory). Check the path and the file's name.\n");
}

TEST_F(KavroCliProcessTest, UsageErrorExitsTwoWithAHint) {
  const ProcessRun run = RunProgram("info");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "kavro-cli: info needs the upgrade file to load.\n"
            "Try 'kavro-cli --help' for more information.\n");
}

TEST_F(KavroCliProcessTest, InputsThatWouldBlockOrNeverEndAreRefusedAtOnce) {
  const std::string fifo = Scratch(".ufw");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& input : {std::string("/dev/zero"), fifo}) {
    const ProcessRun run = RunProgram("info '" + input + "'");
    EXPECT_EQ(run.status, 2) << input;
    EXPECT_TRUE(run.err.starts_with("kavro-cli: can't read the upgrade file " + input)) << run.err;
  }
}

TEST_F(KavroCliProcessTest, UpgradeFileFromAPipeIsRead) {
  const std::string file = WriteUpgradeFile(":0100300055" "7A\r\n");
  const ProcessRun run =
      RunShell("cat '" + file + "' | ", "info /dev/stdin", ">'" + Scratch(".out") + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Bytes other than 0xFF: 1 of 131072"), std::string::npos) << run.out;
}

TEST_F(KavroCliProcessTest, FullOutputsAreReportedAfterTheChipIsDone) {
  const std::string state = Scratch(".state");
  const ProcessRun traced = RunProgram("--simulate='" + state + "' --trace /dev/full check");
  EXPECT_EQ(traced.status, 2);
  EXPECT_TRUE(traced.out.starts_with("Device : Mega103   - 1E 01 01\n")) << traced.out;
  EXPECT_TRUE(traced.err.starts_with("kavro-cli: can't write the trace file /dev/full (")) << traced.err;
  EXPECT_EQ(Contents(state).size(), 131072U + 4096U + 1U) << "the chip's state was saved all the same";

  const ProcessRun full_stdout = RunShell("", "--simulate check", ">/dev/full");
  EXPECT_EQ(full_stdout.status, 2);
  EXPECT_TRUE(full_stdout.err.starts_with("kavro-cli: can't write the result to standard output (")) << full_stdout.err;

  // The report says the run failed, as its exit status does.
  const std::string report = Scratch(".jsonl");
  const ProcessRun full_read = RunShell("", "--simulate --report '" + report + "' read -", ">/dev/full");
  EXPECT_EQ(full_read.status, 2);
  EXPECT_NE(Contents(report).find("\"exit_status\":2,"), std::string::npos) << Contents(report);
}

// A child that starts with SIGINT already pending: kavro-cli takes it as
// soon as it can and must stop cleanly, then die of it.
TEST_F(KavroCliProcessTest, InterruptedCommandReleasesSavesFlushesAndDiesOfTheSignal) {
  const std::string state = Scratch(".state");
  const std::string trace = Scratch(".trace");
  const std::string file = WriteUpgradeFile(":0100300055" "7A\r\n");
  const std::string simulate = "--simulate=" + state;
  const pid_t child = StartWithPendingSignal(
      SIGINT, KAVRO_CLI_PATH, {simulate.c_str(), "--trace", trace.c_str(), "upgrade", file.c_str()});
  ASSERT_GE(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  const std::string lines = Contents(trace);
  EXPECT_TRUE(lines.ends_with(" W 378 10\n")) << "the target was released last: " << lines.substr(lines.size() > 60 ? lines.size() - 60 : 0);
  EXPECT_EQ(Contents(state).size(), 131072U + 4096U + 1U) << "the chip's state was saved";
  EXPECT_EQ(static_cast<std::uint8_t>(Contents(state).back()), 0xFF) << "and it was not locked";
}

// kavro-cli -v upgrade with stdout, stderr or both on a pipe whose reader
// has gone, as `| head -2` leaves them once it has its two lines: every
// write there fails, and the upgrade must still run to its end, release
// the target and save the chip, then exit 2 (the sentence on stderr, while
// stderr works).
TEST_F(KavroCliProcessTest, AClosedPipeIsAnOutputErrorAfterTheCommandNotADeathInIt) {
  const std::string file = WriteUpgradeFile(":0100300055" "7A\r\n");
  const struct {
    const char* name;
    bool stdout_closed;
    bool stderr_closed;
  } cases[] = {{"stdout", true, false}, {"stderr", false, true}, {"both", true, true}};
  for (const auto& c : cases) {
    const std::string state = Scratch(".state");
    const std::string trace = Scratch(".trace");
    const std::string out_file = Scratch(".out");
    const std::string err_file = Scratch(".err");
    std::remove(state.c_str());
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);  // before the child exists: its first write fails
    const std::string simulate = "--simulate=" + state;
    const char* arguments[] = {KAVRO_CLI_PATH, "-v", simulate.c_str(), "--trace", trace.c_str(),
                               "upgrade", file.c_str(), nullptr};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGPIPE, SIG_DFL);  // as a shell starts it
      const int out = c.stdout_closed ? ends[1] : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = c.stderr_closed ? ends[1] : open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      execv(KAVRO_CLI_PATH, const_cast<char* const*>(arguments));
      _exit(127);
    }
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.name << ": killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 2) << c.name;
    EXPECT_TRUE(Contents(trace).ends_with(" W 378 10\n")) << c.name << ": the target was released last";
    const std::string chip = Contents(state);
    ASSERT_EQ(chip.size(), 131072U + 4096U + 1U) << c.name << ": the chip's state was saved";
    EXPECT_EQ(chip[0x30], '\x55') << c.name;
    EXPECT_EQ(static_cast<std::uint8_t>(chip.back()), 0xF9) << c.name << ": the upgrade ran to its end";
    if (!c.stdout_closed) {
      EXPECT_EQ(Contents(out_file), "Upgrade done: 1 page written, device locked.\n") << c.name;
    }
    if (!c.stderr_closed) {
      EXPECT_TRUE(Contents(err_file).ends_with(
          "kavro-cli: can't write the result to standard output (Broken pipe). The program reading it ended "
          "first: give it to one that reads everything, or write to a file.\n"))
          << c.name << ": " << Contents(err_file);
    }
  }
}

// A command that ran to its end before it looked for the request (info
// never does) is told by its status: it was not stopped.
TEST_F(KavroCliProcessTest, CommandThatFinishedExitsByItsStatusDespiteASignal) {
  const std::string file = WriteUpgradeFile(":0100300055" "7A\r\n");
  const pid_t child = StartWithPendingSignal(SIGTERM, KAVRO_CLI_PATH, {"info", file.c_str()});
  ASSERT_GE(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// As a user types them: options after the command, a bare --simulate
// before it, and a file whose name begins with a dash after --.
TEST_F(KavroCliProcessTest, StandardFormsAsTyped) {
  // In the working folder, so that the name as given begins with the dash.
  const std::string odd = "-odd_" + std::to_string(getpid()) + ".ufw";
  std::ofstream(odd) << ":0100300055FF\r\n";
  const ProcessRun info = RunProgram("info -- '" + odd + "'");
  std::remove(odd.c_str());
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_TRUE(info.out.starts_with("Upgrade file: " + odd + "\n")) << info.out;
  const ProcessRun check = RunProgram("--simulate check -q");
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "Device : Mega103   - 1E 01 01\n");
  EXPECT_EQ(check.err, "");
}

// '-' as the upgrade file is standard input, and for read standard output,
// which then holds the flash alone: the result goes to stderr.
TEST_F(KavroCliProcessTest, DashIsStandardInputOrOutput) {
  const std::string file = WriteUpgradeFile(":0100300055" "7A\r\n");
  const std::string state = Scratch(".state");
  const struct {
    const char* name;
    std::string before;  // in the shell, before the program
    std::string arguments;
    std::string after;  // in the shell, after the program: where stdout goes
    int status;
    std::string out_starts;
    std::string err;
  } cases[] = {
      {"InfoFromARedirection", "", "info -", "<'" + file + "'", 0, "Upgrade file: -\nBytes other than 0xFF: 1 of",
       ""},
      {"UpgradeFromAPipe", "cat '" + file + "' | ", "--simulate='" + state + "' upgrade -", "", 0,
       "Upgrade done: 1 page written, device locked.\n", ""},
      {"VerifyFromAPipe", "cat '" + file + "' | ", "--simulate verify -", "", 1, "FLASH Verification FAULT!!!",
       ""},
      {"InputThatIsNoFile", "", "info -", "</dev/null", 2, "",
       "kavro-cli: can't read the upgrade file - (it is a device, not a file). Check the path and try again.\n"},
      {"NoStandardInputAtAll", "", "--simulate upgrade -", "<&-", 2, "",
       "kavro-cli: standard input is closed: send the upgrade file to it (kavro-cli upgrade - < fw.ufw), or "
       "give the file's name.\n"},
      {"BadRecordFromStandardInput", "printf 'ELF\\n' | ", "info -", "", 2, "",
       "kavro-cli: -:1: this is not an Intel HEX file (a record starts with ':').\n"},
      {"ReadAsHex", "", "--simulate read -", "", 0, ":00000001FF\r\n",
       "Flash read: 131072 bytes, written to standard output as Intel HEX.\n"},
      {"ReadQuietly", "", "-q --simulate read -", "", 0, ":00000001FF\r\n", ""},
      {"ReadFailsOnStderr", "", "--simulate --simulate-fault absent read -", "", 1, "", "Can't find device!\n"},
  };
  for (const auto& c : cases) {
    const ProcessRun run = RunShell(c.before, c.arguments + " " + c.after, ">'" + Scratch(".out") + "'");
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_TRUE(run.out.starts_with(c.out_starts)) << c.name << ": " << run.out;
    if (c.out_starts.empty()) {
      EXPECT_EQ(run.out, "") << c.name;
    }
    EXPECT_EQ(run.err, c.err) << c.name;
  }
  const ProcessRun raw = RunShell("", "--simulate read - --format bin", ">'" + Scratch(".out") + "'");
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out, std::string(131072, '\xFF'));
  // Standard output is a file of the command like the others.
  const std::string out = Scratch(".out");
  const ProcessRun traced = RunShell("", "--simulate --trace '" + out + "' read -", ">'" + out + "'");
  EXPECT_EQ(traced.status, 2);
  EXPECT_EQ(traced.err, "kavro-cli: can't write the flash to standard output (it is the trace " + out +
                            "). Give the output a name of its own; nothing was written.\n");
  const ProcessRun hex = RunShell("", "--simulate='" + state + "' read -", ">'" + Scratch(".out") + "'");
  EXPECT_EQ(hex.status, 1) << "the upgrade locked the chip";
  EXPECT_EQ(hex.out, "");
  EXPECT_EQ(hex.err, "Device is locked: it cannot be read back!\n");
}

// kavro-cli with one of its standard streams on a terminal of its own (what
// it shows there is the run's err), the others on files; TERM as given, or
// unset.
ProcessRun RunOnTerminal(int terminal_stream, const std::vector<std::string>& arguments,
                         const std::string& out_file, const std::string& err_file,
                         const char* term = "xterm") {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(terminal, 0);
  EXPECT_EQ(grantpt(terminal), 0);
  EXPECT_EQ(unlockpt(terminal), 0);
  // Open before the fork, so that the terminal has its other side from the
  // start and reads on it end only once the program has ended.
  const int tty = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  EXPECT_GE(tty, 0);
  std::vector<const char*> argv{KAVRO_CLI_PATH};
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int in = terminal_stream == STDIN_FILENO ? tty : open("/dev/null", O_RDONLY);
    const int out = terminal_stream == STDOUT_FILENO ? tty : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = terminal_stream == STDERR_FILENO ? tty : open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (term == nullptr) {
      unsetenv("TERM");
    } else {
      setenv("TERM", term, 1);
    }
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(KAVRO_CLI_PATH, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(tty);
  // Read while it runs, so that a full terminal never holds it up.
  std::string shown;
  char block[4096];
  for (ssize_t got; (got = read(terminal, block, sizeof block)) > 0;) {
    shown.append(block, static_cast<std::size_t>(got));
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  close(terminal);
  EXPECT_TRUE(WIFEXITED(status));
  std::ifstream out(out_file, std::ios::binary);
  std::ifstream err(err_file, std::ios::binary);
  std::string err_text{std::istreambuf_iterator<char>(err), {}};
  return {WEXITSTATUS(status), {std::istreambuf_iterator<char>(out), {}},
          terminal_stream == STDERR_FILENO ? shown : err_text};
}

// Raw bytes would garble a terminal, and a terminal would wait for a file to
// be typed: both end at once, exit 2, before the cable is opened.
TEST_F(KavroCliProcessTest, TerminalsAreRefusedWhereAFileOrAPipeIsMeant) {
  const std::string state = Scratch(".state");
  const ProcessRun raw = RunOnTerminal(STDOUT_FILENO, {"--simulate=" + state, "read", "-", "--format", "bin"},
                                       Scratch(".out"), Scratch(".err"));
  EXPECT_EQ(raw.status, 2);
  EXPECT_EQ(raw.err,
            "kavro-cli: standard output is a terminal: read - writes raw bytes only to a pipe or a file; send "
            "it to one, or give --format ihex.\n");
  EXPECT_FALSE(std::ifstream(state).good()) << "the simulated cable was never opened";
  const ProcessRun typed = RunOnTerminal(STDIN_FILENO, {"info", "-"}, Scratch(".out"), Scratch(".err"));
  EXPECT_EQ(typed.status, 2);
  EXPECT_EQ(typed.out, "");
  EXPECT_EQ(typed.err,
            "kavro-cli: standard input is a terminal: send the upgrade file to it (kavro-cli upgrade - < "
            "fw.ufw), or give the file's name.\n");
}

// A log of a -v run, and even without -v a terminal whose TERM is dumb,
// unset or empty, get a line for each phase at every quarter, 100 % at its
// end, and its time, and no escape sequence.
TEST_F(KavroCliProcessTest, ProgressForALogIsLinesWithoutEscapes) {
  const std::string file = WriteUpgradeFile(":0100300055" "7A\r\n:01100000AA45\r\n");
  const ProcessRun logged = RunProgram("-v --simulate upgrade '" + file + "'");
  std::vector<ProcessRun> runs{logged};
  for (const char* term : {"dumb", static_cast<const char*>(nullptr), ""}) {
    runs.push_back(RunOnTerminal(STDERR_FILENO, {"--simulate", "upgrade", file}, Scratch(".out"), Scratch(".err"), term));
  }
  for (const ProcessRun& run : runs) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find('\033'), std::string::npos) << run.err;
    std::size_t from = 0;
    for (const char* line : {"Erasing: ", "Writing: 50% after ", "Writing: 100% after ", "Writing: ",
                             "Verifying: 25% after ", "Verifying: 75% after ", "Verifying: 100% after ",
                             "Verifying: ", "Locking: "}) {
      from = run.err.find(line, from);
      ASSERT_NE(from, std::string::npos) << line << " in order in:\n" << run.err;
    }
  }
  EXPECT_EQ(logged.err.find('\r'), std::string::npos) << "a log gets no carriage return";
  const ProcessRun drawn = RunOnTerminal(STDERR_FILENO, {"--simulate", "upgrade", file}, Scratch(".out"),
                                         Scratch(".err"));
  EXPECT_NE(drawn.err.find("\033[K"), std::string::npos) << "a terminal that can redraws";
}

TEST_F(KavroCliProcessTest, HelpExitsZero) {
  const ProcessRun run = RunProgram("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: kavro-cli")) << run.out;
}

// The user's configuration file where the environment says, and a bad one
// named with its line; the test's folders stand in for the user's.
TEST_F(KavroCliProcessTest, ReadsTheUsersConfigurationFileWhereTheEnvironmentSays) {
  const TempFolder folder;
  const std::string xdg = (folder / "xdg").string();
  const std::string home = (folder / "home").string();
  const struct {
    std::string environment;
    std::string file;
  } cases[] = {
      {"XDG_CONFIG_HOME='" + xdg + "' HOME='" + home + "' ", xdg + "/kavro-upgrade/kavro.conf"},
      {"XDG_CONFIG_HOME= HOME='" + home + "' ", home + "/.config/kavro-upgrade/kavro.conf"},
  };
  for (const auto& c : cases) {
    std::filesystem::create_directories(std::filesystem::path(c.file).parent_path());
    std::ofstream(c.file) << "simulate\nverbose\n";
    const ProcessRun run = RunShell(c.environment, "check", ">'" + Scratch(".out") + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind("Configuration file: " + c.file + "\nCable: a simulated ATmega103", 0), 0U) << run.err;
    std::ofstream(c.file) << "simulate\nvcc = 2.5\n";
    const ProcessRun bad = RunShell(c.environment, "check", ">'" + Scratch(".out") + "'");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "kavro-cli: " + c.file +
                           " line 2: --vcc takes the board's supply in volts from 3.2 to 5.5, such as 5 or 3.3, "
                           "not '2.5'.\nTry 'kavro-cli --help' for more information.\n");
    std::filesystem::remove(c.file);
  }
}

}  // namespace
