// The USBasp cable opened through libusb's calls of our own: the choice of
// the device, every way it cannot be used in its own words, the clock it
// sets, and what -v says of the one it opened.
#include "cables/usbasp/usbasp_cable.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <numeric>

#include "cables/cable.h"
#include "cables/cable_command_line.h"
#include "cables/usbasp/usbasp_link.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"
#include "command_line/command_line_parsing.h"
#include "device/installation.h"
#include "platform/virtual_clock.h"
#include "sim/simulated_target.h"
#include "tests/support/cable_refusal.h"
#include "tests/support/fake_libusb.h"

namespace {

class UsbaspCableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallClock(&clock);
    usb.target = &target;
    usb.clock = &clock;
    options.entry = &UsbaspCable();
  }
  void TearDown() override { InstallClock(nullptr); }

  FakeUsbasp::Record& firmware() { return usb.devices.front().firmware; }

  VirtualClock clock;
  SimulatedTarget target{clock, 0};
  FakeLibusb::Record usb;
  FakeLibusb libusb{usb};
  CableOptions options;
};

TEST_F(UsbaspCableTest, ChoosesTheOnlyOneOrTheOneNamedBySerialOrBusAndAddress) {
  usb.devices = {FakeLibusb::UsbaspAt(1, 5, "AAA"), FakeLibusb::UsbaspAt(2, 9, "BBB"), FakeLibusb::UsbaspAt(2, 3)};
  const std::vector<UsbaspInfo> listed = [] {
    Opening<UsbaspBus> bus = UsbaspBus::Open();
    return bus.opened->List().devices;
  }();
  ASSERT_EQ(listed.size(), 3U);
  const struct {
    std::string wanted;
    std::uint8_t bus;  // 0: refused
    std::uint8_t address;
    std::string refusal;
  } cases[] = {
      {"BBB", 2, 9, ""},
      {"2:3", 2, 3, ""},
      {"002:003", 2, 3, ""},
      {"", 0, 0,
       "Several USBasps are plugged in and --usbasp names none of them (found 1:5 (serial AAA), 2:9 (serial BBB) "
       "and 2:3). Choose one with --usbasp=SERIAL or --usbasp=BUS:ADDRESS, as kavro-cli cables lists them."},
      {"CCC", 0, 0,
       "No USBasp plugged in is --usbasp=CCC (found 1:5 (serial AAA), 2:9 (serial BBB) and 2:3). Choose one with "
       "--usbasp=SERIAL or --usbasp=BUS:ADDRESS, as kavro-cli cables lists them."},
  };
  for (const auto& c : cases) {
    UsbaspInfo chosen;
    const std::optional<Error> error = ChooseUsbasp(c.wanted, {listed, std::nullopt}, chosen);
    if (c.bus == 0) {
      ASSERT_TRUE(error) << c.wanted;
      EXPECT_EQ(Sentence(*error), c.refusal);
    } else {
      ASSERT_FALSE(error) << c.wanted << ": " << Sentence(*error);
      EXPECT_EQ(chosen.bus, c.bus) << c.wanted;
      EXPECT_EQ(chosen.address, c.address) << c.wanted;
    }
  }
}

TEST_F(UsbaspCableTest, ADeviceThatCannotBeHadSaysWhyAndWhatToDo) {
  const struct {
    const char* name;
    std::function<void(FakeLibusb::Record&)> set_up;
    std::string sentence;
  } cases[] = {
      {"none plugged in", [](FakeLibusb::Record& r) { r.devices.clear(); },
       "No USBasp is plugged in. Plug it in (lsusb lists it as 16c0:05dc), then run the command again."},
      {"another device on 16c0:05dc", [](FakeLibusb::Record& r) { r.devices.front().product_name = "LEDs"; },
       "No USBasp is plugged in. Plug it in (lsusb lists it as 16c0:05dc), then run the command again."},
      {"no permission", [](FakeLibusb::Record& r) { r.devices.front().open_error = kLibusbErrorAccess; },
       "Can't open the USBasp 1:5 (libusb_open answered LIBUSB_ERROR_ACCESS). Install the package's udev rule, "
       "which gives the user at the computer's seat the USBasp (16c0:05dc), or add your user to a group that a "
       "rule of your own gives it to (such as plugdev), then plug it in again."},
      {"held by another program", [](FakeLibusb::Record& r) { r.devices.front().claim_error = kLibusbErrorBusy; },
       "Can't open the USBasp 1:5 (libusb_claim_interface answered LIBUSB_ERROR_BUSY). Another program holds it "
       "(another programmer): close that program."},
      {"no libusb", [](FakeLibusb::Record& r) { r.init_error = kLibusbErrorNoMem; },
       "Can't use the USBasps (libusb_init answered LIBUSB_ERROR_NO_MEM). Unplug the USBasp, plug it in again, "
       "then run the command again."},
      {"garbage for its capabilities", [](FakeLibusb::Record& r) { r.devices.front().firmware.capabilities_answer = 2; },
       "The USBasp 1:5 answers as no USBasp firmware does (GETCAPABILITIES gave 2 bytes, not 4 or none). It is "
       "not a USBasp, or its firmware is damaged: program it with a published USBasp firmware, or use another "
       "cable."},
  };
  for (const auto& c : cases) {
    usb = FakeLibusb::Record{};
    c.set_up(usb);
    EXPECT_EQ(CableRefusal(options), c.sentence) << c.name;
    EXPECT_EQ(usb.handles, 0) << c.name;
    EXPECT_EQ(usb.contexts, 0) << c.name;
  }
}

