// What the FTDI cable makes of --ftdi, --ftdi-pins, --ftdi-mode and
// --sck-hz against the devices plugged in.
#include "cables/ftdi/ftdi_choice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cables/ftdi/ftdi_clock.h"

namespace {

const FtdiDeviceInfo kRed{FtdiChipType::kFt232R, 0x0403, 0x6001, 0, "FT232R USB UART", "A50285BI"};
const FtdiDeviceInfo kBlue{FtdiChipType::kFt232R, 0x0403, 0x6001, 1, "FT232R USB UART", "B7"};
// Cheap copies of the FT232R often share one serial number.
const FtdiDeviceInfo kClone{FtdiChipType::kFt232R, 0x0403, 0x6001, 1, "FT232R USB UART", "A50285BI"};
const FtdiDeviceInfo kHigh{FtdiChipType::kFt232H, 0x0403, 0x6014, 0, "Single RS232-HS", ""};
// The clone where the bus tells it from the other.
const FtdiDeviceInfo kCloneAt9{FtdiChipType::kFt232R, 0x0403, 0x6001, 1, "FT232R USB UART", "A50285BI",
                               "001/009"};
// A serial number of the user's own choosing, written into the chip.
const FtdiDeviceInfo kNamedLikeASelector{FtdiChipType::kFt232R, 0x0403, 0x6001, 1, "FT232R USB UART",
                                         "i:0403:6014"};

struct DeviceCase {
  const char* name;
  std::vector<FtdiDeviceInfo> plugged_in;
  std::string wanted;
  std::optional<FtdiDeviceInfo> chosen;  // none: refused with `sentence`
  std::string sentence;
};

void PrintTo(const DeviceCase& c, std::ostream* os) { *os << c.name; }

class FtdiDeviceChoiceTest : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(FtdiDeviceChoiceTest, ChoosesTheDeviceOrNamesWhatItFound) {
  const DeviceCase& c = GetParam();
  FtdiDeviceInfo chosen;
  const std::optional<Error> error = ChooseFtdiDevice(c.wanted, {c.plugged_in, std::nullopt}, chosen);
  if (c.chosen) {
    ASSERT_FALSE(error) << Sentence(*error);
    EXPECT_EQ(chosen, *c.chosen);
  } else {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, Error::Kind::Cable);
    EXPECT_EQ(Sentence(*error), c.sentence);
  }
}

constexpr const char* kChoose =
    "Choose one with --ftdi=SERIAL, --ftdi=s:VID:PID:SERIAL or --ftdi=d:ADDRESS; kavro-cli cables "
    "lists them, each with a choice that picks it alone.";

