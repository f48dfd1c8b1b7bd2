#include "cables/option_checks.h"

#include <CLI/CLI.hpp>

#include "platform/error.h"

CLI::Validator Takes(std::function<std::optional<std::string>(const std::string&)> problem) {
  return CLI::Validator(
      [problem = std::move(problem)](std::string& value) { return problem(value).value_or(""); },
      "");
}

std::optional<std::string> NeedsValue(const std::string& value) {
  if (value.empty()) {
    return std::string("needs a value");
  }
  return std::nullopt;
}

void ThrowUsageOf(const std::string& name, const std::optional<Error>& error) {
  if (error) {
    throw CLI::ValidationError(name, error->reason.substr(name.size() + 1));
  }
}

void RefusePaceFor(const std::string& chooser, const CLI::App& app) {
  if (app.get_option("--pace")->count() > 0) {
    throw CLI::ValidationError("--pace", "has no meaning for " + chooser +
                                             ": the cable clocks whole instructions itself (set its "
                                             "clock with --sck-hz)");
  }
}

void RefuseSckHzFor(const std::string& cable, const CLI::App& app) {
  if (app.get_option("--sck-hz")->count() > 0) {
    throw CLI::ValidationError("--sck-hz", "has no meaning for " + cable +
                                               ": its SCK comes from the program's port accesses, one "
                                               "by one (slow them down with --pace)");
  }
}