// The fastest of the firmware's settings at or below --sck-hz; firmware
// that sets no clock only where its own is no faster than asked.
TEST_F(UsbaspCableTest, SetsTheFastestClockAtOrBelowTheOneAsked) {
  const struct {
    std::uint16_t release;
    std::uint32_t sck_hz;
    std::uint8_t setting;  // 0: refused
    std::string said;      // the refusal, or what -v says
  } cases[] = {
      {0x0104, 250000, 9, "the USBasp 1:5, firmware 1.04, SCK at 187500 Hz (8000 Hz with its slow-clock jumper set), "
                          "pages loaded by its block write"},
      {0x0104, 1500000, 12, "SCK at 1500000 Hz"},
      {0x0103, 93749, 7, "SCK at 32000 Hz"},
      {0x0104, 500, 1, "SCK at 500 Hz"},
      {0x0104, 499, 0,
       "Can't clock SCK at 499 Hz on the USBasp 1:5 (its slowest is 500 Hz). Give --sck-hz 500 or more."},
      {0x0102, 375000, 0xFF, "firmware 1.02 (no clock setting), SCK at its fixed 375000 Hz"},
      {0x0102, 250000, 0,
       "Can't clock SCK at 250000 Hz on the USBasp 1:5 (its firmware 1.02 sets no clock: it runs at 375000 Hz, "
       "8000 Hz with its slow-clock jumper set). Program the USBasp with its 2011 firmware (1.04), which sets its "
       "clock, or give --sck-hz 375000 where the target's crystal runs at 1.5 MHz or more."},
  };
  for (const auto& c : cases) {
    usb = FakeLibusb::Record{};
    usb.target = &target;
    usb.clock = &clock;
    firmware() = FakeUsbasp::OfRelease(c.release);
    firmware().sck_setting = 0xFF;
    options.sck_hz = c.sck_hz;
    if (c.setting == 0) {
      EXPECT_EQ(CableRefusal(options), c.said) << c.sck_hz;
      continue;
    }
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EXPECT_EQ(firmware().sck_setting, c.setting) << c.sck_hz;
    EXPECT_NE(DescribeCable(options).find(c.said), std::string::npos) << DescribeCable(options);
    EXPECT_FALSE(firmware().connected) << "opening leaves the target running";
  }
}

TEST_F(UsbaspCableTest, AnAnswerNoFirmwareGivesIsAFailureNeverTheChipsWord) {
  const struct {
    const char* name;
    std::function<void(FakeUsbasp::Record&)> set_up;
    bool enabled;
    std::string what;
  } cases[] = {
      {"a short TRANSMIT", [](FakeUsbasp::Record& r) { r.transmit_answer = 2; }, true,
       "TRANSMIT gave 2 bytes, not 4"},
      {"an enable neither done nor failed", [](FakeUsbasp::Record& r) { r.enable_answer = 7; }, false,
       "ENABLEPROG gave 7, neither 0 nor 1"},
  };
  for (const auto& c : cases) {
    usb = FakeLibusb::Record{};
    usb.target = &target;
    usb.clock = &clock;
    c.set_up(firmware());
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EnterProgramming();
    EXPECT_EQ(ProgrammingEnable(), c.enabled) << c.name;
    std::array<std::uint8_t, 3> signature{0xAA, 0xAA, 0xAA};
    ReadSignature(signature.data());
    ReleaseTarget();
    if (c.enabled) {
      EXPECT_EQ(signature, (std::array<std::uint8_t, 3>{0, 0, 0})) << c.name << ": MISO low, as for a cable that failed";
    }
    const std::optional<Error> failure = cable.opened->TakePortFailure();
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(Sentence(*failure), "The USBasp 1:5 answers as no USBasp firmware does (" + c.what +
                                      "). It is not a USBasp, or its firmware is damaged: program it with a "
                                      "published USBasp firmware, or use another cable.")
        << c.name;
    EXPECT_FALSE(firmware().connected) << c.name;
  }
}

