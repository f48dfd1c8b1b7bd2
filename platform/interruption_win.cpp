#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "platform/interruption.h"

// Ctrl+C, Ctrl+Break and the closing of the console (or the end of the
// session) come as console events on a thread of their own. Each is taken
// as SIGINT would be on Linux: a request that the running command sees at
// its next instruction boundary.
namespace {

std::atomic<int> interrupting_signal{0};
std::atomic<int> interruptions{0};

// Windows ends the process as soon as the handler of a closing console
// returns, and anyway after some seconds: the handler holds on while the
// command releases the target and the state is saved, until the program's
// own exit ends this thread.
constexpr DWORD kCleanupMilliseconds = 10'000;

BOOL WINAPI NoteConsoleEvent(DWORD event) {
  interrupting_signal = SIGINT;
  ++interruptions;
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
    ::Sleep(kCleanupMilliseconds);
  }
  return TRUE;
}

}  // namespace

void CatchInterruptions() { SetConsoleCtrlHandler(NoteConsoleEvent, TRUE); }

int InterruptingSignal() { return interrupting_signal; }

bool InterruptRequested() { return interrupting_signal != 0; }

int InterruptionsSoFar() { return interruptions; }

// No signal kills a Windows process: it ends with the status a shell gives
// a program that a signal ended, 130 after Ctrl+C.
void DieOfInterruption(int signal_number) { std::_Exit(128 + signal_number); }

void RequestInterruption(int signal_number) {
  interrupting_signal = signal_number;
  if (signal_number != 0) {
    ++interruptions;
  }
}
