#include "cables/arduino_isp/serial_boards.h"

#include <filesystem>
#include <fstream>

#include "cables/device_nodes.h"

namespace {

std::optional<std::uint16_t> HexFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string text;
  if (!(file >> text) || text.size() != 4) {
    return std::nullopt;
  }
  try {
    std::size_t end = 0;
    const unsigned long value = std::stoul(text, &end, 16);
    return end == text.size() ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(value))
                              : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string Hex4(std::uint16_t value) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
  return text;
}

// The node's USB device: the first folder up from its sysfs device that
// has the ids.
std::string Describe(const CableLookout& lookout, const std::string& node) {
  const std::filesystem::path device =
      std::filesystem::path(lookout.sysfs_folder) / "class/tty" / std::filesystem::path(node).filename() / "device";
  std::error_code unreadable;
  std::filesystem::path folder = std::filesystem::canonical(device, unreadable);
  for (int up = 0; !unreadable && up < 4 && !folder.empty(); ++up, folder = folder.parent_path()) {
    const std::optional<std::uint16_t> vendor = HexFile(folder / "idVendor");
    const std::optional<std::uint16_t> product = HexFile(folder / "idProduct");
    if (vendor && product) {
      const std::string ids = "USB " + Hex4(*vendor) + ":" + Hex4(*product);
      const std::optional<std::string> board = BoardOfUsbIds(*vendor, *product);
      return board ? *board + " (" + ids + ")" : "a serial port (" + ids + "), not a board this tool knows";
    }
  }
  return "a serial port that is not on USB";
}

}  // namespace

void ListSerialBoards(const CableLookout& lookout, std::ostream& out) {
  bool any = false;
  for (const char* prefix : {"ttyACM", "ttyUSB"}) {
    for (const std::string& node : DeviceNodes(lookout.device_folder, prefix)) {
      out << "  " << node << ": " << Describe(lookout, node) << '\n';
      any = true;
    }
  }
  if (!any) {
    out << "  none: no " << lookout.device_folder << "/ttyACM* or " << lookout.device_folder
        << "/ttyUSB* (plug the board in)\n";
  }
}
