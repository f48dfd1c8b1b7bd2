#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/error.h"

namespace CLI {
class Validator;
}  // namespace CLI

// A validator whose failure reads "NAME takes ...", with the text after NAME.
CLI::Validator Takes(std::function<std::optional<std::string>(const std::string&)> problem);

// "needs a value" for an empty one.
std::optional<std::string> NeedsValue(const std::string& value);

// A usage Error of the option NAME ("NAME PROBLEM"), if any, as the
// CLI::ValidationError that CLI11 reports.
void ThrowUsageOf(const std::string& name, const std::optional<Error>& error);
