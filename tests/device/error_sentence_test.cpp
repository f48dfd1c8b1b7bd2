// The one place that turns an Error into words: every errno we meet gives
// its own sentence, with the path and what to do.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "platform/error.h"

namespace {

struct SentenceCase {
  const char* name;
  Error error;
  const char* lead;  // what failed, with the object
  const char* hint;  // what to do
};

void PrintTo(const SentenceCase& c, std::ostream* os) { *os << c.name; }

// The lead, the system's text for the errno, then the hint.
std::string Expected(const SentenceCase& c) {
  return std::string(c.lead) + " (" + std::strerror(c.error.error_number) + "). " + c.hint;
}

constexpr const char* kUpgradeFile = "Can't open the upgrade file fw.ufw";
constexpr const char* kTrace = "Can't create the trace file /tmp/t/trace.txt";
constexpr const char* kSave = "Can't save the simulator state file chip.bin";
constexpr const char* kRead = "Can't read the simulator state file chip.bin";

Error File(Error::Kind kind, const char* path, int error_number) {
  return {kind, path, error_number, {}};
}

class ErrnoSentenceTest : public ::testing::TestWithParam<SentenceCase> {};

TEST_P(ErrnoSentenceTest, NamesTheObjectTheReasonAndWhatToDo) {
  EXPECT_EQ(Sentence(GetParam().error), Expected(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ErrnoSentenceTest,
    ::testing::Values(
        SentenceCase{"UpgradeFileMissing", File(Error::Kind::OpenUpgradeFile, "fw.ufw", ENOENT),
                     kUpgradeFile, "Check the path and the file's name."},
        SentenceCase{"UpgradeFileNotReadable", File(Error::Kind::OpenUpgradeFile, "fw.ufw", EACCES),
                     kUpgradeFile, "Check the file's permissions, or run as a user who may read it."},
        SentenceCase{"UpgradeFileIsAFolder", File(Error::Kind::OpenUpgradeFile, "fw.ufw", EISDIR),
                     kUpgradeFile, "That is a folder: give the path of a file."},
        SentenceCase{"UpgradeFileUnreadableDisk", File(Error::Kind::OpenUpgradeFile, "fw.ufw", EIO),
                     kUpgradeFile,
                     "The disk reported an input/output error: check it, or copy the file "
                     "elsewhere and try again."},
        SentenceCase{"TraceFolderMissing", File(Error::Kind::CreateTrace, "/tmp/t/trace.txt", ENOENT),
                     kTrace, "Check that the folder exists, or give another path."},
        SentenceCase{"TraceFolderNotWritable",
                     File(Error::Kind::CreateTrace, "/tmp/t/trace.txt", EACCES), kTrace,
                     "Choose a folder you can write to, or check the file's permissions."},
        SentenceCase{"TraceFifoWithoutReader",
                     File(Error::Kind::CreateTrace, "/tmp/t/trace.txt", ENXIO), kTrace,
                     "Nothing is at the other end of that device or pipe: give the path of a "
                     "regular file."},
        SentenceCase{"StateOnAFullDisk", File(Error::Kind::SaveStateFile, "chip.bin", ENOSPC), kSave,
                     "The disk is full: free some space or give a path on another disk."},
        SentenceCase{"StateOnAReadOnlyDisk", File(Error::Kind::SaveStateFile, "chip.bin", EROFS),
                     kSave, "The file system is read-only: give a path on a writable one."},
        SentenceCase{"StateIsADevice", File(Error::Kind::ReadStateFile, "chip.bin", ENODEV), kRead,
                     "That device cannot be used as a file: give the path of a regular file."},
        SentenceCase{"StateInUse", File(Error::Kind::ReadStateFile, "chip.bin", EBUSY), kRead,
                     "Another program is using it: close that program and try again."},
        SentenceCase{"StateWithOtherError", File(Error::Kind::ReadStateFile, "chip.bin", EMFILE),
                     kRead,
                     "Give a file that the simulator saved, or remove this one to start with an "
                     "erased chip."},
        SentenceCase{"OutputToAPipeWhoseReaderHasGone", File(Error::Kind::WriteOutput, "", EPIPE),
                     "Can't write the result to standard output",
                     "The program reading it ended first: give it to one that reads everything, "
                     "or write to a file."},
        SentenceCase{"TraceToAReaderThatStoppedAfterTheSignal", File(Error::Kind::WriteTrace, "t.fifo", EINTR),
                     "Can't write the trace file t.fifo",
                     "The program reading it took nothing more after the signal: give it to one that reads "
                     "everything, or write to a file."},
        SentenceCase{"LockFileIsAFolder", File(Error::Kind::CreateLockFile, "chip.bin.lock", EISDIR),
                     "Can't create the lock file chip.bin.lock",
                     "That is a folder: give the path of a file."},
        SentenceCase{"LockFolderNotWritable",
                     File(Error::Kind::CreateLockFile, "chip.bin.lock", EACCES),
                     "Can't create the lock file chip.bin.lock",
                     "Choose a folder you can write to, or check the file's permissions."},
        SentenceCase{"LockFileNotLockable", File(Error::Kind::CreateLockFile, "chip.bin.lock", ENOLCK),
                     "Can't create the lock file chip.bin.lock",
                     "It is made beside the simulator state file: check that that folder is "
                     "writable, or give the state file another path."},
        SentenceCase{"ImageWriteProtected", File(Error::Kind::WriteImage, "backup.hex", EACCES),
                     "Can't write the image to backup.hex",
                     "Choose a folder you can write to, or check the file's permissions."},
        SentenceCase{"ImageThroughAFile", File(Error::Kind::WriteImage, "a.ufw/out.bin", ENOTDIR),
                     "Can't write the image to a.ufw/out.bin",
                     "A part of the path is not a folder: check the path."}),
    [](const ::testing::TestParamInfo<SentenceCase>& info) { return info.param.name; });

// A path of megabytes (a configuration line) is named by its ends, in the
// object, the reason and a usage error alike; the rest stays whole.
TEST(ErrorSentenceTest, AnOverlongWordIsShownByItsEnds) {
  std::string path(1, '/');
  path.append(40, 'a').append(5 << 20, 'b').append(39, 'c').append(1, 'd');
  std::string shown(1, '/');
  shown.append(39, 'a').append("...(" + std::to_string(path.size()) + " bytes)...").append(39, 'c').append(1, 'd');
  EXPECT_EQ(Sentence({Error::Kind::CreateTrace, path, ENAMETOOLONG, {}}),
            "Can't create the trace file " + shown + " (File name too long). Choose a folder you can write to.");
  for (const Error& error : {Error{Error::Kind::OutputIsInput, "the trace to x", 0, "it is the lock file " + path},
                             Error::Usage("--vcc takes volts, not '" + path + "'")}) {
    const std::string sentence = Sentence(error);
    EXPECT_LT(sentence.size(), 300u) << sentence.substr(0, 300);
    EXPECT_NE(sentence.find(std::string(30, 'a') + "...(52429"), std::string::npos) << sentence;
    EXPECT_NE(sentence.find(" bytes)..." + std::string(30, 'c')), std::string::npos) << sentence;
  }
  const std::string longest(199, 'x');
  EXPECT_EQ(Sentence(Error::Usage("not " + longest)), "not " + longest + ".");
}

TEST(ErrorSentenceTest, FailuresWithoutAnErrnoGiveTheirReason) {
  const struct {
    Error error;
    const char* sentence;
  } cases[] = {
      {{Error::Kind::ReadStateFile, "chip.bin", 0, "it is not a regular file"},
       "Can't read the simulator state file chip.bin (it is not a regular file). Give a file that "
       "the simulator saved, or remove this one to start with an erased chip."},
      {{Error::Kind::SaveStateFile, "chip.bin", 0, "the disk took no more data"},
       "Can't save the simulator state file chip.bin (the disk took no more data). Check that its "
       "folder exists and is writable, or give another path."},
      {{Error::Kind::NoMemory, {}, 0, {}},
       "There is not enough memory for the flash and EEPROM images. Close other programs and try "
       "again."},
      {{Error::Kind::ChipInUse, "the simulated chip chip.bin", EINTR, {}},
       "Can't use the simulated chip chip.bin (the wait for the other program was interrupted). "
       "Nothing was done."},
      {{Error::Kind::NoDisplay, {}, 0, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
       "Can't open the window (neither DISPLAY nor WAYLAND_DISPLAY is set). Run it in a graphical "
       "session, or use kavro-cli, which needs no display."},
      {Error::Usage("--pace needs a value"), "--pace needs a value."},
      {{Error::Kind::OutputIsInput, "the flash to chip.bin.lock", 0, "it is the lock file chip.bin.lock"},
       "Can't write the flash to chip.bin.lock (it is the lock file chip.bin.lock). Give the output "
       "a name of its own; nothing was written."},
      {{Error::Kind::WriteImage, "aux.hex", ENODEV,
        "AUX is the name of a device on Windows, with any extension"},
       "Can't write the image to aux.hex (AUX is the name of a device on Windows, with any "
       "extension). That device cannot be used as a file: give the path of a regular file."},
      {{Error::Kind::ReadStateFile, "chip.", EINVAL,
        "Windows drops a dot or a space at the end of a file's name"},
       "Can't read the simulator state file chip. (Windows drops a dot or a space at the end of a "
       "file's name). That name cannot be a file's: give another one."},
      {{Error::Kind::OpenUpgradeFile, "\x1B[31mfw\xC3\xA9.ufw", ENOENT, {}},
       "Can't open the upgrade file \\x1B[31mfw\\xC3\\xA9.ufw (No such file or directory). Check the "
       "path and the file's name."},
      {Error::Usage("unknown command '\x07'"), "unknown command '\\x07'."},
      {{Error::Kind::ReadConfigurationFile, "loop1", ELOOP, "it is a loop of symbolic links"},
       "Can't read the configuration file loop1 (it is a loop of symbolic links). Mend it, name another "
       "file with --config FILE, or give --no-config to read none."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sentence(c.error), c.sentence);
  }
}

}  // namespace