INSTANTIATE_TEST_SUITE_P(
    Devices, FtdiDeviceChoiceTest,
    ::testing::Values(
        DeviceCase{"TheOnlyOne", {kHigh}, "", kHigh, ""},
        DeviceCase{"BySerial", {kRed, kBlue, kHigh}, "B7", kBlue, ""},
        DeviceCase{"ByVendorAndProduct", {kRed, kHigh}, "i:0403:6014", kHigh, ""},
        DeviceCase{"ByIndex", {kRed, kBlue}, "i:0x0403:0x6001:1", kBlue, ""},
        DeviceCase{"ByVendorProductAndSerial", {kRed, kBlue}, "s:0403:6001:A50285BI", kRed, ""},
        DeviceCase{"ByPlaceOnTheBus", {kRed, kCloneAt9}, "d:001/009", kCloneAt9, ""},
        DeviceCase{"NonePluggedIn", {}, "", std::nullopt,
                   "No FTDI device is plugged in. Plug the cable in (lsusb lists an FT232R as "
                   "0403:6001, an FT2232H as 0403:6010, an FT232H as 0403:6014) and check its USB "
                   "lead, then run the command again."},
        DeviceCase{"SeveralAndNoneChosen", {kRed, kBlue, kHigh}, "", std::nullopt,
                   std::string("Several FTDI devices are plugged in and --ftdi names none of them "
                               "(found FT232R \"FT232R USB UART\" (serial A50285BI), FT232R "
                               "\"FT232R USB UART\" (serial B7) and FT232H \"Single RS232-HS\" (no "
                               "serial number)). ") + kChoose},
        DeviceCase{"NoneMatches", {kRed}, "B7", std::nullopt,
                   std::string("No FTDI device plugged in is --ftdi=B7 (found FT232R \"FT232R USB "
                               "UART\" (serial A50285BI)). ") + kChoose},
        DeviceCase{"WithoutAnIndexSeveralAreNoChoice", {kRed, kBlue, kHigh}, "i:0403:6001", std::nullopt,
                   std::string("Several FTDI devices plugged in are --ftdi=i:0403:6001 (found FT232R "
                               "\"FT232R USB UART\" (serial A50285BI) and FT232R \"FT232R USB UART\" "
                               "(serial B7)). ") + kChoose},
        DeviceCase{"ASerialThatReadsAsASelector", {kRed, kNamedLikeASelector}, "i:0403:6014",
                   kNamedLikeASelector, ""},
        DeviceCase{"ASerialThatReadsAsASelectorOfAnother", {kHigh, kNamedLikeASelector}, "i:0403:6014",
                   std::nullopt,
                   std::string("Several FTDI devices plugged in are --ftdi=i:0403:6014 (found FT232H "
                               "\"Single RS232-HS\" (no serial number) and FT232R \"FT232R USB UART\" "
                               "(serial i:0403:6014)). ") + kChoose},
        DeviceCase{"SeveralMatch", {kRed, kClone, kHigh}, "A50285BI", std::nullopt,
                   std::string("Several FTDI devices plugged in are --ftdi=A50285BI (found FT232R "
                               "\"FT232R USB UART\" (serial A50285BI) and FT232R \"FT232R USB UART\" "
                               "(serial A50285BI)). ") + kChoose}),
    [](const auto& info) { return std::string(info.param.name); });

// What the listing suggests for each device: the first of its serial
// number, s:VID:PID:SERIAL, i:VID:PID and its place on the bus that picks
// it alone; never an index, which the next run may give another device.
TEST(FtdiChooserTest, SuggestsOnlyAChoiceThatPicksTheDeviceAlone) {
  FtdiDeviceInfo other_product = kClone;
  other_product.product = 0x6015;
  FtdiDeviceInfo malformed = kBlue;
  malformed.serial = "s:12";
  FtdiDeviceInfo red_at_4 = kRed;
  red_at_4.bus_address = "001/004";
  const struct {
    const char* name;
    std::vector<FtdiDeviceInfo> plugged_in;
    FtdiDeviceInfo device;
    std::optional<std::string> chooser;
  } cases[] = {
      {"ItsOwnSerial", {kRed, kBlue}, kBlue, "--ftdi=B7"},
      {"ASerialSharedAcrossProducts", {kRed, other_product}, other_product, "--ftdi=s:0403:6015:A50285BI"},
      {"NoSerialButAloneOfItsKind", {kRed, kHigh}, kHigh, "--ftdi=i:0403:6014"},
      {"ASerialSharedWithATwin", {red_at_4, kCloneAt9}, kCloneAt9, "--ftdi=d:001/009"},
      {"ATwinWithNoPlaceOnTheBus", {kRed, kClone}, kClone, std::nullopt},
      {"ASerialThatIsAMalformedSelector", {kRed, malformed}, malformed, "--ftdi=s:0403:6001:s:12"},
      {"ASerialThatReadsAsAnotherDevicesSelector", {kHigh, kNamedLikeASelector}, kNamedLikeASelector,
       "--ftdi=s:0403:6001:i:0403:6014"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FtdiChooser(c.device, {c.plugged_in, std::nullopt}), c.chooser) << c.name;
  }
}

