#pragma once

#include <ostream>

#include "device/io/error.h"

// The help text and the version of kavro-cli.
void PrintUsage(std::ostream& out);
void PrintVersion(std::ostream& out);

// Reports a wrong command line and where to find the right one; returns the
// exit status for it.
int UsageError(std::ostream& err, const Error& error);
