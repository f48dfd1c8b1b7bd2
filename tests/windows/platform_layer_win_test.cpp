// The Windows files of the platform layer: the same promises as on Linux,
// kept with Windows' own means.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cables/parallel/inpout_backend.h"
#include "cables/parallel/inpout_cable.h"
#include "cables/trace_backend.h"
#include "platform/file_descriptor.h"
#include "platform/file_identity.h"
#include "platform/file_lock.h"
#include "platform/files_in_use.h"
#include "platform/input_file.h"
#include "platform/interruption.h"
#include "platform/replacing_file.h"
#include "platform/virtual_clock.h"
#include "sim/state_file.h"
#include "tests/support/recording_backend.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class PlatformLayerTest : public ::testing::Test {
 protected:
  // As the program names files: UTF-8.
  std::string Path(const std::u8string& name) const {
    const std::u8string path = (dir_ / name).u8string();
    return {path.begin(), path.end()};
  }

  TempFolder folder_;
  const fs::path& dir_ = folder_.Path();
};

TEST_F(PlatformLayerTest, LockIsOneHoldersAndTheLockedFileStaysReadable) {
  const std::string state = Path(u8"chip.bin");
  std::ofstream(dir_ / "chip.bin", std::ios::binary) << "state";
  {
    const Opening<FileDescriptor> first = LockBeside(state, false);
    ASSERT_FALSE(first.error) << Sentence(*first.error);
    const Opening<FileDescriptor> second = LockBeside(state, false);
    ASSERT_TRUE(second.error);
    EXPECT_EQ(second.error->kind, Error::Kind::ChipInUse);
    EXPECT_EQ(second.error->reason, "another kavro-cli or kavro-upgrade is using it");

    const Opening<FileDescriptor> itself = LockItself(state, false, "the simulated chip");
    ASSERT_FALSE(itself.error) << Sentence(*itself.error);
    EXPECT_EQ(Contents(dir_ / "chip.bin"), "state") << "the lock leaves the bytes readable";
    EXPECT_TRUE(LockItself(state, false, "the simulated chip").error);
  }
  EXPECT_FALSE(LockBeside(state, false).error) << "free again once the first went";
}

TEST_F(PlatformLayerTest, AHardLinkSharesTheStateFilesOwnLock) {
  std::ofstream(dir_ / "chip.bin", std::ios::binary) << "state";
  ASSERT_TRUE(CreateHardLinkW((dir_ / "hard.bin").c_str(), (dir_ / "chip.bin").c_str(), nullptr));
  const Opening<FileDescriptor> held = LockItself(Path(u8"chip.bin"), false, "the simulated chip");
  ASSERT_FALSE(held.error) << Sentence(*held.error);
  const Opening<FileDescriptor> second = LockItself(Path(u8"hard.bin"), false, "the simulated chip");
  ASSERT_TRUE(second.error);
  EXPECT_EQ(second.error->kind, Error::Kind::ChipInUse);
  EXPECT_EQ(LockPathBeside(Path(u8"chip.bin")), Path(u8"chip.bin.lock"));
}

TEST_F(PlatformLayerTest, AnInterruptionEndsTheWaitForTheOtherProgram) {
  const std::string state = Path(u8"chip.bin");
  const Opening<FileDescriptor> held = LockBeside(state, false);
  ASSERT_FALSE(held.error);
  RequestInterruption(SIGINT);
  const Opening<FileDescriptor> waiting = LockBeside(state, true);
  RequestInterruption(0);
  ASSERT_TRUE(waiting.error) << "it must not wait on";
  EXPECT_EQ(waiting.error->error_number, EINTR);
}

// `kavro-cli ... | more` once the reader has gone: the output layer hears
// EPIPE, as on Linux, and the user the hint for it.
TEST_F(PlatformLayerTest, APipeWithoutAReaderIsABrokenPipe) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  CloseHandle(read_end);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_BINARY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WriteFully(fd, "Device Blank\n", 13), EPIPE);
  _close(fd);
}

