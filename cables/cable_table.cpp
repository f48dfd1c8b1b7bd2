#include "cables/cable_table.h"

#include <algorithm>
#include <cctype>

#include "cables/arduino_isp/arduino_isp_cable.h"
#include "cables/ftdi/ftdi_cable.h"
#include "cables/gpio/gpio_cable.h"
#include "cables/parallel/direct_io_cable.h"
#include "cables/parallel/inpout_cable.h"
#include "cables/parallel/ppdev_cable.h"
#include "cables/simulator/simulator_cable.h"
#include "cables/spidev/spidev_cable.h"
#include "cables/usbasp/usbasp_cable.h"

const CableTable& Cables() {
  static const CableTable table{
      &PpdevCable(), &DirectIoCable(), &InpOutCable(), &GpioCable(), &SpidevCable(), &FtdiCable(),
      &UsbaspCable(), &ArduinoIspCable(), &SimulatorCable(),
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

namespace {

// "a, b or c"
std::string Enumeration(const std::vector<std::string>& items, const std::string& last_joint) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      text += i + 1 == items.size() ? " " + last_joint + " " : ", ";
    }
    text += items[i];
  }
  return text;
}

// "Parallel ports through the kernel's driver" as the listing heads it.
std::string AsHeading(std::string name) {
  if (!name.empty()) {
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  }
  return name;
}

}  // namespace

std::string ChooseOneCable(const CableTable& table) {
  std::vector<std::string> choosers;
  for (const CableEntry* entry : table) {
    if (entry->chooser != nullptr) {
      choosers.emplace_back(entry->chooser);
    }
  }
  return "Choose one cable: " + Enumeration(choosers, "or");
}

std::string CableNames(const CableTable& table) {
  std::vector<std::string> names;
  for (const CableEntry* entry : table) {
    if (entry->offered) {
      names.emplace_back(entry->name);
    }
  }
  return Enumeration(names, "and");
}

void ListCables(const CableLookout& lookout, std::ostream& out, const CableTable& table) {
  for (const CableEntry* entry : table) {
    if (!entry->offered) {
      continue;
    }
    out << AsHeading(entry->name);
    if (entry->chooser != nullptr) {
      out << " (" << entry->chooser << ")";
    } else if (entry->as_default != nullptr) {
      out << " (the default)";
    }
    out << ":\n";
    entry->list(lookout, out);
  }
}
