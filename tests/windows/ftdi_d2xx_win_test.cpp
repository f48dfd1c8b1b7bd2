// The FTDI bus on Windows, through ftd2xx.dll, on our stand-in DLL
// (fake_ftd2xx_dll.cpp), loaded from its folder beside this program as the
// program loads the real one: the listing as the cable shows it, opening
// by serial number, the chip's two modes, and each failure with the errno
// that the cable's hints go by.
#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "cables/ftdi/ftdi_bus.h"
#include "cables/ftdi/ftdi_choice.h"

namespace {

std::wstring FakeDllFolder() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
  return path.substr(0, path.find_last_of(L'\\')) + L"\\fake_ftd2xx";
}

// Each test sets the stand-in up anew: the binding loads the DLL for each
// listing and opening, and it reads its settings when loaded.
class D2xxBusTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SetDllDirectoryW(FakeDllFolder().c_str())); }
  void TearDown() override {
    SetDllDirectoryW(nullptr);
    Plug("");
  }

  static void Plug(const std::string& settings) { _putenv_s("KAVRO_FAKE_FTD2XX", settings.c_str()); }

  // The device of the listing with `serial`.
  static FtdiDeviceInfo Device(FtdiBus& bus, const std::string& serial) {
    for (const FtdiDeviceInfo& device : bus.List().devices) {
      if (device.serial == serial) {
        return device;
      }
    }
    ADD_FAILURE() << serial << " is not listed";
    return {};
  }

  std::unique_ptr<FtdiBus> bus_ = OpenFtdiBus();
};

TEST_F(D2xxBusTest, ListsEachChipOnceWithItsTypeAndSerial) {
  Plug("device=232R:A1:FT232R USB UART,device=2232H:FT9:Dual RS232-HS,"
       "device=232H:FTX:C232HM-DDHSL-0,device=232R:A2:FT232R USB UART");
  const FtdiListing listing = bus_->List();
  ASSERT_FALSE(listing.error) << Sentence(*listing.error);
  // Each at the driver's location id of its first port.
  const std::vector<FtdiDeviceInfo> expected = {
      {FtdiChipType::kFt232R, 0x0403, 0x6001, 0, "FT232R USB UART", "A1", "11"},
      {FtdiChipType::kFt2232H, 0x0403, 0x6010, 0, "Dual RS232-HS", "FT9", "12"},
      {FtdiChipType::kFt232H, 0x0403, 0x6014, 0, "C232HM-DDHSL-0", "FTX", "14"},
      {FtdiChipType::kFt232R, 0x0403, 0x6001, 1, "FT232R USB UART", "A2", "15"},
  };
  EXPECT_EQ(listing.devices, expected);
  for (const FtdiDeviceInfo& device : listing.devices) {
    EXPECT_FALSE(device.obstacle) << device.serial;
  }
}

// A device another program has open is listed as busy, with the remedy in
// a Windows user's words; copies that share a serial number are opened by
// their place on the bus, each the one chosen.
TEST_F(D2xxBusTest, ListsADeviceOpenElsewhereAsBusyAndOpensTwinsByTheirPlace) {
  Plug("device=232R:A1:FT232R USB UART,device=232R:A1:FT232R USB UART,device=232H:FTX:C232HM,held=FTX");
  const FtdiListing listing = bus_->List();
  ASSERT_EQ(listing.devices.size(), 3U);
  const std::optional<Error>& busy = listing.devices[2].obstacle;
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->error_number, EBUSY);
  EXPECT_EQ(busy->hint,
            "Another program holds it (a serial terminal on its COM port, another programmer): close "
            "that program, then run the command again.");
  const Opening<FtdiChip> opened = bus_->Open(listing.devices[1]);
  ASSERT_FALSE(opened.error) << Sentence(*opened.error);
  const FtdiListing now = bus_->List();
  ASSERT_EQ(now.devices.size(), 3U);
  EXPECT_FALSE(now.devices[0].obstacle) << "the twin left alone";
  EXPECT_TRUE(now.devices[1].obstacle) << "the one chosen is open";
}

TEST_F(D2xxBusTest, ListsNothingWhereNothingIsPluggedIn) {
  Plug("none");
  const FtdiListing listing = bus_->List();
  EXPECT_FALSE(listing.error);
  EXPECT_TRUE(listing.devices.empty());
}