TEST_F(PlatformLayerTest, SameFileThroughHardLinksCaseAndDots) {
  std::ofstream(dir_ / "fw.ufw") << "x";
  std::ofstream(dir_ / "other.ufw") << "x";
  ASSERT_TRUE(CreateHardLinkW((dir_ / "hard.ufw").c_str(), (dir_ / "fw.ufw").c_str(), nullptr));
  const struct {
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {Path(u8"hard.ufw"), Path(u8"fw.ufw"), true},
      {Path(u8"FW.UFW"), Path(u8"fw.ufw"), true},
      {Path(u8"./fw.ufw"), Path(u8"fw.ufw"), true},
      {Path(u8"other.ufw"), Path(u8"fw.ufw"), false},
      {Path(u8"new.txt"), Path(u8"fw.ufw"), false},
      {Path(u8"NEW.txt"), Path(u8"new.txt"), true},
      {Path(u8"new.txt"), Path(u8"new2.txt"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameFile(c.first, c.second), c.same) << c.first << " and " << c.second;
  }
}

TEST_F(PlatformLayerTest, ReplacingKeepsBytesUnchangedUnderAnyNameAndLeavesNothingBehind) {
  const std::u8string name = u8"Z\u00e4hler \u0436.bin";
  const std::string bytes = "line\nnext\r\n\x1A end";
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(WriteReplacingFile(Path(name), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size(), Error::Kind::WriteImage));
  }
  EXPECT_EQ(Contents(dir_ / name), bytes) << "binary: no CR added, no end at Ctrl+Z";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
      << "no temporary file left";
  EXPECT_TRUE(PathExists(Path(name)));
  const std::optional<Error> error = WriteReplacingFile(
      Path(u8"no-such-folder/x.bin"), reinterpret_cast<const std::uint8_t*>("x"), 1,
      Error::Kind::WriteImage);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->error_number, ENOENT);
}

