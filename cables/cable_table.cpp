#include "cables/cable_table.h"

#include <algorithm>

#include "cables/direct_io_cable.h"
#include "cables/ftdi_cable.h"
#include "cables/gpio_cable.h"
#include "cables/inpout_cable.h"
#include "cables/ppdev_cable.h"
#include "cables/simulator_cable.h"
#include "cables/spidev_cable.h"
#include "cables/usbasp/usbasp_cable.h"

const CableTable& Cables() {
  static const CableTable table{
      &PpdevCable(), &DirectIoCable(), &InpOutCable(), &GpioCable(), &SpidevCable(), &FtdiCable(),
      &UsbaspCable(), &SimulatorCable(),
  };
  return table;
}

// The first cable this system has that can be its default.
const CableEntry& DefaultCable() {
  const CableTable& table = Cables();
  const auto found = std::find_if(table.begin(), table.end(), [](const CableEntry* entry) {
    return entry->offered && entry->as_default != nullptr;
  });
  return found != table.end() ? **found : SimulatorCable();
}

std::string ChooseOneCable(const CableTable& table) {
  std::vector<std::string> choosers;
  for (const CableEntry* entry : table) {
    if (entry->chooser != nullptr) {
      choosers.emplace_back(entry->chooser);
    }
  }
  std::string sentence = "Choose one cable: ";
  for (std::size_t i = 0; i < choosers.size(); ++i) {
    if (i > 0) {
      sentence += i + 1 == choosers.size() ? " or " : ", ";
    }
    sentence += choosers[i];
  }
  return sentence;
}

void ListCables(const CableLookout& lookout, std::ostream& out, const CableTable& table) {
  for (const CableEntry* entry : table) {
    if (!entry->offered) {
      continue;
    }
    out << entry->name;
    if (entry->chooser != nullptr) {
      out << " (" << entry->chooser << ")";
    } else if (entry->as_default != nullptr) {
      out << " (the default)";
    }
    out << ":\n";
    entry->list(lookout, out);
  }
}
