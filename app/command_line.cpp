#include "app/command_line.h"

#include <algorithm>

namespace {

constexpr const char* kHelp = "--help";
constexpr const char* kVersion = "--version";

bool Names(const std::vector<std::string>& args, const char* option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

}  // namespace

ProgramArguments ParseProgramArguments(const std::vector<std::string>& args) {
  const CableArguments parsed = ParseCableArguments(args);
  ProgramArguments program;
  program.help = Names(args, kHelp);
  program.version = Names(args, kVersion);
  program.cable = parsed.options;
  program.error = parsed.error;
  for (const std::string& arg : parsed.rest) {
    if (!program.error && arg != kHelp && arg != kVersion) {
      program.error = Error::Usage("Unknown argument '" + arg + "'");
    }
  }
  return program;
}

std::string UsageText(const std::string& program_name) {
  return "Usage: " + program_name +
         " [cable options]\n"
         "Loads an upgrade file (*.ufw) and programs the KAVRO device through the parallel port.\n"
         "\n" +
         kCableOptionsHelp +
         "  --help                 show this help\n"
         "  --version              show the version\n";
}
