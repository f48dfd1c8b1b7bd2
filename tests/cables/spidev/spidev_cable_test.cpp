// The SPI cable on stand-ins: a bus and a reset line of our own. Its
// failures to open, each in its own words; the link's messages, split as
// the kernel's buffer allows; /RES given back released; the link's trace.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "cables/cable.h"
#include "cables/cable_table.h"
#include "cables/gpio/gpio_cable.h"
#include "cables/spidev/spidev_cable.h"
#include "cables/spidev/spidev_link.h"
#include "device/installation.h"
#include "platform/virtual_clock.h"
#include "tests/support/fake_gpio_chip.h"
#include "tests/support/fake_spi_bus.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kNode = "/dev/spidev0.0";

class SpidevCableTest : public ::testing::Test {
 protected:
  SpidevCableTest() {
    options.entry = &SpidevCable();
    SpidevSettingsOf(options) = {kNode, "gpiochip0", 25};
    InstallClock(&clock);
    InstallGpioChipOpener(FakeGpioOpener(reset));
    InstallSpiBusOpener(FakeSpiOpener(bus, nullptr, &clock, &reset));
  }
  SpidevCableTest(const SpidevCableTest&) = delete;
  SpidevCableTest& operator=(const SpidevCableTest&) = delete;
  ~SpidevCableTest() override {
    InstallSpiBusOpener({});
    InstallGpioChipOpener({});
    InstallClock(nullptr);
  }

  VirtualClock clock;
  CableOptions options;
  FakeGpioChip::Record reset;
  FakeSpiBus::Record bus;
};

struct OpeningCase {
  const char* name;
  void (*set_up)(FakeSpiBus::Record& bus, FakeGpioChip::Record& reset);
  std::string sentence;  // %s: the system's text for the errno
  int error_number;
  bool node_refused = false;  // the node itself cannot be opened
};

void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class SpidevOpeningTest : public SpidevCableTest,
                          public ::testing::WithParamInterface<OpeningCase> {};

