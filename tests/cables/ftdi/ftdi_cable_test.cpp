// The FTDI cable opened on a bus of our own: every way it cannot be used,
// in its own words, and what -v says of the one it opened.
#include "cables/ftdi/ftdi_cable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "cables/cable.h"
#include "cables/cable_command_line.h"
#include "device/installation.h"
#include "platform/virtual_clock.h"
#include "tests/support/cable_refusal.h"
#include "tests/support/fake_ftdi_chip.h"

namespace {

const FtdiDeviceInfo kRed{FtdiChipType::kFt232R, 0x0403, 0x6001, 0, "FT232R USB UART", "A50285BI"};
const FtdiDeviceInfo kHigh{FtdiChipType::kFt232H, 0x0403, 0x6014, 0, "Single RS232-HS", "FT9Z"};

class FtdiCableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallClock(&clock);
    bus.clock = &clock;
    InstallFtdiBusOpener(FakeFtdiBusOpener(bus));
    options.entry = &FtdiCable();
  }
  void TearDown() override {
    InstallFtdiBusOpener({});
    InstallClock(nullptr);
  }

  VirtualClock clock;
  FakeFtdiBus::Record bus;
  CableOptions options;
};

std::string Because(int error_number) { return std::string(" (") + std::strerror(error_number) + "). "; }

TEST_F(FtdiCableTest, ADeviceThatCannotBeOpenedSaysWhyAndWhatToDo) {
  bus.listing.devices = {kRed};
  const std::string device = "Can't open the FTDI device FT232R \"FT232R USB UART\" (serial A50285BI)";
  const struct {
    int error_number;
    std::string sentence;
  } cases[] = {
      {EACCES, device + Because(EACCES) +
                   "Install the package's udev rule, which gives the user at the computer's seat the FTDI "
                   "devices 0403:6001, 0403:6010 and 0403:6014, or add your user to a group that a rule of "
                   "your own gives them to (such as plugdev), then plug the cable in again."},
      {EBUSY, device + Because(EBUSY) +
                  "Another program holds it (a serial terminal, another programmer): close that program. "
                  "The kernel's ftdi_sio driver is no obstacle: the cable detaches it itself."},
      {ENODEV, device + Because(ENODEV) +
                   "Check that it is still plugged in (lsusb lists it), then run the command again."},
  };
  for (const auto& c : cases) {
    bus.open_errors = {{"A50285BI", Error{Error::Kind::Cable, {}, c.error_number, {}}}};
    EXPECT_EQ(CableRefusal(options), c.sentence);
  }
}

TEST_F(FtdiCableTest, ABusThatCannotBeAskedSaysSo) {
  bus.listing.error = Error{Error::Kind::Cable, {}, ENOSYS, "this build has no FTDI support"};
  EXPECT_EQ(CableRefusal(options), "Can't use the FTDI devices (this build has no FTDI support). Build the program "
                       "with libftdi1 (Debian's libftdi1-dev) installed.");
}

TEST_F(FtdiCableTest, NoneOrSeveralPluggedInAreNamed) {
  EXPECT_TRUE(CableRefusal(options).starts_with("No FTDI device is plugged in. Plug the cable in"));
  bus.listing.devices = {kRed, kHigh};
  EXPECT_TRUE(CableRefusal(options).starts_with(
      "Several FTDI devices are plugged in and --ftdi names none of them (found FT232R \"FT232R USB "
      "UART\" (serial A50285BI) and FT232H \"Single RS232-HS\" (serial FT9Z)). Choose one with"));
  EXPECT_EQ(bus.opened, 0);
}

// A chip that fails while it is set up is let go, in its reset mode.
TEST_F(FtdiCableTest, AChipThatFailsItsSetupIsUnusable) {
  bus.listing.devices = {kHigh};
  bus.chip.failing_transfer = 3;
  EXPECT_EQ(CableRefusal(options), "Can't open the FTDI device FT232H \"Single RS232-HS\" (serial FT9Z)" +
                           Because(ENODEV) +
                           "Check that it is still plugged in (lsusb lists it), then run the command again.");
  EXPECT_TRUE(bus.chip.closed);
}

