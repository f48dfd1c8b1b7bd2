// kavro-cli read against the simulator: the file it writes, and the file it
// leaves unwritten when the read fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "tests/support/unprivileged_child.h"
#include "commands/exit_codes.h"
#include "device/memory_images.h"
#include "device/upgrade_file_reader.h"
#include "tests/support/interrupting_clock.h"

namespace {

constexpr std::size_t kStateSize = kStateFileSize;

class ReadCommandTest : public SimulatedCliTest {
 protected:
  void TearDown() override {
    for (const char* suffix : {".hex", ".state.bin"}) {
      std::remove(Scratch(suffix).c_str());
    }
    SimulatedCliTest::TearDown();
  }

  // A chip whose flash holds a byte pattern with blank stretches, in
  // both halves of the 128 KiB, unlocked.
  static std::vector<std::uint8_t> ChipState(std::uint8_t lock_byte = 0xFF) {
    std::vector<std::uint8_t> state(kStateSize, 0xFF);
    for (std::uint32_t address = 0; address < FlashSize; ++address) {
      if ((address / 1000) % 3 != 1) {
        state[address] = static_cast<std::uint8_t>(address * 7 + address / 256);
      }
    }
    state.back() = lock_byte;
    return state;
  }
  std::string State(const std::vector<std::uint8_t>& bytes) {
    const std::string path = Scratch(".state");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

TEST_F(ReadCommandTest, HexFileLoadsBackToTheChipsFlash) {
  const std::vector<std::uint8_t> chip = ChipState();
  const std::string file = Scratch(".hex");
  const CliRun run = RunKavroCli({"--simulate=" + State(chip), "read", file});
  ASSERT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(run.out, "Flash read: 131072 bytes, written to " + file + " as Intel HEX.\n");
  EXPECT_EQ(run.err, "");

  const std::string text = Contents(file);
  EXPECT_TRUE(text.ends_with("\r\n:00000001FF\r\n"));
  EXPECT_NE(text.find(":020000021000EC\r\n"), std::string::npos) << "the second 64 KiB";
  ASSERT_TRUE(AllocImages());
  ClearImages();
  ReadNotes notes;
  ASSERT_FALSE(ReadUpgradeFile(file, notes));
  EXPECT_EQ(notes.checksum_faults, 0U) << notes.Describe();
  EXPECT_TRUE(std::equal(FlashImage, FlashImage + FlashSize, chip.begin()));
  FreeImages();
}

TEST_F(ReadCommandTest, OtherNamesGetTheRawBytes) {
  const std::vector<std::uint8_t> chip = ChipState();
  for (const char* suffix : {".bin", ".state.bin"}) {
    const std::string file = Scratch(suffix);
    const CliRun run = RunKavroCli({"read", file, "--simulate=" + State(chip)});
    ASSERT_EQ(run.status, kExitSuccess) << run.err;
    EXPECT_EQ(run.out, "Flash read: 131072 bytes, written to " + file + " as raw bytes.\n");
    EXPECT_EQ(Contents(file), std::string(chip.begin(), chip.begin() + FlashSize)) << suffix;
  }
}

// --format wins over the extension, which decides without it, in any case.
TEST_F(ReadCommandTest, TheFormatIsTheOptionsOrElseTheExtensions) {
  const std::vector<std::uint8_t> chip = ChipState();
  const std::string state = State(chip);
  const std::string raw(chip.begin(), chip.begin() + FlashSize);
  const struct {
    const char* suffix;
    std::vector<std::string> format;
    bool hex;
  } cases[] = {
      {".ihex", {}, true},
      {".IHEX", {}, true},
      {".BIN", {}, false},
      {".bin", {"--format", "ihex"}, true},
      {".hex", {"--format=bin"}, false},
      {".img", {"--format", "bin"}, false},
  };
  for (const auto& c : cases) {
    const std::string file = Scratch(c.suffix);
    std::vector<std::string> arguments{"--simulate=" + state, "read", file};
    arguments.insert(arguments.end(), c.format.begin(), c.format.end());
    const CliRun run = RunKavroCli(arguments);
    ASSERT_EQ(run.status, kExitSuccess) << c.suffix << run.err;
    EXPECT_EQ(run.out, "Flash read: 131072 bytes, written to " + file + " as " +
                           (c.hex ? "Intel HEX" : "raw bytes") + ".\n");
    const std::string written = Contents(file);
    if (c.hex) {
      EXPECT_TRUE(written.starts_with(":10000000")) << c.suffix;
    } else {
      EXPECT_EQ(written, raw) << c.suffix;
    }
    std::remove(file.c_str());
  }
}

TEST_F(ReadCommandTest, UppercaseUfwIsHexToo) {
  const std::string file = Scratch(".hex");
  const std::string upper = file.substr(0, file.size() - 4) + ".UFW";
  const CliRun run = RunKavroCli({"--simulate", "read", upper});
  ASSERT_EQ(run.status, kExitSuccess) << run.err;
  EXPECT_EQ(Contents(upper), ":00000001FF\r\n") << "an erased chip holds no record";
  std::remove(upper.c_str());
}

// A failed read leaves no file behind, nor its temporary.
TEST_F(ReadCommandTest, FailedReadsWriteNothing) {
  const struct {
    const char* name;
    std::vector<std::string> faults;
    std::uint8_t lock_byte;
    const char* out;
  } cases[] = {
      {"ReadProtected", {}, 0xF9, "Device is locked: it cannot be read back!\n"},
      {"LostDuringTheRead", {"--simulate-fault", "unplug-after=20000"}, 0xFF, "Device lost during programming!\n"},
      {"Absent", {"--simulate-fault", "absent"}, 0xFF, "Can't find device!\n"},
      {"WrongSignature", {"--simulate-fault", "signature=009601"}, 0xFF, "Wrong device!\n"},
  };
  for (const auto& c : cases) {
    const std::string file = Scratch(".hex");
    std::vector<std::string> arguments{"--simulate=" + State(ChipState(c.lock_byte)), "read", file};
    arguments.insert(arguments.end(), c.faults.begin(), c.faults.end());
    const CliRun run = RunKavroCli(arguments);
    EXPECT_EQ(run.status, kExitDeviceOrCheckFailed) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.name;
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp")) << c.name;
  }
}

// Ctrl+C a fifth of a second in, while the flash is being read: the file
// from before stays as it was.
TEST_F(ReadCommandTest, InterruptedReadKeepsTheOldFile) {
  const std::string file = Scratch(".bin");
  const std::string before = "the flash of another chip\n";
  std::ofstream(file, std::ios::binary) << before;
  const std::string state = State(ChipState());
  CliRun run;
  {
    InterruptingClock interrupting(clock_, 200'000, SIGINT);
    InstallClock(&interrupting);
    run = RunKavroCli({"--simulate=" + state, "--pace", "1", "read", file});
    InstallClock(&clock_);
    EXPECT_TRUE(interrupting.Interrupted());
  }
  EXPECT_EQ(run.status, kExitInterrupted);
  EXPECT_EQ(run.out, "Interrupted\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(Contents(file) == before) << "the old file was replaced";
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
}

TEST_F(ReadCommandTest, UnwritableFileIsAFileError) {
  const CliRun run = RunKavroCli({"--simulate", "read", "/nonexistent-dir/chip.hex"});
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "kavro-cli: can't write the image to /nonexistent-dir/chip.hex (No such file or directory). Check "
            "that the folder exists, or give another path.\n");
}

// A rename over a pipe or a device node would put a file in its place.
TEST_F(ReadCommandTest, OnlyARegularFileIsReplaced) {
  const std::string pipe = Scratch(".hex");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const CliRun run = RunKavroCli({"--simulate", "read", pipe});
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "kavro-cli: can't write the image to " + pipe +
                         " (it is not a regular file). That device cannot be used as a file: give "
                         "the path of a regular file.\n");
  struct stat status {};
  ASSERT_EQ(stat(pipe.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe is still there";
}

// The flash file may replace none of the command's other files, by
// whatever path: the state file, its lock file, the trace.
TEST_F(ReadCommandTest, TheFlashFileMayBeNoOtherFileOfTheCommand) {
  const std::string state = State(ChipState());
  const std::string trace = Scratch(".trace");
  const std::string lock = state + ".lock";
  std::ofstream(lock) << "";
  const std::string hard = Scratch(".hard");
  const std::string soft = Scratch(".soft");
  std::filesystem::create_hard_link(state, hard);
  std::filesystem::create_symlink(lock, soft);
  const struct {
    std::string file;
    std::string other;
  } cases[] = {
      {state, "the simulator state file " + state},
      {hard, "the simulator state file " + state},
      {lock, "the lock file " + lock},
      {soft, "the lock file " + lock},
      {trace, "the trace " + trace},
  };
  for (const auto& c : cases) {
    const CliRun run = RunKavroCli({"--simulate=" + state, "--trace", trace, "read", c.file, "--format", "bin"});
    EXPECT_EQ(run.status, kExitUsageOrFileError) << c.file;
    EXPECT_EQ(run.out, "") << c.file;
    EXPECT_EQ(run.err, "kavro-cli: can't write the flash to " + c.file + " (it is " + c.other +
                           "). Give the output a name of its own; nothing was written.\n");
  }
  EXPECT_EQ(Contents(lock), "");
  EXPECT_EQ(Contents(state).size(), kStateSize);
  EXPECT_FALSE(std::filesystem::exists(trace)) << "refused before the trace was made";
  for (const std::string& path : {lock, hard, soft}) {
    std::remove(path.c_str());
  }
}

// As cp: a file the user may not write is refused before the chip is read,
// and left as it is; as root the command runs as another user.
TEST_F(ReadCommandTest, AWriteProtectedFileIsRefused) {
  const std::string file = Scratch(".hex");
  std::ofstream(file) << "keep";
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  const int result = RunUnprivileged([&file] {
    const CliRun run = RunKavroCli({"--simulate", "read", file});
    return run.status == kExitUsageOrFileError && run.out.empty() &&
                   run.err == "kavro-cli: can't write the image to " + file +
                                  " (Permission denied). Choose a folder you can write to, or "
                                  "check the file's permissions.\n"
               ? 0
               : 1;
  });
  ASSERT_NE(result, kCouldNotDropRoot) << "root could not become another user to test this";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Contents(file), "keep");
}

}  // namespace
