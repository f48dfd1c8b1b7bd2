#include "cables/ftdi/ftdi_plug_in_hint.h"

std::string FtdiPlugInHint() {
  return "Plug the cable in (lsusb lists an FT232R as 0403:6001, an FT2232H as 0403:6010, an "
         "FT232H as 0403:6014) and check its USB lead, then run the command again.";
}
