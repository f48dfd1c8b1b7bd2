#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class SimulatedTarget;

// How long the simulated chip stays busy after each self-timed operation,
// in milliseconds, where the user gave a time of its own.
struct SimulatedBusyTimes {
  std::optional<std::uint32_t> page_ms;
  std::optional<std::uint32_t> erase_ms;
  std::optional<std::uint32_t> lock_ms;

  bool operator==(const SimulatedBusyTimes&) const = default;
};

// How the simulated chip misbehaves, as asked for on the command line; a
// fresh SimulatorFaults is a chip that works.
struct SimulatorFaults {
  bool absent = false;                                // no chip on the cable at all
  std::optional<std::array<std::uint8_t, 3>> signature;  // the chip answers with this one
  std::optional<std::uint64_t> unplug_after;          // the cable drops after that many instructions
  std::optional<bool> stuck_miso;                     // MISO reads this level whatever the chip drives
  SimulatedBusyTimes busy;                            // a chip slower or faster than published

  bool operator==(const SimulatorFaults&) const = default;
};


// The faults a user can give the simulated chip, from their command-line
// texts. Each parser adds to what is there and returns the problem with the
// text, a clause that follows the option's name ("takes 0 or 1, not '2'").

// absent | signature=XXXXXX | unplug-after=N | stuck-miso=0|1
std::optional<std::string> ParseSimulatorFault(const std::string& text, SimulatorFaults& faults);

// page=MS,erase=MS,lock=MS, any of them in any order; the others keep the
// chip's own times.
std::optional<std::string> ParseBusyTimes(const std::string& text, SimulatorFaults& faults);

// Sets the chip up to misbehave as asked, before the first access.
void ApplySimulatorFaults(const SimulatorFaults& faults, SimulatedTarget& target);

// "absent, signature 1E 96 01, ...", or empty for a chip that works.
std::string DescribeSimulatorFaults(const SimulatorFaults& faults);
