#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "commands/exit_codes.h"
#include "device/port_adapter.h"
#include "kavro_version.h"
#include "platform/virtual_clock.h"
#include "tests/support/interrupting_clock.h"

namespace {

// Two pages: page 0 and, across 64 KiB, page 256.
constexpr const char* kTwoPages =
    ":020000020000FC\r\n"
    ":0400000001020304F2\r\n"
    ":020000021000EC\r\n"
    ":02000000A55AFF\r\n"
    ":00000001FF\r\n";

constexpr std::size_t kStateSize = kStateFileSize;

// kavro-cli against a simulated chip whose state lives in a scratch file,
// in virtual time.
class CliDeviceTest : public SimulatedCliTest {
 protected:
  CliRun Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--simulate=" + State());
    return RunKavroCli(arguments);
  }
  static std::string State() { return Scratch(".state"); }
  static std::string StateFile() { return Contents(State()); }
  static void WriteState(const std::vector<std::uint8_t>& bytes) {
    std::ofstream(State(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<std::uint8_t> ErasedState() { return std::vector<std::uint8_t>(kStateSize, 0xFF); }
};

TEST_F(CliDeviceTest, UpgradeWritesThePagesLocksAndKeepsTheChip) {
  const CliRun run = Run({"upgrade", WriteUpgradeFile(kTwoPages)});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, "Upgrade done: 2 pages written, device locked.\n");
  EXPECT_EQ(run.err, "");
  const std::string state = StateFile();
  ASSERT_EQ(state.size(), kStateSize);
  EXPECT_EQ(state.substr(0, 5), std::string("\x01\x02\x03\x04\xFF", 5));
  EXPECT_EQ(state.substr(0x10000, 3), std::string("\xA5\x5A\xFF", 3));
  EXPECT_EQ(static_cast<std::uint8_t>(state.back()), 0xF9);
}

TEST_F(CliDeviceTest, VerifiedUpgradeSucceedsOnAGoodChip) {
  const CliRun run = Run({"upgrade", "--verify", WriteUpgradeFile(kTwoPages)});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, "Upgrade done: 2 pages written, device locked.\n");
}

TEST_F(CliDeviceTest, BadFileSendsNothingToTheDevice) {
  const std::string file = WriteUpgradeFile(":03002000AAG7CC00\r\n");
  const CliRun run = Run({"upgrade", file});
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "kavro-cli: " + file + ":1: '0xG7' is not a valid integer value.\n");
  EXPECT_EQ(StateFile(), "") << "the simulated cable was never opened";
}

TEST_F(CliDeviceTest, ChecksOfAFreshChip) {
  const struct {
    std::vector<std::string> arguments;
    const char* out;
    int status;
  } cases[] = {
      {{"check"}, "Device : Mega103   - 1E 01 01\nSignature read from the chip: 1E 97 01\n", kExitSuccess},
      {{"blank-check"}, "Device Blank\n", kExitSuccess},
      {{"verify", WriteUpgradeFile(":00000001FF\n")}, "Verifying OK\n", kExitSuccess},
  };
  for (const auto& c : cases) {
    const CliRun run = Run(c.arguments);
    EXPECT_EQ(run.out, c.out) << c.arguments[0];
    EXPECT_EQ(run.status, c.status) << c.arguments[0];
    EXPECT_EQ(run.err, "") << c.arguments[0];
  }
}

