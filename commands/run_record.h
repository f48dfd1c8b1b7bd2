#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "commands/command_outcome.h"
#include "commands/panel.h"
#include "platform/error.h"
#include "platform/files_in_use.h"

// One run of a device command as --report keeps it: one JSON object on a
// line of its own, appended to a file that several programs may share.
struct RunRecord {
  std::chrono::system_clock::time_point time;  // when the command started
  std::string program;                         // "kavro-cli" or "kavro-upgrade"
  std::string command;                         // "upgrade", "check", ...
  std::string cable;                           // as -v describes it
  // The upgrade file of a command that loads one, and its size in bytes.
  std::optional<std::string> file = {};
  std::optional<std::uint64_t> file_size = {};
  // Of the image the file loaded whole; nothing without one.
  std::optional<std::string> image_sha256 = {};
  int pages_written = 0;
  std::optional<std::string> signature = {};  // the bytes the chip gave, in hex
  // Nothing when the command ended before it had an outcome: a file that
  // could not be loaded, an output that was refused.
  std::optional<CommandOutcome> outcome = {};
  std::string message = {};  // what the command printed, or its box showed
  int exit_status = 0;       // kavro-cli's, for the same ending
  std::map<Panel::Phase, std::uint64_t> phase_microseconds = {};
};

// The record's line, with the program's version and this machine's name,
// ending in a newline. Text that is not UTF-8 is kept as far as it is.
std::string RunRecordLine(const RunRecord& record);

// Appends the record's line to the report at `path` whole, under the
// report's own lock, flushed before it returns. Another program's lock is
// waited for on the installed clock, kReportLockWaitMs at most (any line
// is written well within it; a program that keeps the lock longer holds it
// for something else) or until a signal comes; `waiting` is told when the
// wait begins.
inline constexpr std::uint32_t kReportLockWaitMs = 10'000;
std::optional<Error> AppendRunRecord(const std::string& path, const RunRecord& record,
                                     const std::function<void()>& waiting = {});

// The report, as RefuseOutputs takes it: no other file of the command may
// be it.
FileInUse ReportInUse(const std::string& path);

// Notes the upgrade file at `path`: its name and size, and the image's
// SHA-256 when the file was loaded whole into FlashImage.
void NoteUpgradeFile(RunRecord& record, const std::string& path, bool loaded_whole);

// The signature the chip gave since the images were allocated, in hex
// ("1e0101"), or nothing when none was read.
std::optional<std::string> SignatureReadHex();

// "2026-12-24T23:10:05.123Z": the time in UTC, to the millisecond.
std::string UtcTime(std::chrono::system_clock::time_point time);
