// kavro-cli cables on stand-ins: a folder of fake device nodes and GPIO
// chips of our own.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cables/cable_table.h"
#include "cables/ftdi/ftdi_cable.h"
#include "cables/gpio/gpio_cable.h"
#include "tests/support/fake_ftdi_chip.h"
#include "tests/support/fake_gpio_chip.h"
#include "tests/support/fake_libusb.h"
#include "tests/support/temp_folder.h"

namespace {

class CablesListingTest : public ::testing::Test {
 protected:
  CablesListingTest() {
    lookout.device_folder = folder.Path().string();
    lookout.sysfs_folder = (folder / "sys").string();
    InstallGpioChipOpener([this](const std::string& path) -> Opening<GpioChip> {
      const auto count = line_counts.find(path);
      if (count == line_counts.end()) {
        return {nullptr, Error{Error::Kind::Cable, path, EACCES, {}}};
      }
      chip.line_count = count->second;
      return {std::make_unique<FakeGpioChip>(chip, nullptr), std::nullopt};
    });
    InstallFtdiBusOpener(FakeFtdiBusOpener(ftdi));
  }
  CablesListingTest(const CablesListingTest&) = delete;
  CablesListingTest& operator=(const CablesListingTest&) = delete;
  ~CablesListingTest() override {
    InstallGpioChipOpener({});
    InstallFtdiBusOpener({});
  }

  std::string Node(const std::string& name) {
    std::ofstream(folder / name) << "";
    return (folder / name).string();
  }

  // A serial node on a USB device with these ids, as sysfs shows it: the
  // tty's device is the USB interface, whose parent has the ids.
  std::string UsbSerialNode(const std::string& name, const char* vendor, const char* product) {
    const std::filesystem::path usb = folder / "sys/devices/usb1" / name;
    std::filesystem::create_directories(usb / "1-1:1.0");
    std::ofstream(usb / "idVendor") << vendor << "\n";
    std::ofstream(usb / "idProduct") << product << "\n";
    const std::filesystem::path tty = folder / "sys/class/tty" / name;
    std::filesystem::create_directories(tty);
    std::filesystem::create_directory_symlink(usb / "1-1:1.0", tty / "device");
    return Node(name);
  }

  std::string List() {
    std::ostringstream out;
    ListCables(lookout, out);
    return out.str();
  }

