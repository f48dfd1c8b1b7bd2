#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/opening.h"

// The few things the GPIO cable asks of a GPIO chip, in front of the
// kernel's GPIO character device so that tests can put a chip of their own
// there. Levels are 0 and 1.
class GpioChip {
 public:
  // The input's level, or the errno of the read that failed (level 0).
  struct InputReading {
    int level = 0;
    int error_number = 0;
  };

  virtual ~GpioChip() = default;

  virtual unsigned LineCount() = 0;
  // Who holds the line; empty when it is free.
  virtual std::string Consumer(unsigned offset) = 0;
  // Takes three lines as outputs, set together, starting at `levels`, and
  // one as an input, all under the consumer name `kavro`. The Error is of
  // the Cable kind.
  virtual std::optional<Error> Request(const std::array<unsigned, 3>& outputs,
                                       const std::array<int, 3>& levels, unsigned input) = 0;
  // Sets the three outputs in one call: 0, or the errno of the failure.
  virtual int SetOutputs(const std::array<int, 3>& levels) = 0;
  virtual InputReading GetInput() = 0;
  // One line alone as an output, under the consumer name `kavro`, for a
  // cable whose other lines are not GPIO lines (the SPI cable's /RES).
  virtual std::optional<Error> RequestOutput(unsigned offset, int level) = 0;
  // Sets that line: 0, or the errno of the failure.
  virtual int SetOutput(int level) = 0;
};

// A chip through libgpiod: `name` is gpiochipN, /dev/gpiochipN, N or the
// chip's label. Where the build has no libgpiod, always an Error.
Opening<GpioChip> OpenGpioChip(const std::string& name);
