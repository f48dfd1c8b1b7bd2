#include "platform/interruption.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t interrupting_signal = 0;
volatile std::sig_atomic_t interruptions = 0;

extern "C" void NoteInterruption(int signal_number) {
  interrupting_signal = signal_number;
  interruptions = interruptions + 1;
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void CatchInterruptions() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal_number : kSignals) {
    // A signal the parent ignores stays ignored, as `nohup` and a shell's
    // background jobs expect.
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      continue;
    }
    sigaddset(&signals, signal_number);
    // No SA_RESTART: a blocked read or sleep returns, so the request is
    // seen at once.
    struct sigaction action {};
    action.sa_handler = NoteInterruption;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // A parent may have left them blocked; one that arrived meanwhile is
  // taken now, before any work starts.
  sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

int InterruptingSignal() { return interrupting_signal; }

bool InterruptRequested() { return interrupting_signal != 0; }

int InterruptionsSoFar() { return interruptions; }

void DieOfInterruption(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void RequestInterruption(int signal_number) {
  interrupting_signal = signal_number;
  if (signal_number != 0) {
    interruptions = interruptions + 1;
  }
}
