#pragma once

#include <cstdint>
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

// --pace for a cable that clocks whole instructions itself (CHOOSER), which
// makes no port accesses to wait after: refused rather than ignored.
void RefusePaceFor(const std::string& chooser, std::uint32_t pace_microseconds);

// A usage Error of the option NAME ("NAME PROBLEM"), if any, as the
// CLI::ValidationError that CLI11 reports.
void ThrowUsageOf(const std::string& name, const std::optional<Error>& error);
