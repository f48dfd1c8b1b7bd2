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

void RefusePaceFor(const std::string& chooser, std::uint32_t pace_microseconds) {
  if (pace_microseconds > 0) {
    throw CLI::ValidationError("--pace", "has no meaning for " + chooser +
                                             ": the cable clocks whole instructions itself (set its "
                                             "clock with --sck-hz)");
  }
}