// Sync bit-bang samples the pins before it drives each byte: the driven
// outputs come back one byte late.
TEST_F(D2xxBusTest, OpensBySerialAndBitBangsThePins) {
  Plug("device=232R:A1:FT232R USB UART,device=232R:A2:FT232R USB UART");
  const Opening<FtdiChip> opened = bus_->Open(Device(*bus_, "A2"));
  ASSERT_FALSE(opened.error) << Sentence(*opened.error);
  FtdiChip& chip = *opened.opened;
  constexpr std::uint8_t kOutputs = 0x15;
  ASSERT_FALSE(chip.SetBitMode(kOutputs, FtdiBitMode::kSyncBitbang));
  ASSERT_FALSE(chip.SetBaudRate(15625));
  ASSERT_FALSE(chip.SetLatencyTimer(1));
  ASSERT_FALSE(chip.Purge());
  const std::vector<std::uint8_t> levels = {0x00, 0x15, 0x04, 0x11};
  ASSERT_FALSE(chip.Write(levels));
  std::vector<std::uint8_t> samples(levels.size());
  ASSERT_FALSE(chip.Read(samples));
  for (std::size_t index = 1; index < levels.size(); ++index) {
    EXPECT_EQ(samples[index] & kOutputs, levels[index - 1]) << index;
  }
}

// A read in flight on its own thread takes the samples of a write larger
// than the driver holds, which could not end without it.
TEST_F(D2xxBusTest, AReadInFlightDrainsTheChipWhileItPlaysAWrite) {
  const Opening<FtdiChip> opened = bus_->Open(Device(*bus_, "A50285BI"));
  ASSERT_FALSE(opened.error) << Sentence(*opened.error);
  FtdiChip& chip = *opened.opened;
  ASSERT_FALSE(chip.SetBitMode(0x15, FtdiBitMode::kSyncBitbang));
  ASSERT_FALSE(chip.SetBaudRate(31250));
  std::vector<std::uint8_t> levels(10000);
  for (std::size_t index = 0; index < levels.size(); ++index) {
    levels[index] = static_cast<std::uint8_t>(index % 3 == 0 ? 0x15 : 0x04);
  }
  std::vector<std::uint8_t> samples(levels.size());
  ASSERT_FALSE(chip.SubmitRead(samples));
  ASSERT_FALSE(chip.SubmitWrite(levels));
  EXPECT_FALSE(chip.FinishRead());
  EXPECT_FALSE(chip.FinishWrite());
  for (std::size_t index = 1; index < levels.size(); ++index) {
    ASSERT_EQ(samples[index] & 0x15, levels[index - 1]) << index;
  }
}

// The chip of two ports is opened by its first, as the driver names it.
TEST_F(D2xxBusTest, OpensTheFirstPortOfAChipWithTwoAndRunsTheMpsse) {
  Plug("device=2232H:FT9:Dual RS232-HS");
  const Opening<FtdiChip> opened = bus_->Open(Device(*bus_, "FT9"));
  ASSERT_FALSE(opened.error) << Sentence(*opened.error);
  FtdiChip& chip = *opened.opened;
  ASSERT_FALSE(chip.SetBitMode(0, FtdiBitMode::kMpsse));
  // An opcode the MPSSE does not know comes back after 0xFA.
  const std::uint8_t unknown[] = {0xAB};
  ASSERT_FALSE(chip.Write(unknown));
  std::uint8_t answer[2] = {};
  ASSERT_FALSE(chip.Read(answer));
  EXPECT_EQ(answer[0], 0xFA);
  EXPECT_EQ(answer[1], 0xAB);
}

