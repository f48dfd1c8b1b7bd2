#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// What RunUnprivileged gives when root could not become another user: the
// test must fail then, not pass for a reason it did not test.
inline constexpr int kCouldNotDropRoot = 99;

// Runs `work` in a child process as a user who is not root, and gives its
// result (0 to 98), so that a refusal that root is spared is tested as
// root too (CI runs as root): root becomes nobody (65534) first; anyone
// else stays who they are. -1 when the child did not end normally.
inline int RunUnprivileged(const std::function<int()>& work) {
  const pid_t child = fork();
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(kCouldNotDropRoot);
    }
    _exit(work());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}