TEST(FtdiDeviceProblemTest, TakesTheFormsOfASelectorAndNothingElse) {
  for (const char* good :
       {"", "A50285BI", "i:0403:6001", "i:0x0403:0x6014:2", "s:403:6010:FT12", "d:001/004"}) {
    EXPECT_FALSE(FtdiDeviceProblem(good)) << good;
  }
  for (const char* bad : {"i:", "i:0403", "i:0403:6001:x", "i:0403:6001:1:2", "i:10000:6001",
                          "s:0403:6001", "s:0403:6001:", "i:xyz:6001", "d:"}) {
    EXPECT_EQ(FtdiDeviceProblem(bad),
              "takes a serial number, i:VID:PID[:INDEX], s:VID:PID:SERIAL (VID and PID in "
              "hexadecimal, for example i:0403:6001) or d:ADDRESS, not '" + std::string(bad) + "'")
        << bad;
  }
}

TEST(FtdiPinsTest, TakesFourDifferentBitsOfTheFirstPort) {
  FtdiPins pins;
  ASSERT_FALSE(ParseFtdiPins("7,3,5,6", pins));
  EXPECT_EQ(pins, (FtdiPins{.reset = 7, .clock = 3, .mosi = 5, .miso = 6}));
  const struct {
    const char* text;
    const char* problem;
  } refused[] = {
      {"4,0,2", "--ftdi-pins takes RES,SCK,MOSI,MISO as bits 0 to 7 of the chip's first port, for example 4,0,2,1, not '4,0,2'"},
      {"4,0,2,8", "--ftdi-pins takes RES,SCK,MOSI,MISO as bits 0 to 7 of the chip's first port, for example 4,0,2,1, not '4,0,2,8'"},
      {"4,0,2,1,", "--ftdi-pins takes RES,SCK,MOSI,MISO as bits 0 to 7 of the chip's first port, for example 4,0,2,1, not '4,0,2,1,'"},
      {"a,0,2,1", "--ftdi-pins takes RES,SCK,MOSI,MISO as bits 0 to 7 of the chip's first port, for example 4,0,2,1, not 'a,0,2,1'"},
      {"4,0,0,1", "--ftdi-pins names bit 0 twice: each of RES, SCK, MOSI and MISO needs a pin of its own"},
  };
  for (const auto& c : refused) {
    const std::optional<Error> error = ParseFtdiPins(c.text, pins);
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->reason, c.problem);
  }
}

