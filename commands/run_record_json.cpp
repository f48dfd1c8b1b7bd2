#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "commands/image_digest.h"
#include "commands/phase_times.h"
#include "commands/run_record.h"
#include "kavro_version.h"
#include "platform/appending_file.h"
#include "platform/host_name.h"

namespace {

constexpr double kMicrosecondsPerSecond = 1e6;

// Keys in the order the README lists them, not sorted.
using Json = nlohmann::ordered_json;

template <typename T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json PhaseSeconds(const std::map<Panel::Phase, std::uint64_t>& microseconds) {
  Json phases = Json::object();
  for (const auto& [phase, elapsed] : microseconds) {
    phases[PhaseKey(phase)] = static_cast<double>(elapsed) / kMicrosecondsPerSecond;
  }
  return phases;
}

}  // namespace

bool ReportsAvailable() { return true; }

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

std::optional<Error> AppendRunRecord(const std::string& path, const RunRecord& record) {
  return AppendWholeLine(path, RunRecordLine(record), Error::Kind::WriteReport);
}

void NoteUpgradeFile(RunRecord& record, const std::string& path, bool loaded_whole) {
  record.file = path;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  record.file_size = error ? std::nullopt : std::optional<std::uint64_t>(size);
  record.image_sha256 = loaded_whole ? FlashImageSha256() : std::nullopt;
}
