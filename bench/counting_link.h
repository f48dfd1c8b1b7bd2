#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "commands/upgrade_command.h"
#include "device/link.h"
#include "platform/error.h"
#include "platform/virtual_clock.h"

// An upgrade through a CountingLink: its outcome, the virtual time it
// took, and of that the waits, the time spent outside the cable's link.
struct CountedUpgrade {
  UpgradeReport report;
  double run_s = 0;
  double waits_s = 0;
};

// A cable's link that adds up the virtual time spent inside it and hands
// each line state and each batch (the instructions sent, or those replied
// to) to the cable's cost model, which counts what they need at least.
class CountingLink : public Link {
 public:
  CountingLink(Link& link, VirtualClock& clock) : link_(link), clock_(clock) {}

  void SetLines(LineState state) final;
  void Send(std::span<const Instruction> batch) final;
  void Exchange(std::span<const Instruction> batch, const ReplyTaker& take) final;
  std::optional<Error> TakeFailure() final { return link_.TakeFailure(); }

  // One upgrade with this link installed over the cable's, which it then
  // puts back.
  CountedUpgrade Upgrade();

  std::uint64_t inside_us = 0;
  std::uint64_t instructions = 0;

 protected:
  virtual void CountLines(LineState state) = 0;
  virtual void CountBatch(std::span<const Instruction> batch, bool replies) = 0;

 private:
  template <typename Call>
  void Inside(Call call);

  Link& link_;
  VirtualClock& clock_;
};
