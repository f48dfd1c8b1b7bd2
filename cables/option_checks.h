#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace CLI {
class App;
class Validator;
}  // namespace CLI

// A validator whose failure reads "NAME takes ...", with the text after NAME.
CLI::Validator Takes(std::function<std::optional<std::string>(const std::string&)> problem);

// The whole of `text` as a number of at most `max`: nullopt where it is
// empty, holds anything else or is larger.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text, Number max) {
  Number value{};
  const auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result != std::errc() || end != text.data() + text.size() || value > max) {
    return std::nullopt;
  }
  return value;
}

// "needs a value" for an empty one.
std::optional<std::string> NeedsValue(const std::string& value);

// --pace for a cable that clocks whole instructions itself (CHOOSER), which
// makes no port accesses to wait after: refused rather than ignored,
// whatever its value, wherever `app` took it from.
void RefusePaceFor(const std::string& chooser, const CLI::App& app);
// --sck-hz for a cable whose SCK the program's port accesses make one by
// one (CABLE): refused rather than ignored, as --pace above.
void RefuseSckHzFor(const std::string& cable, const CLI::App& app);

// A usage Error of the option NAME ("NAME PROBLEM"), if any, as the
// CLI::ValidationError that CLI11 reports.
void ThrowUsageOf(const std::string& name, const std::optional<Error>& error);