TEST_F(UsbaspCableTest, TheOptionTakesASerialOrBusAndAddressAndRefusesPace) {
  const auto parse = [](const std::vector<std::string>& arguments, CableOptions& parsed) {
    const std::unique_ptr<CLI::App> app = MakeCommandLine("kavro-cli", "1", "Usage: kavro-cli", "");
    AddCableOptions(*app, parsed);
    std::ostringstream out;
    const std::optional<Error> problem = ParseCommandLine(*app, arguments, out).problem;
    return problem ? Sentence(*problem) : std::string();
  };
  CableOptions parsed;
  EXPECT_EQ(parse({"--usbasp=2:7"}, parsed), "");
  EXPECT_EQ(parsed.entry, &UsbaspCable());
  EXPECT_EQ(UsbaspSettingsOf(parsed).device, "2:7");
  CableOptions bare;
  EXPECT_EQ(parse({"--usbasp"}, bare), "");
  EXPECT_EQ(UsbaspSettingsOf(bare).device, "");
  CableOptions bad;
  EXPECT_EQ(parse({"--usbasp=2:x"}, bad),
            "--usbasp takes SERIAL or BUS:ADDRESS (decimal, as lsusb shows them), not '2:x'.");
  CableOptions paced;
  EXPECT_EQ(parse({"--usbasp", "--pace", "5"}, paced),
            "--pace has no meaning for --usbasp: the cable clocks whole instructions itself (set its clock with "
            "--sck-hz).");
}

TEST(UsbaspBlocksTest, CutsRunsIntoAsFewAndAsEvenBlocksAsFit) {
  EXPECT_EQ(EvenBlock(256, 254), 128U);
  EXPECT_EQ(EvenBlock(256, 255), 128U);
  EXPECT_EQ(EvenBlock(255, 255), 255U);
  EXPECT_EQ(EvenBlock(600, 255), 200U);
  EXPECT_EQ(EvenBlock(1, 255), 1U);
}

}  // namespace

namespace {

// What the link asks of the firmware for a page written and pages read:
// the block requests where the release has them, in as few requests as the
// firmware's address and block sizes allow.
TEST_F(UsbaspCableTest, SendsBatchesInTheFewestRequestsTheFirmwareTakes) {
  static constexpr std::uint8_t kWrite = 6;
  static constexpr std::uint8_t kRead = 4;
  static constexpr std::uint8_t kEeprom = 7;
  static constexpr std::uint8_t kLong = 9;
  static constexpr std::uint8_t kTransmit = 3;
  const auto transmits = [](std::size_t count) { return std::vector<std::uint8_t>(count, kTransmit); };
  const std::vector<std::uint32_t> high = [] {
    std::vector<std::uint32_t> addresses(512);
    std::iota(addresses.begin(), addresses.end(), 0x10000U);
    return addresses;
  }();
  const struct {
    std::uint16_t release;
    std::vector<std::uint8_t> page;   // a page's loads and its write
    std::vector<std::uint8_t> reads;  // 512 bytes above 64 KiB, then 64 EEPROM bytes
  } cases[] = {
      {0x0104, {kWrite, kWrite, kTransmit}, {kLong, kRead, kRead, kRead, kLong, kEeprom}},
      {0x0102, {kWrite, kWrite, kTransmit}, {kLong, kRead, kRead, kRead, kLong, kEeprom}},
      {0x0101, {kWrite, kWrite, kTransmit}, [&] {
         std::vector<std::uint8_t> expected = transmits(512);
         expected.push_back(kEeprom);
         return expected;
       }()},
      {0x0200, transmits(257), transmits(512 + 64)},
  };
  std::array<std::uint8_t, 256> page{};
  for (const auto& c : cases) {
    usb = FakeLibusb::Record{};
    usb.target = &target;
    usb.clock = &clock;
    firmware() = FakeUsbasp::OfRelease(c.release);
    firmware().capabilities = c.release == 0x0104;
    options.sck_hz = kUsbaspFixedSckHz;
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EnterProgramming();
    ASSERT_TRUE(ProgrammingEnable()) << c.release;
    firmware().requests.clear();
    ProgramPage(page.data(), 0x01, 0x00);
    EXPECT_EQ(firmware().requests, c.page) << std::hex << c.release;
    firmware().requests.clear();
    ReadFlashBytes(high, [](std::size_t, std::uint8_t) { return true; });
    std::vector<std::uint16_t> eeprom(64);
    std::iota(eeprom.begin(), eeprom.end(), std::uint16_t{0});
    ReadEepromBytes(eeprom, [](std::size_t, std::uint8_t) { return true; });
    EXPECT_EQ(firmware().requests, c.reads) << std::hex << c.release;
    ReleaseTarget();
    EXPECT_EQ(target.Counters().timing_violations, 0U);
  }
}

}  // namespace
