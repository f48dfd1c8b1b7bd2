#pragma once

#include <string>

#include "commands/command_outcome.h"

// What the program says outside its windows (the help, the version, a
// usage error, a failure at the end), never lost though a window program
// has no console of its own: on its standard output (a message) or error
// (an error) where it was given one that takes the text, a file or a pipe;
// else on the console of the program that started it; else in a box, the
// error box for an error.
void SayOnConsoleOrInBox(BoxKind kind, const std::string& text);
