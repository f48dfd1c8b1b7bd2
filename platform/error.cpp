#include "platform/error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/printable.h"

namespace {

std::string Lead(const Error& error) {
  const std::string& object = error.object;
  switch (error.kind) {
    case Error::Kind::Cable:
      return error.lead;
    case Error::Kind::CreateTrace:
      return "Can't create the trace file " + object;
    case Error::Kind::WriteTrace:
      return "Can't write the trace file " + object;
    case Error::Kind::OutputIsInput:
      return "Can't write " + object;
    case Error::Kind::ReadStateFile:
      return "Can't read the simulator state file " + object;
    case Error::Kind::SaveStateFile:
      return "Can't save the simulator state file " + object;
    case Error::Kind::CreateLockFile:
      return "Can't create the lock file " + object;
    case Error::Kind::OpenUpgradeFile:
      return "Can't open the upgrade file " + object;
    case Error::Kind::ReadUpgradeFile:
      return "Can't read the upgrade file " + object;
    case Error::Kind::ReadConfigurationFile:
      return "Can't read the configuration file " + object;
    case Error::Kind::WriteImage:
      return "Can't write the image to " + object;
    case Error::Kind::WriteReport:
      return "Can't write the report " + object;
    case Error::Kind::WriteOutput:
      return "Can't write the result to standard output";
    case Error::Kind::ChipInUse:
      return "Can't use " + object;
    case Error::Kind::NoMemory:
      return "There is not enough memory for the flash and EEPROM images";
    case Error::Kind::NoDisplay:
      return "Can't open the window";
    case Error::Kind::Usage:
      break;
  }
  return {};
}

// Ctrl+C during --wait: the lock was never taken.
bool WaitWasInterrupted(const Error& error) {
  return error.kind == Error::Kind::ChipInUse && error.error_number == EINTR;
}

std::string Reason(const Error& error) {
  if (!error.reason.empty()) {
    return error.reason;
  }
  if (WaitWasInterrupted(error)) {
    return "the wait for the other program was interrupted";
  }
  return error.error_number != 0 ? std::strerror(error.error_number) : "";
}

bool WritesTheFile(Error::Kind kind) {
  return kind == Error::Kind::CreateTrace || kind == Error::Kind::WriteTrace ||
         kind == Error::Kind::SaveStateFile || kind == Error::Kind::CreateLockFile ||
         kind == Error::Kind::WriteImage || kind == Error::Kind::WriteReport ||
         kind == Error::Kind::WriteOutput;
}

// What to do when the file's own errno says nothing more useful.
std::string FileKindHint(Error::Kind kind) {
  switch (kind) {
    case Error::Kind::ReadStateFile:
      return "Give a file that the simulator saved, or remove this one to start with an erased "
             "chip.";
    case Error::Kind::SaveStateFile:
      return "Check that its folder exists and is writable, or give another path.";
    case Error::Kind::CreateLockFile:
      return "It is made beside the simulator state file: check that that folder is writable, or "
             "give the state file another path.";
    case Error::Kind::OpenUpgradeFile:
    case Error::Kind::ReadUpgradeFile:
      return "Check the path and try again.";
    case Error::Kind::ReadConfigurationFile:
      return "Mend it, name another file with --config FILE, or give --no-config to read none.";
    default:
      return "Choose a folder you can write to.";
  }
}

std::string FileHint(Error::Kind kind, int error_number) {
  const bool writing = WritesTheFile(kind);
  switch (error_number) {
    case ENOENT:
      return writing ? "Check that the folder exists, or give another path."
                     : "Check the path and the file's name.";
    case EACCES:
    case EPERM:
      return writing ? "Choose a folder you can write to, or check the file's permissions."
                     : "Check the file's permissions, or run as a user who may read it.";
    case EISDIR:
      return "That is a folder: give the path of a file.";
    case ENOTDIR:
      return "A part of the path is not a folder: check the path.";
    case ENOSPC:
      return "The disk is full: free some space or give a path on another disk.";
    case EROFS:
      return "The file system is read-only: give a path on a writable one.";
    case EIO:
      return "The disk reported an input/output error: check it, or copy the file elsewhere and "
             "try again.";
    case ENXIO:
      return "Nothing is at the other end of that device or pipe: give the path of a regular "
             "file.";
    case ENODEV:
      return "That device cannot be used as a file: give the path of a regular file.";
    case EBUSY:
      return "Another program is using it: close that program and try again.";
    case EBADF:
      return "It is closed: run the command with somewhere to write to.";
    case EPIPE:
      return "The program reading it ended first: give it to one that reads everything, or "
             "write to a file.";
    case EINTR:
      // Only a write that a stopped reader left waiting after a signal.
      return writing ? "The program reading it took nothing more after the signal: give it to one that "
                       "reads everything, or write to a file."
                     : FileKindHint(kind);
    case EINVAL:
      return "That name cannot be a file's: give another one.";
    default:
      return FileKindHint(kind);
  }
}

// A wait for another program's lock on a file that took no lock; its
// reason says which end it came to.
std::string LockWaitHint(const Error& error) {
  if (error.reason.empty()) {
    return {};
  }
  switch (error.error_number) {
    case EWOULDBLOCK:
      return "Let the program that holds the lock finish, or end it, and try again.";
    case EINTR:
      return "Nothing was written to it.";
    default:
      return {};
  }
}

std::string Hint(const Error& error) {
  switch (error.kind) {
    case Error::Kind::Cable:
      return error.hint;
    case Error::Kind::NoMemory:
      return "Close other programs and try again.";
    case Error::Kind::NoDisplay:
      return "Run it in a graphical session, or use kavro-cli, which needs no display.";
    case Error::Kind::OutputIsInput:
      return "Give the output a name of its own; nothing was written.";
    case Error::Kind::ChipInUse:
      return WaitWasInterrupted(error)
                 ? "Nothing was done."
                 : "Wait until the other program has finished, or give --wait to wait for it.";
    case Error::Kind::Usage:
      return {};
    default: {
      const std::string lock_wait = LockWaitHint(error);
      return lock_wait.empty() ? FileHint(error.kind, error.error_number) : lock_wait;
    }
  }
}

// A path or value as long as a file's whole contents (a configuration
// line of megabytes) is named by its start and its end; no word of ours
// comes near that length.
std::string ShortWords(const std::string& text) {
  constexpr std::size_t kLongest = 200;
  constexpr std::size_t kEnds = 40;
  std::string shown;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word(text.data() + start, end - start);
    if (word.size() > kLongest) {
      shown += std::string(word.substr(0, kEnds)) + "...(" + std::to_string(word.size()) + " bytes)..." +
               std::string(word.substr(word.size() - kEnds));
    } else {
      shown += word;
    }
    if (end < text.size()) {
      shown += ' ';
    }
    start = end + 1;
  }
  return shown;
}

}  // namespace

// Paths and arguments come from the user and may hold any byte; the
// sentence stays printable and short all the same.
std::string Sentence(const Error& error) {
  if (error.kind == Error::Kind::Usage) {
    return Printable(ShortWords(error.reason + "."));
  }
  std::string sentence = Lead(error);
  if (const std::string reason = Reason(error); !reason.empty()) {
    sentence += " (" + reason + ")";
  }
  return Printable(ShortWords(sentence + ". " + Hint(error)));
}