struct ModeCase {
  const char* name;
  FtdiChipType type;
  FtdiChoice choice;
  FtdiMode mode;  // kByChip: refused with `sentence`
  FtdiPins pins;
  std::string sentence;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class FtdiModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(FtdiModeTest, TheChipDecidesUnlessToldAndRefusesWhatItLacks) {
  const ModeCase& c = GetParam();
  FtdiDeviceInfo device = kRed;
  device.type = c.type;
  FtdiMode mode = FtdiMode::kByChip;
  FtdiPins pins;
  const std::optional<Error> error = ResolveFtdiMode(c.choice, device, mode, pins);
  if (c.mode == FtdiMode::kByChip) {
    ASSERT_TRUE(error);
    EXPECT_EQ(Sentence(*error), c.sentence);
    return;
  }
  ASSERT_FALSE(error) << Sentence(*error);
  EXPECT_EQ(mode, c.mode);
  EXPECT_EQ(pins, c.pins);
}

const FtdiPins kBitbang{.reset = 4, .clock = 0, .mosi = 2, .miso = 1};
const FtdiPins kMpsse{.reset = 3, .clock = 0, .mosi = 1, .miso = 2};

INSTANTIATE_TEST_SUITE_P(
    Modes, FtdiModeTest,
    ::testing::Values(
        ModeCase{"Ft232rBitbangsOnDtrTxdRtsRxd", FtdiChipType::kFt232R, {}, FtdiMode::kBitbang, kBitbang, ""},
        ModeCase{"Ft232hUsesItsMpsse", FtdiChipType::kFt232H, {}, FtdiMode::kMpsse, kMpsse, ""},
        ModeCase{"Ft2232hUsesItsMpsse", FtdiChipType::kFt2232H, {}, FtdiMode::kMpsse, kMpsse, ""},
        ModeCase{"Ft232hBitbangsWhenTold", FtdiChipType::kFt232H, {.mode = FtdiMode::kBitbang},
                 FtdiMode::kBitbang, kBitbang, ""},
        ModeCase{"MpsseMovesRes", FtdiChipType::kFt232H,
                 {.pins = FtdiPins{.reset = 7, .clock = 0, .mosi = 1, .miso = 2}}, FtdiMode::kMpsse,
                 FtdiPins{.reset = 7, .clock = 0, .mosi = 1, .miso = 2}, ""},
        ModeCase{"Ft232rHasNoMpsse", FtdiChipType::kFt232R, {.mode = FtdiMode::kMpsse}, FtdiMode::kByChip, {},
                 "Can't use the FTDI device FT232R \"FT232R USB UART\" (serial A50285BI) in MPSSE "
                 "mode (the FT232R has no MPSSE). Leave --ftdi-mode out, or give --ftdi-mode bitbang."},
        ModeCase{"MpsseCannotMoveSck", FtdiChipType::kFt2232H, {.pins = kBitbang}, FtdiMode::kByChip, {},
                 "Can't use the FTDI device FT2232H \"FT232R USB UART\" (serial A50285BI) with "
                 "--ftdi-pins 4,0,2,1 (in MPSSE mode SCK, MOSI and MISO are ADBUS0, 1 and 2 and "
                 "cannot move). Move only RES, or give --ftdi-mode bitbang."},
        ModeCase{"AnotherChip", FtdiChipType::kOther, {}, FtdiMode::kByChip, {},
                 "Can't use the FTDI device FTDI chip \"FT232R USB UART\" (serial A50285BI) (the "
                 "cable knows the FT232R, the FT232H and the FT2232H, and no other chip). Plug in "
                 "one of those, or choose it with --ftdi=SERIAL."}),
    [](const auto& info) { return std::string(info.param.name); });

// SCK never above --sck-hz, except below the slowest the chip can go.
TEST(FtdiClockTest, RunsAtTheClockAskedOrTheNearestBelowIt) {
  const struct {
    FtdiChipType type;
    std::uint32_t asked;
    std::uint32_t baud;
    std::uint32_t sck_hz;
  } bitbang[] = {
      {FtdiChipType::kFt232R, 250000, 31250, 250000},
      {FtdiChipType::kFt232R, 1500000, 187500, 1500000},
      {FtdiChipType::kFt232R, 700000, 87273, 698182},
      {FtdiChipType::kFt232R, 1, 183, 1465},
      {FtdiChipType::kFt232H, 250000, 31250, 250000},
  };
  for (const auto& c : bitbang) {
    const BitbangClock clock = ChooseBitbangClock(c.type, c.asked);
    EXPECT_EQ(clock.baud, c.baud) << c.asked;
    EXPECT_EQ(SaidHz(clock.sck_hz), c.sck_hz) << c.asked;
    EXPECT_DOUBLE_EQ(clock.bytes_per_second, 2 * clock.sck_hz) << "two bytes a bit";
    EXPECT_LE(clock.sck_hz, std::max(c.asked, c.sck_hz)) << "never above what was asked";
  }
  const struct {
    std::uint32_t asked;
    std::uint16_t divisor;
    double sck_hz;
  } mpsse[] = {{250000, 119, 250000}, {1000000, 29, 1000000}, {1500000, 19, 1500000},
               {700000, 42, 30e6 / 43}, {1, 65535, 30e6 / 65536}};
  for (const auto& c : mpsse) {
    const MpsseClock clock = ChooseMpsseClock(c.asked);
    EXPECT_EQ(clock.divisor, c.divisor) << c.asked;
    EXPECT_DOUBLE_EQ(clock.sck_hz, c.sck_hz) << c.asked;
  }
}

}  // namespace
