#pragma once

#include <optional>
#include <string>

#include "cables/gpio_backend.h"
#include "platform/error.h"

// --gpio CHIP:RES,MOSI,SCK,MISO, for example gpiochip0:25,10,11,9: CHIP is
// gpiochipN or /dev/gpiochipN, then the four line offsets in that order.
std::optional<Error> ParseGpioOption(const std::string& text, GpioLines& lines);
