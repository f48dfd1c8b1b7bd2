#pragma once

#include <cstdint>

// Every complete four-byte frame the chip heard lands in exactly one of these.
struct InstructionCounts {
  std::uint64_t programming_enables = 0;  // accepted ones only
  std::uint64_t chip_erases = 0;
  std::uint64_t page_loads = 0;
  std::uint64_t page_writes = 0;
  std::uint64_t flash_reads = 0;
  std::uint64_t eeprom_reads = 0;
  std::uint64_t eeprom_writes = 0;
  std::uint64_t signature_reads = 0;
  std::uint64_t lock_writes = 0;
  std::uint64_t lock_reads = 0;
  std::uint64_t ignored = 0;  // unknown, refused, or sent before the chip was enabled
};

struct SimulatorCounters {
  std::uint64_t port_writes = 0;
  std::uint64_t status_reads = 0;
  InstructionCounts instructions;
  std::uint64_t pages_written = 0;  // page writes that reached the flash
  std::uint64_t timing_violations = 0;
  // Those of them where /RES was released: the self-timed write was cut off.
  std::uint64_t releases_while_busy = 0;
};
