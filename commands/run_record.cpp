#include "commands/run_record.h"

#include <cstdio>

#include "device/memory_images.h"

FileInUse ReportInUse(const std::string& path) {
  return {FileInUse::Use::Written, path, "the report " + path, "the report to " + path,
          Error::Kind::WriteReport};
}

std::optional<std::string> SignatureReadHex() {
  if (!SignatureRead()) {
    return std::nullopt;
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", SignatureBytes[0], SignatureBytes[1],
                SignatureBytes[2]);
  return hex;
}

std::string UtcTime(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto milliseconds = floor<std::chrono::milliseconds>(time);
  const auto day = floor<days>(milliseconds);
  const year_month_day date(day);
  const hh_mm_ss clock(milliseconds - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()),
                static_cast<int>(clock.subseconds().count()));
  return text;
}