// A clock below the cable's slowest is refused, never run faster than the
// target's crystal may allow; the slowest itself is taken.
TEST_F(FtdiCableTest, AClockBelowTheSlowestIsRefused) {
  const struct {
    FtdiDeviceInfo device;
    FtdiMode mode;
    std::uint32_t sck_hz;
    std::string refusal;  // empty: opened
  } cases[] = {
      {kRed, FtdiMode::kByChip, 1464,
       "Can't clock SCK at 1464 Hz on the FTDI device FT232R \"FT232R USB UART\" (serial A50285BI) "
       "(its slowest in bit-bang mode is 1465 Hz). Give --sck-hz 1465 or more: a target whose crystal "
       "needs a slower clock cannot be programmed through this cable."},
      {kRed, FtdiMode::kByChip, 1465, ""},
      {kHigh, FtdiMode::kByChip, 1,
       "Can't clock SCK at 1 Hz on the FTDI device FT232H \"Single RS232-HS\" (serial FT9Z) (its "
       "slowest in MPSSE mode is 458 Hz). Give --sck-hz 458 or more: a target whose crystal needs a "
       "slower clock cannot be programmed through this cable."},
      {kHigh, FtdiMode::kByChip, 458, ""},
      {kHigh, FtdiMode::kBitbang, 1000,
       "Can't clock SCK at 1000 Hz on the FTDI device FT232H \"Single RS232-HS\" (serial FT9Z) (its "
       "slowest in bit-bang mode is 5860 Hz). Give --sck-hz 5860 or more: a target whose crystal "
       "needs a slower clock cannot be programmed through this cable."},
      {kHigh, FtdiMode::kBitbang, 5860, ""},
  };
  for (const auto& c : cases) {
    bus.listing.devices = {c.device};
    FtdiSettings(options).mode = c.mode;
    options.sck_hz = c.sck_hz;
    if (c.refusal.empty()) {
      // -v says the slowest in the figure the refusal gives.
      const Opening<Cable> cable = Cable::Open(options);
      ASSERT_FALSE(cable.error) << Sentence(*cable.error);
      EXPECT_TRUE(DescribeCable(options).ends_with("SCK at " + std::to_string(c.sck_hz) + " Hz"))
          << DescribeCable(options);
    } else {
      EXPECT_EQ(CableRefusal(options), c.refusal);
    }
  }
}

TEST_F(FtdiCableTest, VerboseNamesTheDeviceItsModePinsAndRealClock) {
  const struct {
    FtdiDeviceInfo device;
    std::uint32_t sck_hz;
    std::string described;
  } cases[] = {
      {kRed, 250000,
       "the FTDI device FT232R \"FT232R USB UART\" (serial A50285BI) in bit-bang mode: RES on DTR (bit "
       "4), SCK on TXD (bit 0), MOSI on RTS (bit 2), MISO on RXD (bit 1), SCK at 250000 Hz"},
      {kRed, 1500000,
       "the FTDI device FT232R \"FT232R USB UART\" (serial A50285BI) in bit-bang mode: RES on DTR (bit "
       "4), SCK on TXD (bit 0), MOSI on RTS (bit 2), MISO on RXD (bit 1), SCK at most 1500000 Hz, "
       "which the USB (about 1 MB/s of samples) holds near 500000 Hz"},
      {kHigh, 700000,
       "the FTDI device FT232H \"Single RS232-HS\" (serial FT9Z) in MPSSE mode: RES on ADBUS3, SCK on "
       "ADBUS0, MOSI on ADBUS1, MISO on ADBUS2, SCK at 697675 Hz"},
  };
  for (const auto& c : cases) {
    bus.listing.devices = {c.device};
    options.sck_hz = c.sck_hz;
    EXPECT_EQ(DescribeCable(options), "the FTDI device plugged in");
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EXPECT_EQ(DescribeCable(options), c.described);
  }
  FtdiSettings(options).device = "FT9Z";
  EXPECT_EQ(DescribeCable(options), "the FTDI device FT9Z") << "none open";
}

}  // namespace
