#include "commands/run_record.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "commands/phase_times.h"
#include "device/installation.h"
#include "device/memory_images.h"
#include "kavro_version.h"
#include "platform/appending_file.h"
#include "platform/host_name.h"
#include "platform/sha256.h"

namespace {

constexpr std::uint64_t kMicrosecondsPerMillisecond = 1000;
constexpr double kMillisecondsPerSecond = 1e3;

// Keys in the order the README lists them, not sorted.
using Json = nlohmann::ordered_json;

template <typename T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// In seconds to the millisecond (0.186), as the record's time is: cut, not
// rounded, so that the phases never add up to more than the run took.
Json PhaseSeconds(const std::map<Panel::Phase, std::uint64_t>& microseconds) {
  Json phases = Json::object();
  for (const auto& [phase, elapsed] : microseconds) {
    phases[PhaseKey(phase)] =
        static_cast<double>(elapsed / kMicrosecondsPerMillisecond) / kMillisecondsPerSecond;
  }
  return phases;
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  std::string hex;
  for (std::size_t i = 0; i < size; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    hex += pair;
  }
  return hex;
}

std::optional<std::string> FlashImageSha256() {
  const std::optional<Sha256Digest> digest = Sha256(FlashImage, FlashSize);
  return digest ? std::optional<std::string>(Hex(digest->data(), digest->size())) : std::nullopt;
}

}  // namespace

std::string RunRecordLine(const RunRecord& record) {
  const Json line = {
      {"time", UtcTime(record.time)},
      {"program", record.program},
      {"version", kKavroVersion},
      {"host", HostName()},
      {"command", record.command},
      {"cable", record.cable},
      {"file", OrNull(record.file)},
      {"file_size", OrNull(record.file_size)},
      {"image_sha256", OrNull(record.image_sha256)},
      {"pages_written", record.pages_written},
      {"signature", OrNull(record.signature)},
      {"outcome", record.outcome ? Json(Describe(*record.outcome).name) : Json(nullptr)},
      {"message", record.message},
      {"exit_status", record.exit_status},
      {"phases", PhaseSeconds(record.phase_microseconds)},
  };
  // Paths and messages may hold any byte: what is not UTF-8 becomes U+FFFD
  // rather than costing the line.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

std::optional<Error> AppendRunRecord(const std::string& path, const RunRecord& record,
                                     const std::function<void()>& waiting) {
  return AppendWholeLine(path, RunRecordLine(record), Error::Kind::WriteReport,
                         {InstalledClock(), kReportLockWaitMs, waiting});
}

void NoteUpgradeFile(RunRecord& record, const std::string& path, bool loaded_whole) {
  record.file = path;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  record.file_size = error ? std::nullopt : std::optional<std::uint64_t>(size);
  record.image_sha256 = loaded_whole ? FlashImageSha256() : std::nullopt;
}

FileInUse ReportInUse(const std::string& path) {
  return {FileInUse::Use::Written, path, "the report " + path, "the report to " + path,
          Error::Kind::WriteReport};
}

std::optional<std::string> SignatureReadHex() {
  if (!SignatureRead()) {
    return std::nullopt;
  }
  return Hex(SignatureBytes, 3);
}

std::string UtcTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto milliseconds = floor<std::chrono::milliseconds>(time);
  const auto day = floor<days>(milliseconds);
  const year_month_day date(day);
  const hh_mm_ss clock(milliseconds - day);
  char text[32];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}
