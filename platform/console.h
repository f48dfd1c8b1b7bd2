#pragma once

#include <string>
#include <vector>

// What a console program was started with: its arguments after the
// program's name, in UTF-8 whatever the system passes them as.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Whether standard error is a terminal that can show a progress bar drawn
// over itself.
bool ErrorStreamIsTerminal();

// Whether that terminal takes the escape sequences that redraw a line: on
// Linux one whose TERM names a kind that does (not "dumb", and not unset
// or empty, which say nothing of it); a Windows console that
// ErrorStreamIsTerminal() could switch to them does, unless TERM is
// "dumb".
bool ErrorTerminalRedraws();

// Whether standard input, or standard output, is a terminal: one that a
// file cannot be read from without the user typing it, or that raw bytes
// would be written to.
bool InputStreamIsTerminal();
bool OutputStreamIsTerminal();

// Whether the program was started with no standard input at all
// (`<&-`), which no path then opens.
bool InputStreamIsClosed();

// The paths under which the program opens its own standard input and
// compares its standard output with the files it writes; empty where the
// system has none.
std::string StandardInputPath();
std::string StandardOutputPath();

// From here on, standard output takes bytes as they come: no line end is
// changed on the way, as a Windows console program's text mode would.
void MakeStandardOutputBinary();
