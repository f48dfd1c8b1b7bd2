#pragma once

#include <optional>
#include <string>

#include "cables/ftdi/ftdi_chip.h"
#include "cables/ftdi/ftdi_settings.h"
#include "platform/error.h"

// What the FTDI cable makes of its options and of the devices plugged in:
// the device, the mode and the pins. Every refusal is a usage Error on the
// command line, or a Cable Error (with its lead and hint) once the devices
// are known.

// "FT232R", "FT232H", "FT2232H", "FTDI chip".
std::string FtdiChipName(FtdiChipType type);
// "FT232R \"FT232R USB UART\" (serial A50285BI)", as listings and
// sentences name a device.
std::string FtdiDeviceName(const FtdiDeviceInfo& device);

// DEVICE of --ftdi=DEVICE: a serial number, i:VID:PID[:INDEX],
// s:VID:PID:SERIAL (VID and PID in hexadecimal), d:ADDRESS (the device's
// place on the bus), or empty for the only one. What is wrong with it, if
// anything, after "--ftdi ".
std::optional<std::string> FtdiDeviceProblem(const std::string& text);

// The device that `wanted` names among those listed; empty `wanted`: the
// only one. None, several without a choice, or none that matches is a Cable
// Error naming what was found.
std::optional<Error> ChooseFtdiDevice(const std::string& wanted, const FtdiListing& listing,
                                      FtdiDeviceInfo& chosen);

// The --ftdi=DEVICE that picks `device` alone among those listed, by the
// first that does of its serial number, s:VID:PID:SERIAL, i:VID:PID and
// its place on the bus (never by an index: the order of devices on the bus
// may change between two runs); nothing where none does.
std::optional<std::string> FtdiChooser(const FtdiDeviceInfo& device, const FtdiListing& listing);

// --ftdi-pins RES,SCK,MOSI,MISO: four different bits of the first port.
std::optional<Error> ParseFtdiPins(const std::string& text, FtdiPins& pins);

// The common wiring: FT232R ISP cables put /RES on DTR (4), SCK on TXD (0),
// MOSI on RTS (2) and MISO on RXD (1); the MPSSE has its own SK, DO and DI
// (ADBUS0, 1 and 2), with /RES on ADBUS3.
FtdiPins DefaultFtdiPins(FtdiMode mode);

// An MPSSE map that moves SCK, MOSI or MISO off ADBUS0, 1 and 2, as a
// usage problem after "--ftdi-pins "; nothing where the map fits.
std::optional<std::string> MpssePinsProblem(const FtdiPins& pins);

// The mode and pins for the chip: the ones asked for, or the chip's own.
// A mode the chip lacks, a chip the cable does not know, or pins the MPSSE
// cannot use is a Cable Error.
std::optional<Error> ResolveFtdiMode(const FtdiChoice& settings, const FtdiDeviceInfo& device,
                                     FtdiMode& mode, FtdiPins& pins);
