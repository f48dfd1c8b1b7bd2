#include "cli/error_report.h"

#include "command_line/error_line.h"

namespace {

constexpr const char* kProgram = "kavro-cli";

}  // namespace

void ReportError(std::ostream& err, const Error& error) { ReportOurSentence(err, Sentence(error)); }

void ReportOurSentence(std::ostream& err, const std::string& sentence) {
  ReportAsGiven(err, AfterPrefix(sentence));
}

void ReportAsGiven(std::ostream& err, const std::string& text) { err << ErrorLine(kProgram, text); }
