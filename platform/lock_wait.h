#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"

// A wait for a lock that another program holds: on `clock`, for `bound_ms`
// at most, trying again every few milliseconds. A signal that arrives
// during the wait ends it; one that came before (the signal that stopped
// the command whose record is being written) does not. `waiting` is told
// once, when the wait begins, so that the user sees why nothing happens.
struct LockWait {
  Clock& clock;
  std::uint32_t bound_ms;
  std::function<void()> waiting = {};
};

// `try_lock` tries once without waiting: 0 when it took the lock,
// EWOULDBLOCK when another holds it, or the errno of a failure. Returns 0
// once the lock is taken, EINTR when a signal ended the wait, EWOULDBLOCK
// when the bound passed, or the errno of a failure.
int WaitForLock(const LockWait& wait, const std::function<int()>& try_lock);

// "another program has held the lock on r.jsonl for 10 seconds" and "the
// wait for the lock on r.jsonl was interrupted": the reasons of the two
// ends of a wait that took no lock.
std::string LockHeldTooLong(const std::string& path, std::uint32_t bound_ms);
std::string LockWaitInterrupted(const std::string& path);