// Names Windows keeps no file under, a folder and a read-only file: each
// refused with what it is, before anything is written.
TEST_F(PlatformLayerTest, WhatAFileWeWriteMayNotReplace) {
  std::filesystem::create_directory(dir_ / "folder");
  std::ofstream(dir_ / "read-only.hex") << "keep";
  ASSERT_TRUE(SetFileAttributesW((dir_ / "read-only.hex").c_str(), FILE_ATTRIBUTE_READONLY));
  const std::string kDevice = " is the name of a device on Windows, with any extension";
  const std::string kDot = "Windows drops a dot or a space at the end of a file's name";
  const struct {
    std::string path;
    int error_number;
    std::string reason;
  } cases[] = {
      {"NUL", ENODEV, "NUL" + kDevice},
      {"con", ENODEV, "CON" + kDevice},
      {Path(u8"aux.hex"), ENODEV, "AUX" + kDevice},
      {Path(u8"Com1.tar.gz"), ENODEV, "COM1" + kDevice},
      {Path(u8"lpt9"), ENODEV, "LPT9" + kDevice},
      {Path(u8"prn .txt"), ENODEV, "PRN" + kDevice},
      {Path(u8"name."), EINVAL, kDot},
      {Path(u8"name "), EINVAL, kDot},
      {Path(u8"folder"), EISDIR, ""},
      {Path(u8"read-only.hex"), EACCES, ""},
  };
  for (const auto& c : cases) {
    const std::optional<Error> refused = ReplacementRefused(c.path, Error::Kind::WriteImage);
    ASSERT_TRUE(refused) << c.path;
    EXPECT_EQ(refused->object, c.path);
    EXPECT_EQ(refused->error_number, c.error_number) << c.path;
    EXPECT_EQ(refused->reason, c.reason) << c.path;
    const std::optional<Error> written =
        WriteReplacingFile(c.path, reinterpret_cast<const std::uint8_t*>("x"), 1, Error::Kind::WriteImage);
    ASSERT_TRUE(written) << c.path;
    EXPECT_EQ(written->error_number, c.error_number) << c.path;
  }
  EXPECT_EQ(Contents(dir_ / "read-only.hex"), "keep");
  for (const char8_t* name : {u8"console.txt", u8"com10", u8"nul_x.bin", u8"a.b.c", u8"lpt0"}) {
    EXPECT_FALSE(ReplacementRefused(Path(name), Error::Kind::WriteImage)) << Path(name);
  }
  SetFileAttributesW((dir_ / "read-only.hex").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The state file of a command that only reads it is refused for its name
// too: a lock file beside NUL would be the device again.
TEST_F(PlatformLayerTest, AStateFileUnderADevicesNameIsRefused) {
  for (const FileInUse::Use use : {FileInUse::Use::Kept, FileInUse::Use::Replaced}) {
    const std::optional<Error> refused =
        RefuseOutputs({{use, "NUL", "the simulator state file NUL", "the simulator state to NUL",
                        Error::Kind::ReadStateFile}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->error_number, ENODEV);
  }
}

TEST_F(PlatformLayerTest, StateFileRoundTripsByteForByte) {
  ChipMemories memories;
  memories.Erase();
  memories.flash[0] = 0x0A;
  memories.flash[1] = 0x0D;
  memories.lock_bits = 0xF9;
  ASSERT_FALSE(WriteStateFile(Path(u8"chip.bin"), memories));
  EXPECT_EQ(fs::file_size(dir_ / "chip.bin"), kStateFileBytes);
  ChipMemories read;
  ASSERT_FALSE(ReadStateFile(Path(u8"chip.bin"), read));
  EXPECT_EQ(read.flash, memories.flash);
  EXPECT_EQ(read.lock_bits, 0xF9);
  ChipMemories missing;
  EXPECT_FALSE(ReadStateFile(Path(u8"none.bin"), missing)) << "a missing file is an erased chip";
}

TEST_F(PlatformLayerTest, InputsThatAreNoFilesAreRefused) {
  const auto sink = [](std::string_view) {};
  const struct {
    std::string path;
    Error::Kind kind;
    int error_number;
    const char* reason;
  } cases[] = {
      {Path(u8""), Error::Kind::OpenUpgradeFile, EISDIR, ""},
      {"NUL", Error::Kind::ReadUpgradeFile, 0, "it is a device, not a file"},
      {Path(u8"missing.ufw"), Error::Kind::OpenUpgradeFile, ENOENT, ""},
  };
  for (const auto& c : cases) {
    const std::optional<Error> error = ReadInput(c.path, 1 << 20, sink);
    ASSERT_TRUE(error) << c.path;
    EXPECT_EQ(error->kind, c.kind) << c.path;
    EXPECT_EQ(error->error_number, c.error_number) << c.path;
    EXPECT_EQ(error->reason, c.reason) << c.path;
  }
  const Opening<RegularFile> device = OpenRegularFile("NUL", Error::Kind::ReadStateFile);
  ASSERT_TRUE(device.error);
  EXPECT_EQ(device.error->reason, "it is not a regular file");
}

TEST_F(PlatformLayerTest, InputIsReadWholeUpToTheLimit) {
  std::ofstream(dir_ / "fw.ufw", std::ios::binary) << ":00000001FF\r\n";
  std::string read;
  EXPECT_FALSE(ReadInput(Path(u8"fw.ufw"), 100, [&read](std::string_view block) { read += block; }));
  EXPECT_EQ(read, ":00000001FF\r\n");
  const std::optional<Error> error = ReadInput(Path(u8"fw.ufw"), 4, [](std::string_view) {});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, Error::Kind::ReadUpgradeFile);
}

TEST_F(PlatformLayerTest, TraceLinesEndInLineFeedsAlone) {
  RecordingBackend inner;
  VirtualClock clock;
  Opening<TraceBackend> trace = OpenTrace(Path(u8"trace.txt"), inner, clock);
  ASSERT_FALSE(trace.error) << Sentence(*trace.error);
  trace.opened->Write(kDataRegister, 0x87);
  EXPECT_EQ(trace.opened->Read(kStatusRegister), 0x00);
  EXPECT_FALSE(trace.opened->Close());
  EXPECT_EQ(Contents(dir_ / "trace.txt"), "0 W 378 87\n0 R 379 00\n");
}

TEST(WriteFullyTest, AClosedDescriptorGivesItsErrno) {
  EXPECT_EQ(WriteFully(-1, "x", 1), EBADF);
}

// The test's own folder holds no inpoutx64.dll, nor does the PATH.
TEST(InpOutBackendTest, AMissingDllIsNamedWithWhatToDo) {
  const Opening<PortBackend> port = OpenInpOutPort(0x378);
  ASSERT_TRUE(port.error);
  EXPECT_EQ(port.error->kind, Error::Kind::Cable);
  EXPECT_EQ(Sentence(Explained(InpOutCable(), *port.error)),
            "Can't load the port driver's DLL inpoutx64.dll (it is neither beside the program nor "
            "in a folder on the PATH). Put the 64-bit inpoutx64.dll beside the program or in a "
            "folder on the PATH, then try again.");
}

}  // namespace
