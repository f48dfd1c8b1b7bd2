#pragma once

// Puts the null device at each of standard input, output and error that
// the program was started without (`2>&-`): no file the program opens then
// takes that number, which would send progress into a report or a state
// file. Reading it (standard input) or writing it (the others) fails with
// EBADF, as on the closed descriptor, so the failure is still reported.
void HoldClosedStandardStreams();
