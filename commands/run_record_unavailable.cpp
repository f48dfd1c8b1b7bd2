#include <cerrno>

#include "commands/run_record.h"

// The build for a system without the JSON and crypto libraries the report
// needs: --report is refused before any command runs.
bool ReportsAvailable() { return false; }

std::optional<Error> AppendRunRecord(const std::string& path, const RunRecord& /*record*/) {
  return Error{Error::Kind::WriteReport, path, ENOSYS, "this build has no report support"};
}

void NoteUpgradeFile(RunRecord& /*record*/, const std::string& /*path*/, bool /*loaded_whole*/) {}
