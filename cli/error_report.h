#pragma once

#include <ostream>
#include <string>

#include "platform/error.h"

// Every error kavro-cli says goes to stderr in one form, "kavro-cli: " and
// the sentence, so that a log shows who said it.

// An Error's sentence, which is ours: it reads on in lower case.
void ReportError(std::ostream& err, const Error& error);
// Another sentence of ours.
void ReportOurSentence(std::ostream& err, const std::string& sentence);
// A text that keeps its case: the system's own ("No data to program!"), or
// one that starts with a file's name ("fw.ufw:3: ...").
void ReportAsGiven(std::ostream& err, const std::string& text);
