#pragma once

#include <optional>
#include <string>
#include <string_view>

// One line of the configuration file taken apart: `name = value`, `name`
// alone, or nothing (a blank line, a `#` or `;` comment line). Outside
// quotes `#` begins a comment; a value in double or single quotes is what
// stands between them, `#` included.
struct ConfigurationLine {
  std::string name;                  // empty: nothing to read
  std::optional<std::string> value;  // what follows '='; nullopt: no '='
  bool quoted = false;               // the value stood in quotes
  std::string problem = {};          // why the value cannot be read, after the option's name; empty: it can
};

ConfigurationLine ParseConfigurationLine(std::string_view line);
