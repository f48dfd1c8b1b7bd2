#pragma once

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cables/arduino_isp/serial_port.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "tests/support/fake_isp_sketch.h"

// The virtual clock, with the board working while the host sleeps: each
// sleep or wait first lets `service` carry the board up to its end (the
// service leaves the clock there at least).
class BoardServicingClock final : public Clock {
 public:
  BoardServicingClock(VirtualClock& clock, std::function<void(std::uint64_t until_us)> service)
      : clock_(clock), service_(std::move(service)) {}
  std::uint32_t Milliseconds() override { return clock_.Milliseconds(); }
  std::uint64_t Microseconds() override { return clock_.Microseconds(); }
  void WaitMicroseconds(std::uint32_t microseconds) override { Until(clock_.Microseconds() + microseconds); }
  void Sleep(std::uint32_t milliseconds) override {
    slept_ms += milliseconds;
    Until(clock_.Microseconds() + std::uint64_t{milliseconds} * 1000);
  }
  std::uint64_t slept_ms = 0;

 private:
  void Until(std::uint64_t until_us) {
    service_(until_us);
    if (clock_.Microseconds() < until_us) {
      clock_.Advance(until_us - clock_.Microseconds());
    }
  }

  VirtualClock& clock_;
  std::function<void(std::uint64_t)> service_;
};

// What a fake serial port saw, and its faults.
struct FakeSerialRecord {
  int opens = 0;
  bool closed = false;
  std::uint32_t baud = 0;
  // The port hangs up once the sketch has carried out this many commands
  // since the reset; 0: never.
  int hang_up_after_commands = 0;
  int open_error = 0;  // the errno of every opening; 0: it opens
};

// A serial port of our own, in process, to the fake sketch: what is
// written is heard at once, what the sketch replied reads once it has
// arrived.
class FakeSerialPort final : public SerialPort {
 public:
  FakeSerialPort(FakeIspSketch& sketch, VirtualClock& clock, FakeSerialRecord& record)
      : sketch_(sketch), clock_(clock), record_(record) {}
  FakeSerialPort(const FakeSerialPort&) = delete;
  FakeSerialPort& operator=(const FakeSerialPort&) = delete;
  ~FakeSerialPort() override { record_.closed = true; }

  int Write(std::span<const std::uint8_t> bytes) override {
    if (HungUp()) {
      return EIO;
    }
    sketch_.Hear(bytes, clock_.Microseconds());
    return 0;
  }

  int Read(std::span<std::uint8_t> destination, std::size_t& count) override {
    count = 0;
    sketch_.RunUntil(clock_.Microseconds());
    const std::vector<std::uint8_t> arrived = sketch_.TakeArrived(clock_.Microseconds());
    waiting_.insert(waiting_.end(), arrived.begin(), arrived.end());
    if (waiting_.empty() && HungUp()) {
      return EIO;
    }
    count = std::min(destination.size(), waiting_.size());
    std::copy_n(waiting_.begin(), count, destination.begin());
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(count));
    return 0;
  }

 private:
  bool HungUp() const {
    return record_.hang_up_after_commands != 0 && sketch_.commands >= record_.hang_up_after_commands;
  }

  FakeIspSketch& sketch_;
  VirtualClock& clock_;
  FakeSerialRecord& record_;
  std::vector<std::uint8_t> waiting_;
};

// Opens FakeSerialPorts to `sketch`; each opening resets the board.
inline SerialPortOpener FakeSerialOpener(FakeIspSketch& sketch, VirtualClock& clock, FakeSerialRecord& record) {
  return [&sketch, &clock, &record](const std::string& name, std::uint32_t baud, bool) -> Opening<SerialPort> {
    if (record.open_error != 0) {
      return {nullptr, Error{Error::Kind::Cable, name, record.open_error, {}}};
    }
    ++record.opens;
    record.baud = baud;
    record.closed = false;
    sketch.Reset();
    return {std::make_unique<FakeSerialPort>(sketch, clock, record), std::nullopt};
  };
}