// Nothing is left taken: the reset line is not requested when the bus is
// unusable, and the bus is closed when the line is.
TEST_P(SpidevOpeningTest, IsRefusedWithItsCauseAndWhatToDo) {
  const OpeningCase& c = GetParam();
  c.set_up(bus, reset);
  if (c.node_refused) {
    InstallSpiBusOpener([&c](const std::string& node) -> Opening<SpiBus> {
      return {nullptr, Error{Error::Kind::Cable, node, c.error_number, {}}};
    });
  }
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_TRUE(cable.error);
  EXPECT_EQ(cable.error->kind, Error::Kind::Cable);
  std::string expected = c.sentence;
  if (const std::size_t mark = expected.find("%s"); mark != std::string::npos) {
    expected.replace(mark, 2, std::strerror(c.error_number));
  }
  EXPECT_EQ(Sentence(*cable.error), expected);
  EXPECT_FALSE(reset.requested && !reset.closed) << "the reset line is given back";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SpidevOpeningTest,
    ::testing::Values(
        OpeningCase{"NoSuchNode", [](FakeSpiBus::Record&, FakeGpioChip::Record&) {},
                    "Can't open the SPI bus /dev/spidev0.0 (%s). There is no such SPI device: turn "
                    "SPI on (on a Raspberry Pi, dtparam=spi=on in the boot configuration, then "
                    "reboot); ls /dev/spidev* lists the buses.",
                    ENOENT, true},
        OpeningCase{"NotPermitted", [](FakeSpiBus::Record&, FakeGpioChip::Record&) {},
                    "Can't open the SPI bus /dev/spidev0.0 (%s). Add your user to the spi group "
                    "(usermod -aG spi USER, then log in again) or give /dev/spidev* to your user "
                    "with a udev rule.",
                    EACCES, true},
        OpeningCase{"NotAnSpiDevice",
                    [](FakeSpiBus::Record& bus, FakeGpioChip::Record&) { bus.mode_error = ENOTTY; },
                    "Can't open the SPI bus /dev/spidev0.0 (%s). It is not an SPI device: give a "
                    "/dev/spidevB.C node.",
                    ENOTTY},
        OpeningCase{"ModeRefused",
                    [](FakeSpiBus::Record& bus, FakeGpioChip::Record&) { bus.mode_error = EINVAL; },
                    "Can't set the SPI bus /dev/spidev0.0 to mode 0 (%s). The controller refuses SPI "
                    "mode 0, which the target needs: use another SPI bus, or the GPIO cable (--gpio) "
                    "on the same wires.",
                    EINVAL},
        OpeningCase{"WordSizeRefused",
                    [](FakeSpiBus::Record& bus, FakeGpioChip::Record&) { bus.words_error = EINVAL; },
                    "Can't set the SPI bus /dev/spidev0.0 to 8 bits a word (%s). The controller "
                    "refuses 8-bit words, which the target needs: use another SPI bus, or the GPIO "
                    "cable (--gpio) on the same wires.",
                    EINVAL},
        OpeningCase{"SpeedRefused",
                    [](FakeSpiBus::Record& bus, FakeGpioChip::Record&) { bus.speed_error = EINVAL; },
                    "Can't set the SPI bus /dev/spidev0.0 to 250000 Hz (%s). Choose another clock "
                    "with --sck-hz.",
                    EINVAL},
        OpeningCase{"ResetLineBeyondTheChip",
                    [](FakeSpiBus::Record&, FakeGpioChip::Record& reset) { reset.line_count = 16; },
                    "Can't use the GPIO lines of gpiochip0 (line 25 is beyond its 16 lines). Choose "
                    "offsets within the chip's lines: gpioinfo lists them.",
                    ERANGE},
        OpeningCase{"ResetLineHeldByTheSpiController",
                    [](FakeSpiBus::Record&, FakeGpioChip::Record& reset) {
                      reset.consumers[25] = "spi0 CS0";
                    },
                    "Can't use the GPIO lines of gpiochip0 (line 25 is in use by spi0 CS0). Give "
                    "--spi-reset the line wired to /RES: the SPI controller's own lines (its chip "
                    "selects, on a Raspberry Pi CE0 on line 8 and CE1 on line 7) are not free, and "
                    "another program may hold it.",
                    EBUSY},
        OpeningCase{"ResetLineNotOurs",
                    [](FakeSpiBus::Record&, FakeGpioChip::Record& reset) {
                      reset.request_error = Error{Error::Kind::Cable, "gpiochip0", EACCES, {}};
                    },
                    "Can't use the GPIO lines of gpiochip0 (%s). Add your user to the gpio group "
                    "(usermod -aG gpio USER, then log in again) or give /dev/gpiochip* to your user "
                    "with a udev rule.",
                    EACCES}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpidevCableTest, NoResetChipIsTheGpioCablesWordsForIt) {
  InstallGpioChipOpener(FailingGpioOpener({Error::Kind::Cable, "gpiochip9", ENOENT, {}}));
  SpidevSettingsOf(options).reset_chip = "gpiochip9";
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_TRUE(cable.error);
  EXPECT_EQ(Sentence(*cable.error), "Can't use the GPIO lines of gpiochip9 (" +
                                        std::string(std::strerror(ENOENT)) +
                                        "). There is no such GPIO chip: gpiodetect lists them, as "
                                        "gpiochipN.");
  EXPECT_TRUE(bus.closed);
}

// The speed the driver gives, for -v, may be below the one asked for.
TEST_F(SpidevCableTest, OpensInstallsItsLinkAndSaysTheSpeedTheDriverGives) {
  options.sck_hz = 1'000'000;
  bus.fastest_hz = 976'562;
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EXPECT_EQ(SpidevCable().describe(options),
              "the SPI bus /dev/spidev0.0 with /RES on line 25 of gpiochip0, SCK asked for 1000000 "
              "Hz, the driver gives 976562 Hz");
    EXPECT_NE(&InstalledLink(), nullptr);
    EXPECT_EQ(reset.output, 25U);
    InstalledLink().SetLines(LineState::kHeld);
    EXPECT_EQ(reset.levels[0], 0);
  }
  EXPECT_EQ(reset.levels[0], 1) << "/RES released when the cable goes";
}

struct SplitCase {
  std::size_t buffer_bytes;
  std::size_t instructions;
  std::vector<std::size_t> messages;
};

// The kernel takes at most 511 transfers a message and rounds each up to
// its DMA alignment in the buffer; the fake bus refuses what it would.
TEST_F(SpidevCableTest, MessagesAreSplitAtWhatTheDriversBufferHolds) {
  const SplitCase cases[] = {
      {4096, 257, {32, 32, 32, 32, 32, 32, 32, 32, 1}},
      {4096, 32, {32}},
      {1024, 20, {8, 8, 4}},
      {65536, 600, {511, 89}},
      {128, 3, {1, 1, 1}},
  };
  for (const SplitCase& c : cases) {
    for (const bool with_replies : {false, true}) {
      FakeSpiBus::Record record;
      record.buffer_bytes = c.buffer_bytes;
      FakeGpioChip::Record line;
      SpidevLink link(std::make_unique<FakeSpiBus>(record), kNode, std::make_unique<FakeGpioChip>(line, nullptr),
                      "gpiochip0");
      const std::vector<Instruction> instructions(c.instructions, Instruction{0x20, 0, 0, 0xFF});
      std::size_t replies = 0;
      if (with_replies) {
        link.Exchange(instructions, [&replies](std::size_t index, const Reply&) {
          EXPECT_EQ(index, replies);
          ++replies;
          return true;
        });
      } else {
        link.Send(instructions);
      }
      EXPECT_EQ(record.messages, c.messages) << c.buffer_bytes << " bytes, " << c.instructions;
      EXPECT_EQ(replies, with_replies ? c.instructions : 0U);
      EXPECT_FALSE(link.TakeFailure());
    }
  }
}

