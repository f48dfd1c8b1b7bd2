#include "cables/ftdi/ftdi_plug_in_hint.h"

// FTDI's driver shows each chip it has in the Device Manager, under its
// USB controllers.
std::string FtdiPlugInHint() {
  return "Plug the cable in (the Device Manager shows it as a USB Serial Converter, its hardware "
         "ids VID_0403&PID_6001 for an FT232R, VID_0403&PID_6010 for an FT2232H, "
         "VID_0403&PID_6014 for an FT232H), check its USB lead and that FTDI's D2XX driver is "
         "installed, then run the command again.";
}