// Ctrl+C 10 ms in cuts the wait before the first enable short, so no
// signature is read and none may be named; a fifth of a second in, on a
// paced cable, the signature has been read and -v names it.
TEST_F(CliDeviceTest, OnlyASignatureReadInThisCommandIsNamed) {
  const std::string file = WriteUpgradeFile(":00000001FF\n");
  const struct {
    std::uint64_t interrupt_at;
    std::vector<std::string> arguments;
    const char* err;
  } cases[] = {
      {10'000, {"check"}, ""},
      {10'000, {"-v", "blank-check"}, "Cable: "},
      {10'000, {"-v", "verify", file}, "Cable: "},
      {10'000, {"-v", "read", Scratch(".bin")}, "Cable: "},
      {200'000, {"-v", "--pace", "1", "blank-check"}, "Signature read from the chip: 1E 97 01\n"},
  };
  for (const auto& c : cases) {
    const std::string name = c.arguments.back() + " at " + std::to_string(c.interrupt_at);
    CliRun run;
    {
      InterruptingClock interrupting(clock_, c.interrupt_at, SIGINT);
      InstallClock(&interrupting);
      run = Run(c.arguments);
      InstallClock(&clock_);
    }
    EXPECT_EQ(run.status, kExitInterrupted) << name;
    EXPECT_EQ(run.out, "Interrupted\n") << name;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << name << ": " << run.err;
    if (c.interrupt_at == 10'000) {
      EXPECT_EQ(run.err.find("Signature read"), std::string::npos) << name << ": " << run.err;
    }
  }
  EXPECT_FALSE(std::ifstream(Scratch(".bin")).good()) << "the interrupted read wrote nothing";
}

TEST_F(CliDeviceTest, ALockedChipSaysSoOnEveryReadBack) {
  ASSERT_EQ(Run({"upgrade", WriteUpgradeFile(kTwoPages)}).status, kExitSuccess);
  const CliRun blank = Run({"blank-check"});
  EXPECT_EQ(blank.out, "Device is locked: it cannot be read back!\n");
  EXPECT_EQ(blank.status, kExitDeviceOrCheckFailed);
  const CliRun verify = Run({"verify", WriteUpgradeFile(kTwoPages)});
  EXPECT_EQ(verify.out, "Device is locked: it cannot be read back!\n");
  EXPECT_EQ(verify.status, kExitDeviceOrCheckFailed);
}

// Files the upgrade refuses before it touches the port, and those it takes.
TEST_F(CliDeviceTest, UpgradeRefusesFilesThatWouldProgramNothingOrWrongly) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    int status;
    const char* out;
    const char* err;  // after "kavro-cli: FILE", or the whole of it when it starts with the prefix
  } cases[] = {
      {"Empty", "", {}, kExitUsageOrFileError, "", "kavro-cli: No data to program!\n"},
      {"OnlyTheEndRecord", ":00000001FF\r\n", {}, kExitUsageOrFileError, "",
       "kavro-cli: No data to program!\n"},
      {"OnlyBlankLines", "\r\n   \t\r\n\n", {}, kExitUsageOrFileError, "",
       "kavro-cli: No data to program!\n"},
      {"WrongChecksum", ":020000021000EC\n:0100300055FF\n", {}, kExitUsageOrFileError, "",
       ":2: wrong checksum (the checksum is 0xFF, but the record's bytes need 0x7A). Nothing was "
       "sent to the device: fix the file, or give --ignore-checksums to program it as it "
       "stands.\n"},
      {"ControlByte", ":01003000\x1B\x1B" "7A\n", {}, kExitUsageOrFileError, "",
       ":1: '0x\\x1B\\x1B' is not a valid integer value.\n"},
      {"CountLargerThanTheData",
       ":020000021000EC\n:01007000AAE5\n:100090000104070A0D101316191C1F2292\n", {},
       kExitUsageOrFileError, "",
       ":3: the record has 12 data bytes, its count says 16.\n"},
      {"BlanksBeforeTheMark", "  :01007000AAE5\n", {}, kExitUsageOrFileError, "",
       ":1: the record must start with ':' in the first column, not after blanks.\n"},
  };
  for (const auto& c : cases) {
    const std::string file = WriteUpgradeFile(c.text);
    std::vector<std::string> arguments{"upgrade", file};
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
    const std::string err = c.err;
    EXPECT_EQ(run.err, err.starts_with("kavro-cli: ") ? err : "kavro-cli: " + file + err) << c.name;
    EXPECT_EQ(StateFile(), "") << c.name << ": the simulated cable was never opened";
  }
}

TEST_F(CliDeviceTest, IgnoringChecksumsProgramsTheFileAsItStands) {
  const std::string file = WriteUpgradeFile(":0100300055FF\r\n:0100310066FF\r");
  const CliRun run = Run({"upgrade", "--ignore-checksums", file});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, "Upgrade done: 1 page written, device locked.\n");
  EXPECT_EQ(StateFile().substr(0x30, 2), "\x55\x66");
}

// The phases the verbose run names show the pass; how much it reads is the
// commands' tests' matter (a trace of it would hold 17 million lines).
TEST_F(CliDeviceTest, EveryUpgradeReadsTheFlashBackUnlessTold) {
  const auto phases = [&](const std::vector<std::string>& options) {
    std::vector<std::string> arguments{"-v", "upgrade"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(WriteUpgradeFile(kTwoPages));
    const CliRun run = Run(arguments);
    EXPECT_EQ(run.status, kExitSuccess) << run.err;
    EXPECT_EQ(run.out, "Upgrade done: 2 pages written, device locked.\n");
    std::string names;
    for (const char* phase : {"Erasing:", "Writing:", "Verifying:", "Locking:"}) {
      if (run.err.find(phase) != std::string::npos) {
        names += phase;
      }
    }
    return names;
  };
  EXPECT_EQ(phases({}), "Erasing:Writing:Verifying:Locking:");
  EXPECT_EQ(phases({"--verify"}), "Erasing:Writing:Verifying:Locking:");
  EXPECT_EQ(phases({"--no-verify"}), "Erasing:Writing:Locking:");
}

// The outcome's text, then where the chip first differs, in the report
// too.
TEST_F(CliDeviceTest, AFailedVerifySaysWhereTheChipFirstDiffers) {
  const struct {
    std::size_t changed;  // in the state file
    const char* out;
  } cases[] = {
      {0x10031,
       "FLASH Verification FAULT!!! First difference at 0x10031: the chip holds 0x00, the file 0xFF.\n"},
      {131072 + 7,
       "EEPROM Verification FAULT!!! First difference at EEPROM address 0x007: the chip holds 0x00; "
       "verify expects 0xFF, an erased byte.\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> state = ErasedState();
    state[c.changed] = 0x00;
    WriteState(state);
    const std::string report = Scratch(".jsonl");
    std::remove(report.c_str());
    const CliRun run = Run({"--report", report, "verify", WriteUpgradeFile(":00000001FF\n")});
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, kExitDeviceOrCheckFailed);
    std::string message = c.out;
    message.pop_back();
    EXPECT_NE(Contents(report).find("\"message\":\"" + message + "\""), std::string::npos) << Contents(report);
  }
}

TEST_F(CliDeviceTest, StateFileOfTheWrongSizeIsAPortError) {
  WriteState({1, 2, 3});
  const CliRun run = Run({"check"});
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(State()), std::string::npos) << run.err;
}

TEST_F(CliDeviceTest, MissingPortIsAPortErrorAndTouchesNothing) {
  const std::string port = Scratch(".port");
  const CliRun run = RunKavroCli({"--port", port, "upgrade", WriteUpgradeFile(kTwoPages)});
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("kavro-cli: the cable cannot be used: Can't open the parallel port " + port))
      << run.err;
}

TEST_F(CliDeviceTest, TraceRecordsEveryAccessOfACheck) {
  // Enter programming, enable, three signature reads, release.
  const std::string trace = Scratch(".trace");
  const CliRun run = Run({"--trace", trace, "check"});
  EXPECT_EQ(run.status, kExitSuccess);
  const std::string lines = Contents(trace);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2 + 4 * 4 * 32 + 2);
}

