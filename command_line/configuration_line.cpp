#include "command_line/configuration_line.h"

namespace {

constexpr std::string_view kSpace = " \t\r\v\f";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string_view BeforeComment(std::string_view text) { return Trimmed(text.substr(0, text.find('#'))); }

}  // namespace

ConfigurationLine ParseConfigurationLine(std::string_view line) {
  line = Trimmed(line);
  ConfigurationLine parsed;
  if (line.empty() || line.front() == '#' || line.front() == ';') {
    return parsed;
  }
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    parsed.name = BeforeComment(line);
    return parsed;
  }
  parsed.name = Trimmed(line.substr(0, equals));
  const std::string_view value = Trimmed(line.substr(equals + 1));
  if (value.empty() || (value.front() != '"' && value.front() != '\'')) {
    parsed.value = BeforeComment(value);
    return parsed;
  }
  parsed.quoted = true;
  const std::size_t closing = value.find(value.front(), 1);
  if (closing == std::string_view::npos) {
    parsed.problem = std::string("has a ") + value.front() + " that opens its value and never closes";
    parsed.value = value;
    return parsed;
  }
  parsed.value = value.substr(1, closing - 1);
  if (!BeforeComment(value.substr(closing + 1)).empty()) {
    parsed.problem = "has more after its value's closing quote: quote the whole value";
  }
  return parsed;
}
