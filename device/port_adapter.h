#pragma once

#include <cstdint>

#include "device/installation.h"

// The parallel port as the target's serial programming interface, on the
// installed port backend and clock. The lines are those of port_wiring.h.
// EnterProgramming and ReleaseTarget set the lines through the installed
// link (link.h), which for the port cables writes the line bytes here.

void PortOut(std::uint16_t port, std::uint8_t value);
std::uint8_t PortIn(std::uint16_t port);

// Returns once the clock has moved by more than `ms` milliseconds, also
// when an interruption was requested meanwhile: a wait covers a chip that
// is busy, which /RES must not cut short. It sleeps for all but the last
// millisecond and spins only for that.
void DelayMs(std::uint32_t ms);

// Holds the target in reset with SCK low, ready for Programming Enable.
void EnterProgramming();

// One full-duplex byte exchange, most significant bit first.
std::uint8_t SpiTransfer(std::uint8_t out);

// Lets the target run, every other line low.
void ReleaseTarget();
