#pragma once

#include <string>

// How a program of ours says an error on stderr: "PROGRAM: " and the
// sentence, on a line of its own.
std::string ErrorLine(const std::string& program, const std::string& sentence);

// One of our sentences as it reads after such a prefix: its first word in
// lower case ("Can't open" becomes "can't open"), unless that word is an
// acronym or a name ("GPIO", "FTDI"), which keeps its capitals.
std::string AfterPrefix(std::string sentence);
