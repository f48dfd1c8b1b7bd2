#pragma once

#include <cstdint>

#include "device/io/clock.h"
#include "device/io/port_backend.h"

// The parallel port as the target's serial programming interface.
// Data register lines: bit 4 /RES, bit 5 MOSI, bit 6 SCK. Status bit 6 is MISO.

void PortOut(std::uint16_t port, std::uint8_t value);
std::uint8_t PortIn(std::uint16_t port);

// Busy wait until the clock has moved by more than `ms` milliseconds.
void DelayMs(std::uint32_t ms);

// Holds the target in reset with SCK low, ready for Programming Enable.
void EnterProgramming();

// One full-duplex byte exchange, most significant bit first.
std::uint8_t SpiTransfer(std::uint8_t out);

// Lets the target run, every other line low.
void ReleaseTarget();

// The seams. Passing nullptr restores the default: a port with nothing on
// it (writes vanish, status reads 0x00) and the host's steady clock. The
// installed objects must outlive their installation.
void InstallPortBackend(PortBackend* backend);
void InstallClock(Clock* clock);
Clock& InstalledClock();