// Each in the words of a Windows user's remedies, which the cable keeps.
TEST_F(D2xxBusTest, FailuresToOpenSayTheCauseAndTheRemedy) {
  const FtdiDeviceInfo listed{FtdiChipType::kFt232R, 0x0403, 0x6001, 0, "FT232R USB UART", "A1"};
  const FtdiDeviceInfo gone{FtdiChipType::kFt232R, 0x0403, 0x6001, 0, "FT232R USB UART", "GONE"};
  // The driver tells nothing of a device open elsewhere but its type.
  const FtdiDeviceInfo held{FtdiChipType::kFt232R, 0x0403, 0x6001, 0, "", ""};
  const struct {
    const char* settings;
    FtdiDeviceInfo device;
    int error_number;
    const char* sentence;
  } cases[] = {
      {"device=232R:A1:FT232R USB UART,held=A1", held, EBUSY,
       "Can't open the FTDI device FT232R (no serial number) (ftd2xx.dll lists it as open in "
       "another program). Another program holds it (a serial terminal on its COM port, another "
       "programmer): close that program, then run the command again."},
      {"device=232R:A1:FT232R USB UART,refuse=A1", listed, EBUSY,
       "Can't open the FTDI device FT232R \"FT232R USB UART\" (serial A1) (FT_OpenEx answered "
       "FT_DEVICE_NOT_OPENED). Another program holds it (a serial terminal on its COM port, "
       "another programmer): close that program, then run the command again."},
      {"device=232R:A1:FT232R USB UART", gone, ENODEV,
       "Can't open the FTDI device FT232R \"FT232R USB UART\" (serial GONE) (ftd2xx.dll no "
       "longer lists it). Check that it is still plugged in (the Device Manager shows it as a USB "
       "Serial Converter), then run the command again."},
  };
  for (const auto& c : cases) {
    Plug(c.settings);
    const FtdiDeviceInfo device = c.device.serial == "A1" ? Device(*bus_, "A1") : c.device;
    const Opening<FtdiChip> opened = bus_->Open(device);
    ASSERT_TRUE(opened.error) << c.settings;
    EXPECT_EQ(opened.error->kind, Error::Kind::Cable);
    EXPECT_EQ(opened.error->object, FtdiDeviceName(c.device));
    EXPECT_EQ(opened.error->error_number, c.error_number) << c.settings;
    EXPECT_EQ(Sentence(*opened.error), c.sentence);
  }
}

// Unplugged in the middle of a write: that write and every call after it
// fail as a device that went away.
TEST_F(D2xxBusTest, AnUnpluggedChipFailsAsGone) {
  Plug("unplug-at=2");
  const Opening<FtdiChip> opened = bus_->Open(Device(*bus_, "A50285BI"));
  ASSERT_FALSE(opened.error) << Sentence(*opened.error);
  FtdiChip& chip = *opened.opened;
  ASSERT_FALSE(chip.SetBitMode(0x15, FtdiBitMode::kSyncBitbang));
  const std::vector<std::uint8_t> levels(8, 0x10);
  const std::optional<Error> write = chip.Write(levels);
  ASSERT_TRUE(write);
  EXPECT_EQ(write->error_number, ENODEV);
  EXPECT_EQ(write->reason, "FT_Write answered FT_IO_ERROR");
  EXPECT_EQ(write->hint,
            "Check that it is still plugged in (the Device Manager shows it as a USB Serial "
            "Converter), then run the command again.");
  std::vector<std::uint8_t> samples(3);
  const std::optional<Error> read = chip.Read(samples);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->reason, "FT_Read answered FT_IO_ERROR");
}

TEST_F(D2xxBusTest, AReadThatTheChipDoesNotFillFails) {
  Plug("no-wait");
  const Opening<FtdiChip> opened = bus_->Open(Device(*bus_, "A50285BI"));
  ASSERT_FALSE(opened.error) << Sentence(*opened.error);
  FtdiChip& chip = *opened.opened;
  ASSERT_FALSE(chip.SetBitMode(0x15, FtdiBitMode::kSyncBitbang));
  const std::uint8_t level[] = {0x10};
  ASSERT_FALSE(chip.Write(level));
  std::uint8_t samples[4] = {};
  const std::optional<Error> read = chip.Read(samples);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->error_number, EIO);
  EXPECT_EQ(read->reason, "the chip sent 1 of 4 bytes in 5 s");
}

TEST_F(D2xxBusTest, AMissingDllIsNamedWithWhereItWasLookedFor) {
  SetDllDirectoryW(nullptr);
  const FtdiListing listing = bus_->List();
  ASSERT_TRUE(listing.error);
  EXPECT_EQ(listing.error->kind, Error::Kind::Cable);
  EXPECT_EQ(listing.error->object, "ftd2xx.dll");
  EXPECT_EQ(Sentence(*listing.error),
            "Can't load FTDI's driver DLL ftd2xx.dll (it is neither beside the program nor in a "
            "folder on the PATH). Install FTDI's D2XX driver (its CDM package, from FTDI's web "
            "site), which puts the 64-bit ftd2xx.dll in Windows' system folder, or put that DLL "
            "beside the program, then try again.");
  const Opening<FtdiChip> opened = bus_->Open({});
  ASSERT_TRUE(opened.error);
  EXPECT_EQ(opened.error->object, "ftd2xx.dll");
}

}  // namespace
