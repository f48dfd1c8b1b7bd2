#pragma once

#include <ostream>

#include "commands/command_outcome.h"

// Failures name the outcome by its text rather than its number.
inline void PrintTo(CommandOutcome outcome, std::ostream* os) {
  *os << '"' << Describe(outcome).text << '"';
}
