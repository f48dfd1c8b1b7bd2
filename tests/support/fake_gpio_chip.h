#pragma once

#include <array>
#include <cerrno>
#include <map>
#include <memory>
#include <string>

#include "cables/gpio/gpio_chip.h"
#include "device/port_backend.h"

// A GPIO chip of our own for tests: it remembers what was asked of it and,
// when given a port (the simulated chip), drives that port's lines from the
// three outputs and reads MISO from it. It can go away in the middle of a
// run: from a given set or read on, that call and every later one fail with
// ENODEV and reach nothing.
class FakeGpioChip final : public GpioChip {
 public:
  struct Record {
    unsigned line_count = 32;
    std::map<unsigned, std::string> consumers;
    std::optional<Error> request_error;
    std::array<unsigned, 3> outputs{};
    unsigned input = 0;
    unsigned output = 0;  // the line that RequestOutput took alone
    std::array<int, 3> levels{};
    int output_calls = 0;
    int input_calls = 0;
    int failing_set = 0;   // the first SetOutputs call that fails, counted from 1; 0 for none
    int failing_read = 0;  // the same for GetInput
    bool requested = false;
    bool closed = false;
  };

  FakeGpioChip(Record& record, PortBackend* target) : record_(record), target_(target) {}
  ~FakeGpioChip() override { record_.closed = true; }

  unsigned LineCount() override { return record_.line_count; }
  std::string Consumer(unsigned offset) override {
    const auto found = record_.consumers.find(offset);
    return found != record_.consumers.end() ? found->second : std::string();
  }
  std::optional<Error> Request(const std::array<unsigned, 3>& outputs,
                               const std::array<int, 3>& levels, unsigned input) override {
    if (record_.request_error) {
      return Error(*record_.request_error);
    }
    record_.requested = true;
    record_.outputs = outputs;
    record_.input = input;
    Drive(levels);
    return std::nullopt;
  }
  int SetOutputs(const std::array<int, 3>& levels) override {
    if (Gone(++record_.output_calls, record_.failing_set)) {
      return ENODEV;
    }
    Drive(levels);
    return 0;
  }
  std::optional<Error> RequestOutput(unsigned offset, int level) override {
    if (record_.request_error) {
      return Error(*record_.request_error);
    }
    record_.requested = true;
    record_.output = offset;
    Drive({level, 0, 0});
    return std::nullopt;
  }
  int SetOutput(int level) override {
    if (Gone(++record_.output_calls, record_.failing_set)) {
      return ENODEV;
    }
    Drive({level, 0, 0});
    return 0;
  }
  InputReading GetInput() override {
    if (Gone(++record_.input_calls, record_.failing_read)) {
      return {0, ENODEV};
    }
    return {target_ != nullptr && (target_->Read(kStatusRegister) & kMisoBit) != 0 ? 1 : 0, 0};
  }

 private:
  static bool Gone(int call, int failing_call) { return failing_call != 0 && call >= failing_call; }

  void Drive(const std::array<int, 3>& levels) {
    record_.levels = levels;
    if (target_ != nullptr) {
      target_->Write(kDataRegister,
                     static_cast<std::uint8_t>((levels[0] != 0 ? kResetLine : 0) |
                                               (levels[1] != 0 ? kMosiLine : 0) |
                                               (levels[2] != 0 ? kClockLine : 0)));
    }
  }

  Record& record_;
  PortBackend* target_;
};

// An opener that hands out a FakeGpioChip on `record`.
inline GpioChipOpener FakeGpioOpener(FakeGpioChip::Record& record, PortBackend* target = nullptr) {
  return [&record, target](const std::string&) -> Opening<GpioChip> {
    return {std::make_unique<FakeGpioChip>(record, target), std::nullopt};
  };
}

// An opener that fails as a chip that cannot be opened does.
inline GpioChipOpener FailingGpioOpener(const Error& failure) {
  return [failure](const std::string&) -> Opening<GpioChip> { return {nullptr, Error(failure)}; };
}
