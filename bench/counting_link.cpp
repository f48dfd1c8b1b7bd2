#include "counting_link.h"

#include "quiet_panel.h"

template <typename Call>
void CountingLink::Inside(Call call) {
  const std::uint64_t start = clock_.Microseconds();
  call();
  inside_us += clock_.Microseconds() - start;
}

void CountingLink::SetLines(LineState state) {
  Inside([&] { link_.SetLines(state); });
  CountLines(state);
}

void CountingLink::Send(std::span<const Instruction> batch) {
  Inside([&] { link_.Send(batch); });
  instructions += batch.size();
  CountBatch(batch, false);
}

// Only the instructions replied to count: a link may stop a batch early.
void CountingLink::Exchange(std::span<const Instruction> batch, const ReplyTaker& take) {
  std::size_t replied = 0;
  Inside([&] {
    link_.Exchange(batch, [&](std::size_t index, const Reply& reply) {
      replied = index + 1;
      return take(index, reply);
    });
  });
  instructions += replied;
  CountBatch(batch.first(replied), true);
}

CountedUpgrade CountingLink::Upgrade() {
  InstallLink(this);
  const std::uint64_t start_us = clock_.Microseconds();
  QuietPanel panel;
  CountedUpgrade upgrade{.report = UpgradeDevice(panel)};
  InstallLink(&link_);
  upgrade.run_s = static_cast<double>(clock_.Microseconds() - start_us) / 1e6;
  upgrade.waits_s = upgrade.run_s - static_cast<double>(inside_us) / 1e6;
  return upgrade;
}
