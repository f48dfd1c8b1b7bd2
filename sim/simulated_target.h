#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "device/port_backend.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/virtual_clock.h"
#include "sim/busy_operation.h"
#include "sim/chip_memories.h"
#include "sim/sim_counters.h"

// An ATmega103 at the far end of the programming cable, as the parallel
// port sees it (port_wiring.h): data bit 4 is /RES, bit 5 MOSI, bit 6 SCK;
// status bit 6 is MISO. The other data bits have no wire; the other status
// bits read as a constant. Its memories, instructions and busy times are
// its own, from the chip's description, so that a wrong fact on the
// programmer's side shows against it.
//
// - While /RES is released the chip runs and ignores SCK and MOSI.
// - Held in reset, it starts listening at the first rising SCK edge after
//   /RES and SCK have both been low for 20 ms; edges before that are lost.
//   It samples MOSI on rising edges, most significant bit first, counts
//   four-byte frames from its first edge, and changes MISO after falling
//   edges, so MISO shows a byte's first bit before that byte's first edge.
// - Until a Programming Enable (AC 53 xx xx) arrives on a frame boundary,
//   MISO stays low, except for the 0x53 sent back during the third byte of
//   the enable it accepts. Once enabled, the chip echoes the byte it
//   received before wherever it has no data to give.
// - After Chip Erase it accepts nothing until /RES has been released and a
//   new Programming Enable has been accepted.
// - Chip Erase, page writes, EEPROM writes and lock-bit writes keep the chip
//   busy for the BusyTimes. An instruction that starts, or a release of /RES
//   that comes, before that time is over spoils the operation (it does not
//   happen at all) and counts a timing violation; the instruction itself is
//   carried out.
// - With LB1 programmed, flash and EEPROM no longer change. With LB2 as
//   well, every flash and EEPROM read returns kLockedReadValue, a value no
//   blank check accepts. Only Chip Erase clears programmed lock bits.
// - Other instructions are ignored and counted.
// - Writes to other addresses than the data register are ignored; reads of
//   other addresses than the status register return 0xFF.
//
// The chip starts released and erased, unless a state file is loaded.
class SimulatedTarget final : public PortBackend {
 public:
  static constexpr std::uint8_t kLockedReadValue = 0x00;
  // How long /RES and SCK must both be low before the chip listens.
  static constexpr std::uint32_t kSettleMicroseconds = 20'000;
  static constexpr std::array<std::uint8_t, 3> kAtmega103Signature{0x1E, 0x97, 0x01};
  static constexpr std::array<std::uint8_t, 3> kAtmega603Signature{0x1E, 0x96, 0x01};

  // Only reads `clock`; the programs pass the steady clock.
  explicit SimulatedTarget(Clock& clock);
  // Each port access moves `clock` on by `microseconds_per_access`, about
  // what an access to a real port costs, so that the virtual time of a run
  // is the time the hardware would take.
  SimulatedTarget(VirtualClock& clock, std::uint32_t microseconds_per_access = 1);

  void Write(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t Read(std::uint16_t address) override;

  // The memories as the chip holds them now (an operation whose busy time
  // is over counts as done). Writing through the spans sets the chip up.
  std::span<std::uint8_t> Flash();
  std::span<std::uint8_t> Eeprom();
  // 1111 1 LB2 LB1 1, a 0 meaning programmed; 0xFF when none is.
  std::uint8_t LockBits();
  void SetLockBits(std::uint8_t lock_byte);
  // Whether the memories may differ from what was loaded: a self-timed
  // write completed, or they were reached through Flash(), Eeprom() or
  // SetLockBits().
  bool Changed() const { return changed_; }

  // The state file: see sim/state_file.h. An operation still under way when
  // saving is left out.
  std::optional<Error> LoadStateFile(const std::string& path);
  std::optional<Error> SaveStateFile(const std::string& path) const;

  void SetSignature(const std::array<std::uint8_t, 3>& signature) { signature_ = signature; }
  void SetBusyTimes(const BusyTimes& times) { busy_times_ = times; }

  // Faults on request.
  // The status bits other than MISO; 0 unless set.
  void SetOtherStatusBits(std::uint8_t bits);
  // The chip keeps working but its MISO line reads `level` whatever it drives.
  void StickMiso(bool level);
  // No chip on the cable any more: MISO reads `level`, nothing changes.
  void Unplug(bool miso_level);
  // The same, once `instructions` more four-byte frames have been heard.
  void UnplugAfterInstructions(std::uint64_t instructions, bool miso_level);

  const SimulatorCounters& Counters() const { return counters_; }

 private:
  enum class Mode { kWaitingForEnable, kEnabled, kErasedAwaitingReset };

  std::uint64_t Now() const { return clock_.Microseconds(); }
  void PassAccessTime();
  void OnResetHeld();
  void OnResetReleased();
  void OnRisingEdge();
  void OnFallingEdge();
  void OnByte(std::uint8_t received);
  std::uint8_t Answer() const;
  void FinishFrame();
  void Execute();
  void StartBusy(BusyOperation::Kind kind, std::uint32_t milliseconds);
  void InterruptBusy();
  void CompleteBusy();
  void Settle();
  void ForceMiso(bool level);

  Clock& clock_;
  VirtualClock* const virtual_clock_;
  const std::uint32_t microseconds_per_access_;

  // Lines and MISO.
  std::uint8_t lines_;
  std::uint8_t miso_ = 0;  // as the chip drives it: 0 or the status bit
  std::uint8_t miso_pass_mask_;
  std::uint8_t status_constant_bits_ = 0;
  std::uint8_t other_status_bits_ = 0;

  // Serial interface.
  Mode mode_ = Mode::kWaitingForEnable;
  bool listening_ = false;
  bool plugged_in_ = true;
  std::uint64_t both_low_since_ = 0;
  std::uint8_t shift_in_ = 0;
  std::uint8_t shift_out_ = 0;
  std::uint8_t bits_ = 0;
  std::uint8_t frame_position_ = 0;
  std::array<std::uint8_t, 4> frame_{};
  std::uint64_t frames_heard_ = 0;
  std::uint64_t unplug_after_frames_;
  bool unplug_miso_level_ = false;

  // Chip.
  std::array<std::uint8_t, 3> signature_ = kAtmega103Signature;
  std::array<std::uint8_t, kChipPageBytes> page_buffer_;
  BusyTimes busy_times_;
  BusyOperation busy_;
  ChipMemories memories_;
  bool changed_ = false;
  SimulatorCounters counters_;
};