TEST_F(CliDeviceTest, AnOptionWithoutItsValueStopsBeforeAnyCable) {
  WriteState(ErasedState());
  const std::string file = WriteUpgradeFile(kTwoPages);
  const std::string simulate = "--simulate=" + State();
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } cases[] = {
      {{"--trace=", simulate, "upgrade", file}, "--trace needs a value after '='"},
      {{"--trace", simulate, "upgrade", file}, "--trace needs a value, not the option '" + simulate + "'"},
      {{"--port=", simulate, "upgrade", file}, "--port needs a value after '='"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunKavroCli(c.arguments);
    EXPECT_EQ(run.status, kExitUsageOrFileError) << c.problem;
    EXPECT_EQ(run.out, "") << c.problem;
    EXPECT_EQ(run.err, "kavro-cli: " + c.problem + ".\nTry 'kavro-cli --help' for more information.\n");
    EXPECT_EQ(StateFile(), std::string(kStateSize, '\xFF')) << "the chip is untouched";
  }
}

TEST_F(CliDeviceTest, UsageErrorsOfTheDeviceCommands) {
  const struct {
    std::vector<std::string> arguments;
    const char* problem;
  } cases[] = {
      {{"upgrade"}, "upgrade needs the upgrade file to load"},
      {{"verify"}, "verify needs the upgrade file to load"},
      {{"upgrade", "a.ufw", "b.ufw"}, "upgrade: unexpected argument 'b.ufw'"},
      {{"check", "--verify"}, "check: unknown option '--verify'"},
      {{"blank-check", "x"}, "blank-check: unexpected argument 'x'"},
      {{"--pace", "fast", "check"},
       "--pace takes a whole number of microseconds from 0 to 1000000, not 'fast'"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunKavroCli(c.arguments);
    EXPECT_EQ(run.status, kExitUsageOrFileError) << c.problem;
    EXPECT_EQ(run.err, std::string("kavro-cli: ") + c.problem +
                           ".\nTry 'kavro-cli --help' for more information.\n");
  }
}

TEST(CliVersionTest, PrintsTheVersion) {
  const CliRun run = RunKavroCli({"--version"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_EQ(run.out, std::string("kavro-cli ") + kKavroVersion + "\n");
}

}  // namespace