// A message that fails stops none after it; its replies are 0, so no read
// confirms anything, and the first failure is kept.
TEST_F(SpidevCableTest, AFailedMessageIsKeptAndGivesNoReplies) {
  bus.failing_message = 2;
  FakeGpioChip::Record line;
  SpidevLink link(std::make_unique<FakeSpiBus>(bus), kNode, std::make_unique<FakeGpioChip>(line, nullptr),
                  "gpiochip0");
  const std::vector<Instruction> instructions(40, Instruction{0x30, 0, 0, 0xFF});
  int zero_replies = 0;
  link.Exchange(instructions, [&zero_replies](std::size_t, const Reply& reply) {
    zero_replies += reply == Reply{} ? 1 : 0;
    return true;
  });
  EXPECT_EQ(zero_replies, 40);
  const std::optional<Error> failure = link.TakeFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(Sentence(*failure), "The cable failed: sending to the SPI bus /dev/spidev0.0 (" +
                                    std::string(std::strerror(EIO)) +
                                    "). Check the cable and the SPI bus, then run the command again.");
  EXPECT_FALSE(link.TakeFailure()) << "taken once";
}

TEST_F(SpidevCableTest, AResetLineThatFailsIsKeptAndTriedAgain) {
  reset.failing_set = 1;
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  InstalledLink().SetLines(LineState::kHeld);
  const std::optional<Error> failure = cable.opened->TakePortFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->lead, "The cable failed: setting the GPIO lines of gpiochip0");
  EXPECT_EQ(reset.levels[0], 1);
}

// The trace of a link: line states, instructions sent, instructions with
// their replies, each with its virtual time.
TEST_F(SpidevCableTest, TheTraceRecordsLineStatesInstructionsAndReplies) {
  TempFolder folder;
  options.trace_path = (folder / "trace.txt").string();
  bus.message_microseconds = 20;
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    Link& link = InstalledLink();
    link.SetLines(LineState::kAllLow);
    link.SetLines(LineState::kHeld);
    const std::array<Instruction, 2> loads{Instruction{0x40, 0xFF, 0x00, 0x12},
                                           Instruction{0x48, 0xFF, 0x00, 0x34}};
    link.Send(loads);
    const std::array<Instruction, 2> reads{Instruction{0x30, 0xFF, 0x00, 0xFF},
                                           Instruction{0x30, 0xFF, 0x01, 0xFF}};
    link.Exchange(reads, [](std::size_t, const Reply&) { return false; });
    link.SetLines(LineState::kResetReleased);
    link.SetLines(LineState::kReleased);
    EXPECT_TRUE(cable.opened->Finish().empty());
  }
  std::ifstream trace(options.trace_path);
  std::stringstream text;
  text << trace.rdbuf();
  EXPECT_EQ(text.str(),
            "0 L all-low\n"
            "0 L held\n"
            "0 S 40FF0012\n"
            "0 S 48FF0034\n"
            "40 X 30FF00FF 00000000\n"
            "40 L reset-released\n"
            "40 L released\n");
}

TEST_F(SpidevCableTest, TheListingNamesEachBusAndWhyOneCannotBeOpened) {
  TempFolder folder;
  std::ofstream(folder / "spidev0.0") << "";
  std::ofstream(folder / "spidev0.1") << "";
  InstallSpiBusOpener([this](const std::string& node) -> Opening<SpiBus> {
    if (node.ends_with("0.1")) {
      return {nullptr, Error{Error::Kind::Cable, node, EACCES, {}}};
    }
    return {std::make_unique<FakeSpiBus>(bus), std::nullopt};
  });
  std::ostringstream out;
  SpidevCable().list({folder.Path().string()}, out);
  const std::string dev = folder.Path().string();
  EXPECT_EQ(out.str(), "  " + dev + "/spidev0.0: can be opened\n  " + dev +
                           "/spidev0.1: cannot be opened: Can't open the SPI bus " + dev +
                           "/spidev0.1 (" + std::strerror(EACCES) +
                           "). Add your user to the spi group (usermod -aG spi USER, then log in "
                           "again) or give /dev/spidev* to your user with a udev rule.\n");
  std::ostringstream none;
  SpidevCable().list({(folder / "empty").string()}, none);
  EXPECT_EQ(none.str(), "  none: no " + (folder / "empty").string() +
                            "/spidev* (on a Raspberry Pi, dtparam=spi=on in the boot configuration)\n");
}

}  // namespace
