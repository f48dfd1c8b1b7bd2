#pragma once

// SIGINT, SIGTERM and SIGHUP (on Windows: Ctrl+C, Ctrl+Break and closing
// the console, each as SIGINT), turned into a request to stop: the handler
// only notes the signal; the running command sees the request at its next
// instruction boundary, ends as interrupted and releases the target, and
// the program then dies of the signal as the shell expects (128 + n).
// A signal that the program was started with ignored (nohup) stays ignored.
// SIGPIPE is ignored (Windows has none): a write to a pipe whose reader has
// gone fails with EPIPE and is reported once the command has ended and
// released the target, as a full disk is, instead of killing the program
// half-way through the command.
void CatchInterruptions();

// The signal that asked to stop, or 0.
int InterruptingSignal();
bool InterruptRequested();

// How many signals have asked to stop so far: a wait that must go on after
// an earlier one (to record the run it stopped) still ends at the next.
int InterruptionsSoFar();

// Restores the signal's default action and raises it again. Returns only if
// the signal does not end the process. On Windows: exits with 128 + n.
void DieOfInterruption(int signal_number);

// For tests: as if `signal_number` had arrived (0 withdraws the request).
void RequestInterruption(int signal_number);
