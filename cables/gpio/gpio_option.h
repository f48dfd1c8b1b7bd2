#pragma once

#include <optional>
#include <span>
#include <string>

#include "cables/gpio/gpio_backend.h"
#include "platform/error.h"

// --gpio CHIP:RES,MOSI,SCK,MISO, for example gpiochip0:25,10,11,9: CHIP is
// gpiochipN or /dev/gpiochipN, then the four line offsets in that order.
std::optional<Error> ParseGpioOption(const std::string& text, GpioLines& lines);

// "CHIP:N,N,...", the form of --gpio and --spi-reset: the chip and as many
// line offsets (each at most 65535) as `offsets` holds; false where the
// text is not that.
bool ParseChipOffsets(const std::string& text, std::string& chip, std::span<unsigned> offsets);
