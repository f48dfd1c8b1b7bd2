#pragma once

#include "cables/cable_entry.h"
#include "cables/ftdi/ftdi_bus.h"
#include "cables/ftdi/ftdi_settings.h"

// What --ftdi, --ftdi-pins and --ftdi-mode set.
inline FtdiChoice& FtdiSettings(CableOptions& options) { return options.settings.Get<FtdiChoice>(); }
inline const FtdiChoice& FtdiSettings(const CableOptions& options) {
  return options.settings.Get<FtdiChoice>();
}

// An FTDI USB chip: an FT232R in synchronous bit-bang mode, an FT232H or
// FT2232H through its MPSSE, at --sck-hz. The device is the lock: the
// system gives its USB interface to one program at a time.
const CableEntry& FtdiCable();

// The bus the cable opens its device on and lists: this system's, or a
// test's in its place (an empty opener puts the system's back).
void InstallFtdiBusOpener(FtdiBusOpener open);
