#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cables/cable_entry.h"

namespace CLI {
class App;
}  // namespace CLI

// The cables, in the order the help, the listing and "Choose one cable"
// name them. A new cable is a row here.
using CableTable = std::vector<const CableEntry*>;
const CableTable& Cables();

// "Choose one cable: --port, --direct-io, --gpio or --simulate"
std::string ChooseOneCable(const CableTable& table);

// "parallel ports through the kernel's driver, ... and the simulated
// ATmega103": the names of the cables this system offers.
std::string CableNames(const CableTable& table = Cables());

// `kavro-cli cables`: under each cable's name and chooser, what it finds.
void ListCables(const CableLookout& lookout, std::ostream& out, const CableTable& table = Cables());
