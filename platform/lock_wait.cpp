#include "platform/lock_wait.h"

#include <cerrno>

#include "platform/interruption.h"

namespace {

// Short enough that a lock let go is taken at once, long enough that
// trying costs nothing.
constexpr std::uint32_t kTryEveryMs = 10;

std::string Duration(std::uint32_t ms) {
  if (ms % 1000 != 0) {
    return std::to_string(ms) + " ms";
  }
  return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

}  // namespace

int WaitForLock(const LockWait& wait, const std::function<int()>& try_lock) {
  const int interruptions_before = InterruptionsSoFar();
  const std::uint32_t start = wait.clock.Milliseconds();
  bool told = false;
  for (;;) {
    const int result = try_lock();
    if (result != EWOULDBLOCK) {
      return result;
    }
    if (InterruptionsSoFar() != interruptions_before) {
      return EINTR;
    }
    // Unsigned: a clock that wraps during the wait counts the time all the
    // same.
    if (wait.clock.Milliseconds() - start >= wait.bound_ms) {
      return EWOULDBLOCK;
    }
    if (!told && wait.waiting) {
      wait.waiting();
    }
    told = true;
    wait.clock.Sleep(kTryEveryMs);
  }
}

std::string LockHeldTooLong(const std::string& path, std::uint32_t bound_ms) {
  return "another program has held the lock on " + path + " for " + Duration(bound_ms);
}

std::string LockWaitInterrupted(const std::string& path) {
  return "the wait for the lock on " + path + " was interrupted";
}
