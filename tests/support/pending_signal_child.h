#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <vector>

// Starts `program` with `signal_number` already pending and blocked, as if
// it had arrived the moment the program began: the program must take it as
// soon as it handles it, with no test waiting for the right moment. The
// child's stdout and stderr go to /dev/null.
inline pid_t StartWithPendingSignal(int signal_number, const char* program,
                                    std::vector<const char*> arguments) {
  const pid_t child = fork();
  if (child != 0) {
    return child;
  }
  sigset_t pending;
  sigemptyset(&pending);
  sigaddset(&pending, signal_number);
  sigprocmask(SIG_BLOCK, &pending, nullptr);
  raise(signal_number);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  arguments.insert(arguments.begin(), program);
  arguments.push_back(nullptr);
  execv(program, const_cast<char* const*>(arguments.data()));
  _exit(127);
}
