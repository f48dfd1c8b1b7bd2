#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "cables/cable.h"

// The window program's last use of its cable, on every way out (Exit, the
// window closed, SIGINT, SIGTERM, SIGHUP): the simulated chip's state
// saved and the trace closed, each failure said on `err` after
// `program_name`, then the cable given back (the target released, an FTDI
// chip back in its reset bit mode and closed), so that nothing is left
// for a death by signal to skip.
void GiveBackCable(std::unique_ptr<Cable>& cable, const std::string& program_name, std::ostream& err);
