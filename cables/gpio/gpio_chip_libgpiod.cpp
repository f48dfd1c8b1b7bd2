#include <gpiod.h>

#include <cerrno>

#include "cables/gpio/gpio_chip.h"

namespace {

constexpr const char* kConsumer = "kavro";

class LibgpiodChip final : public GpioChip {
 public:
  LibgpiodChip(gpiod_chip* chip, std::string name) : chip_(chip), name_(std::move(name)) {
    gpiod_line_bulk_init(&outputs_);
  }
  LibgpiodChip(const LibgpiodChip&) = delete;
  LibgpiodChip& operator=(const LibgpiodChip&) = delete;
  // Closing the chip gives back every line taken through it.
  ~LibgpiodChip() override { gpiod_chip_close(chip_); }

  unsigned LineCount() override { return gpiod_chip_num_lines(chip_); }

  std::string Consumer(unsigned offset) override {
    gpiod_line* line = gpiod_chip_get_line(chip_, offset);
    if (line == nullptr || !gpiod_line_is_used(line)) {
      return {};
    }
    const char* consumer = gpiod_line_consumer(line);
    return consumer != nullptr ? consumer : "the kernel";
  }

  std::optional<Error> Request(const std::array<unsigned, 3>& outputs,
                               const std::array<int, 3>& levels, unsigned input) override {
    for (const unsigned offset : outputs) {
      gpiod_line* line = gpiod_chip_get_line(chip_, offset);
      if (line == nullptr) {
        return Failure(errno);
      }
      gpiod_line_bulk_add(&outputs_, line);
    }
    if (gpiod_line_request_bulk_output(&outputs_, kConsumer, levels.data()) != 0) {
      return Failure(errno);
    }
    input_ = gpiod_chip_get_line(chip_, input);
    if (input_ == nullptr || gpiod_line_request_input(input_, kConsumer) != 0) {
      return Failure(errno);
    }
    return std::nullopt;
  }

  int SetOutputs(const std::array<int, 3>& levels) override {
    return gpiod_line_set_value_bulk(&outputs_, levels.data()) == 0 ? 0 : errno;
  }

  std::optional<Error> RequestOutput(unsigned offset, int level) override {
    output_ = gpiod_chip_get_line(chip_, offset);
    if (output_ == nullptr || gpiod_line_request_output(output_, kConsumer, level) != 0) {
      return Failure(errno);
    }
    return std::nullopt;
  }

  int SetOutput(int level) override { return gpiod_line_set_value(output_, level) == 0 ? 0 : errno; }

  InputReading GetInput() override {
    const int level = gpiod_line_get_value(input_);
    if (level < 0) {
      return {0, errno};
    }
    return {level == 1 ? 1 : 0, 0};
  }

 private:
  Error Failure(int error_number) const {
    return {Error::Kind::Cable, name_, error_number, {}};
  }

  gpiod_chip* chip_;
  std::string name_;
  gpiod_line_bulk outputs_;
  gpiod_line* input_ = nullptr;
  gpiod_line* output_ = nullptr;
};

}  // namespace

Opening<GpioChip> OpenGpioChip(const std::string& name) {
  gpiod_chip* chip = gpiod_chip_open_lookup(name.c_str());
  if (chip == nullptr) {
    return {nullptr, Error{Error::Kind::Cable, name, errno, {}}};
  }
  return {std::make_unique<LibgpiodChip>(chip, name), std::nullopt};
}
