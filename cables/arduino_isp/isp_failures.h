#pragma once

#include <cstdint>
#include <string>

#include "platform/error.h"

// The Arduino cable's failures that come worded, Kind::Cable each: at the
// start, and in use.

// Nothing answered the sync requests while the board came up.
Error NoBoardAnswers(const std::string& port);
// Something answers, but not as the ISP sketch: `sign_on` is what it said.
Error NotTheIspSketch(const std::string& port, const std::string& sign_on);

// The port failed in use: hung up (unplugged), or a write the driver refused.
Error IspPortFailureInUse(const std::string& port, int error_number);
// The board gave no reply in time.
Error IspBoardSilent(const std::string& port);
// The board answered `got` where the sketch answers `expected`.
Error IspBoardOutOfTurn(const std::string& port, std::uint8_t got, std::uint8_t expected);