  TempFolder folder;
  CableLookout lookout;
  FakeGpioChip::Record chip;
  std::map<std::string, unsigned> line_counts;
  FakeFtdiBus::Record ftdi;
  FakeLibusb::Record usb{{}};
  FakeLibusb libusb{usb};
};

TEST_F(CablesListingTest, NamesWhatEachCableFindsAndWhyAPortCannotBeOpened) {
  const std::string parport = Node("parport0");
  const std::string chip0 = Node("gpiochip0");
  const std::string chip1 = Node("gpiochip1");
  Node("ttyS0");
  const std::string uno = UsbSerialNode("ttyACM0", "2341", "0043");
  const std::string clone = UsbSerialNode("ttyUSB0", "1a86", "7523");
  const std::string other = UsbSerialNode("ttyUSB1", "067b", "2303");
  const std::string internal = Node("ttyUSB2");
  line_counts[chip0] = 54;
  ftdi.listing.devices = {{FtdiChipType::kFt232R, 0x0403, 0x6001, 0, "FT232R USB UART", "A50285BI"},
                          {FtdiChipType::kFt232H, 0x0403, 0x6014, 0, "Single RS232-HS", ""}};
  FakeLibusb::Device shut = FakeLibusb::UsbaspAt(3, 2);
  shut.open_error = kLibusbErrorAccess;
  FakeLibusb::Device not_usbasp = FakeLibusb::UsbaspAt(3, 4);
  not_usbasp.product_name = "another V-USB device";
  usb.devices = {FakeLibusb::UsbaspAt(1, 5, "0042"), FakeLibusb::UsbaspAt(2, 7, "", 0x0102), shut, not_usbasp};
  EXPECT_EQ(List(),
            "Parallel ports through the kernel's driver (--port):\n"
            "  " + parport + ": cannot be opened: Can't open the parallel port " + parport +
                " (it is not a parallel port that can drive single lines). USB printer adapters "
                "cannot do that; connect the cable to a real parallel port.\n"
            "Parallel-port registers by direct I/O (--direct-io):\n"
            "  the registers at --port-address, not probed: reaching them needs root\n"
            "GPIO chips (--gpio):\n"
            "  " + chip0 + ": 54 lines\n"
            "  " + chip1 + ": cannot be opened: Can't use the GPIO lines of " + chip1 +
                " (Permission denied). Add your user to the gpio group (usermod -aG gpio USER, "
                "then log in again) or give /dev/gpiochip* to your user with a udev rule.\n"
            "SPI buses through the kernel's spidev (--spidev):\n"
            "  none: no " + folder.Path().string() +
                "/spidev* (on a Raspberry Pi, dtparam=spi=on in the boot configuration)\n"
            "FTDI USB cables (--ftdi):\n"
            "  FT232R \"FT232R USB UART\" (serial A50285BI): --ftdi=A50285BI\n"
            "  FT232H \"Single RS232-HS\" (no serial number): --ftdi=i:0403:6014\n"
            "USBasp USB programmers (--usbasp):\n"
            "  1:5 (serial 0042), firmware 1.04: --usbasp=0042\n"
            "  2:7, firmware 1.02: --usbasp=2:7\n"
            "  3:2: cannot be opened: Can't open the USBasp 3:2 (libusb_open answered "
            "LIBUSB_ERROR_ACCESS). Install the package's udev rule, which gives the user at the "
            "computer's seat the USBasp (16c0:05dc), or add your user to a group that a rule of "
            "your own gives it to (such as plugdev), then plug it in again.\n"
            "Arduino boards running the ISP sketch (--arduino-isp):\n"
            "  " + uno + ": an Arduino Uno (USB 2341:0043)\n"
            "  " + clone + ": a CH340 serial chip, as on many Uno and Nano clones (USB 1a86:7523)\n"
            "  " + other + ": a serial port (USB 067b:2303), not a board this tool knows\n"
            "  " + internal + ": a serial port that is not on USB\n"
            "The simulated ATmega103 (--simulate):\n"
            "  always there, nothing to connect\n");
}

// Each FTDI device with the one choice that picks it alone, never a serial
// number or an index that another device shares, and what stands in the
// way of opening it.
TEST_F(CablesListingTest, SaysHowToPickEachFtdiDeviceAloneAndWhatStopsIt) {
  FtdiDeviceInfo red{FtdiChipType::kFt232R, 0x0403, 0x6001, 0, "FT232R USB UART", "A50285BI", "001/004"};
  FtdiDeviceInfo clone = red;
  clone.index = 1;
  clone.bus_address = "001/009";
  clone.obstacle = Error{Error::Kind::Cable, {}, EACCES, {}};
  FtdiDeviceInfo blue{FtdiChipType::kFt232R, 0x0403, 0x6015, 0, "FT231X USB UART", "A50285BI", "002/003"};
  blue.obstacle = Error{Error::Kind::Cable, {}, EBUSY, {}};
  FtdiDeviceInfo unplaced = red;
  unplaced.index = 2;
  unplaced.bus_address.clear();
  ftdi.listing.devices = {red, clone, blue, unplaced};
  const std::string listing = List();
  EXPECT_NE(listing.find(
                "FTDI USB cables (--ftdi):\n"
                "  FT232R \"FT232R USB UART\" (serial A50285BI): --ftdi=d:001/004\n"
                "  FT232R \"FT232R USB UART\" (serial A50285BI): --ftdi=d:001/009\n"
                "    you may not open it. Install the package's udev rule, which gives the user at "
                "the computer's seat the FTDI devices 0403:6001, 0403:6010 and 0403:6014, or add your "
                "user to a group that a rule of your own gives them to (such as plugdev), then plug "
                "the cable in again.\n"
                "  FT232R \"FT231X USB UART\" (serial A50285BI): --ftdi=s:0403:6015:A50285BI\n"
                "    busy. Another program holds it (a serial terminal, another programmer): close "
                "that program. The kernel's ftdi_sio driver is no obstacle: the cable detaches it "
                "itself.\n"
                "  FT232R \"FT232R USB UART\" (serial A50285BI): no choice picks it alone (another "
                "has its serial number): unplug the others to use it\n"),
            std::string::npos)
      << listing;
}

TEST_F(CablesListingTest, AMachineWithNothingConnectedSaysSo) {
  const std::string dev = folder.Path().string();
  const std::string listing = List();
  EXPECT_NE(listing.find("  none: no " + dev + "/parport* (modprobe parport_pc ppdev)\n"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find("  none: no " + dev + "/gpiochip*\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("FTDI USB cables (--ftdi):\n  none plugged in\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("USBasp USB programmers (--usbasp):\n  none plugged in\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  always there, nothing to connect\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  none: no " + dev + "/ttyACM* or " + dev + "/ttyUSB* (plug the board in)\n"),
            std::string::npos)
      << listing;
}

}  // namespace
