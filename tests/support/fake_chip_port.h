#pragma once

// A simulated ATmega103 behind a stand-in for a real port's driver (the
// InpOut DLL on Windows, the kernel's ppdev on Linux), so that a program's
// real cable runs end to end without hardware. Its clock is the steady
// clock: the waits are real, and the chip counts every one that was too
// short.
//
// An environment variable, a comma-separated list, sets it up:
//   base=HEX     the port's data register (default 378), where the driver
//                has addresses; other addresses reach nothing
//   absent       no chip on the cable
//   closed       the driver is not running
//   busy-page=MS the chip takes that long for a page write
//   mark=PATH    written once the chip is busy being programmed, so that a
//                test knows when to interrupt
//   state=PATH   the chip's memories, loaded at the start and saved at the end
//   report=PATH  written at the end: "timing_violations=N pages_written=N
//                stray_accesses=N"

#include <cstdint>
#include <string>

#include "device/port_wiring.h"
#include "platform/replacing_file.h"
#include "platform/steady_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/stand_in_settings.h"

struct FakePortSettings {
  std::uint16_t base = kDataRegister;
  bool absent = false;
  bool closed = false;
  std::uint32_t busy_page_ms = 0;
  std::string state_path;
  std::string report_path;
  std::string mark_path;
};

inline FakePortSettings ReadFakePortSettings(const char* variable) {
  FakePortSettings settings;
  for (const std::string& item : StandInSettings(variable)) {
    if (item == "absent") {
      settings.absent = true;
    } else if (item == "closed") {
      settings.closed = true;
    } else if (item.starts_with("base=")) {
      settings.base = static_cast<std::uint16_t>(std::stoul(item.substr(5), nullptr, 16));
    } else if (item.starts_with("busy-page=")) {
      settings.busy_page_ms = static_cast<std::uint32_t>(std::stoul(item.substr(10)));
    } else if (item.starts_with("state=")) {
      settings.state_path = item.substr(6);
    } else if (item.starts_with("report=")) {
      settings.report_path = item.substr(7);
    } else if (item.starts_with("mark=")) {
      settings.mark_path = item.substr(5);
    }
  }
  return settings;
}

class FakeChipPort {
 public:
  explicit FakeChipPort(const char* variable) : settings_(ReadFakePortSettings(variable)) {
    if (!settings_.state_path.empty()) {
      chip_.LoadStateFile(settings_.state_path);
    }
    if (settings_.absent) {
      chip_.Unplug(true);
    }
    if (settings_.busy_page_ms != 0) {
      BusyTimes times;
      times.flash_ms = settings_.busy_page_ms;
      chip_.SetBusyTimes(times);
    }
  }
  FakeChipPort(const FakeChipPort&) = delete;
  FakeChipPort& operator=(const FakeChipPort&) = delete;

  ~FakeChipPort() {
    if (!settings_.state_path.empty()) {
      chip_.SaveStateFile(settings_.state_path);
    }
    if (!settings_.report_path.empty()) {
      const SimulatorCounters& counters = chip_.Counters();
      WriteText(settings_.report_path,
                "timing_violations=" + std::to_string(counters.timing_violations) +
                    " pages_written=" + std::to_string(counters.pages_written) +
                    " stray_accesses=" + std::to_string(stray_accesses_) + "\n");
    }
  }

  const FakePortSettings& Settings() const { return settings_; }

  // A write of the register at `address` (the base is the data register).
  void Write(std::uint16_t address, std::uint8_t value) {
    if (address != settings_.base) {
      ++stray_accesses_;
      return;
    }
    chip_.Write(kDataRegister, value);
    if (++writes_ == kMarkAtWrite && !settings_.mark_path.empty()) {
      WriteText(settings_.mark_path, "busy\n");
    }
  }

  // A read of the register at `address` (the status register is base + 1).
  std::uint8_t Read(std::uint16_t address) {
    if (address != settings_.base + 1) {
      ++stray_accesses_;
      return 0xFF;
    }
    return chip_.Read(kStatusRegister);
  }

 private:
  // Well into the first page's load, after the erase.
  static constexpr std::uint64_t kMarkAtWrite = 10'000;

  static void WriteText(const std::string& path, const std::string& text) {
    WriteReplacingFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                       Error::Kind::WriteOutput);
  }

  FakePortSettings settings_;
  SteadyClock clock_;
  SimulatedTarget chip_{clock_};
  std::uint64_t stray_accesses_ = 0;
  std::uint64_t writes_ = 0;
};
