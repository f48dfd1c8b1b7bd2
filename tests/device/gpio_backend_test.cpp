#include "cables/gpio/gpio_backend.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "device/installation.h"
#include "device/port_adapter.h"
#include "platform/virtual_clock.h"
#include "tests/support/fake_gpio_chip.h"
#include "tests/support/recording_backend.h"

namespace {

const GpioLines kDefaultLines{"gpiochip0", 25, 10, 11, 9};

TEST(GpioBackendTest, TakesTheLinesAndMapsTheLineBytesOntoThem) {
  FakeGpioChip::Record record;
  RecordingBackend status;
  status.SetIdleStatus(0x40);
  {
    Opening<PortBackend> port = OpenGpioPort(kDefaultLines, FakeGpioOpener(record, &status));
    ASSERT_FALSE(port.error) << Sentence(*port.error);
    EXPECT_TRUE(record.requested);
    EXPECT_EQ(record.outputs, (std::array<unsigned, 3>{25, 10, 11}));
    EXPECT_EQ(record.input, 9U);
    EXPECT_EQ(record.levels, (std::array<int, 3>{1, 0, 0})) << "taken with the target running";

    port.opened->Write(kDataRegister, 0xE7);  // /RES held, MOSI 1, SCK high
    EXPECT_EQ(record.levels, (std::array<int, 3>{0, 1, 1}));
    port.opened->Write(kDataRegister, 0xEF);  // a bit without a wire changes nothing
    EXPECT_EQ(record.output_calls, 1) << "no call when no level changes";
    EXPECT_EQ(port.opened->Read(kStatusRegister), kMisoBit);
    status.SetIdleStatus(0x00);
    EXPECT_EQ(port.opened->Read(kStatusRegister), 0x00);
  }
  EXPECT_EQ(record.levels, (std::array<int, 3>{1, 0, 0})) << "left with the target running";
  EXPECT_TRUE(record.closed) << "the lines were given back";
}

TEST(GpioBackendTest, AByteExchangeSetsTheLinesOnlyWhenTheyChange) {
  FakeGpioChip::Record record;
  Opening<PortBackend> port = OpenGpioPort(kDefaultLines, FakeGpioOpener(record));
  ASSERT_FALSE(port.error);
  VirtualClock clock;
  InstalledPort installed(*port.opened, clock);
  EnterProgramming();
  record.output_calls = 0;
  SpiTransfer(0x00);
  EXPECT_EQ(record.output_calls, 16) << "8 rising and 8 falling edges; MOSI never changes";
  record.output_calls = 0;
  SpiTransfer(0xAA);
  EXPECT_EQ(record.output_calls, 8 + 16) << "MOSI changes at each bit, and the clock twice";
}

TEST(GpioBackendTest, LinesThatCannotBeUsedAreRefusedWithTheCause) {
  const struct {
    const char* name;
    GpioLines lines;
    std::map<unsigned, std::string> consumers;
    std::optional<Error> open_failure;
    std::optional<Error> request_failure;
    int error_number;
    const char* reason;
  } cases[] = {
      {"NoSuchChip", {"gpiochip7", 25, 10, 11, 9}, {},
       Error{Error::Kind::Cable, "gpiochip7", ENOENT, {}}, {}, ENOENT, ""},
      {"NoPermission", kDefaultLines, {}, Error{Error::Kind::Cable, "gpiochip0", EACCES, {}}, {},
       EACCES, ""},
      {"BeyondTheChip", {"gpiochip0", 25, 10, 40, 9}, {}, {}, {}, ERANGE,
       "line 40 is beyond its 32 lines"},
      {"HeldBySpi", kDefaultLines, {{10, "spi0"}}, {}, {}, EBUSY, "line 10 is in use by spi0"},
      {"RequestRefused", kDefaultLines, {}, {}, Error{Error::Kind::Cable, "gpiochip0", EBUSY, {}},
       EBUSY, ""},
  };
  for (const auto& c : cases) {
    FakeGpioChip::Record record;
    record.consumers = c.consumers;
    record.request_error = c.request_failure;
    const Opening<PortBackend> port = OpenGpioPort(
        c.lines, c.open_failure ? FailingGpioOpener(*c.open_failure) : FakeGpioOpener(record));
    ASSERT_TRUE(port.error) << c.name;
    EXPECT_EQ(port.error->kind, Error::Kind::Cable) << c.name;
    EXPECT_EQ(port.error->object, c.lines.chip) << c.name;
    EXPECT_EQ(port.error->error_number, c.error_number) << c.name;
    EXPECT_EQ(port.error->reason, c.reason) << c.name;
  }
}

// Lines that go away in the middle of a run: the first failed call is kept,
// with the chip's name and errno, until the cable takes it.
TEST(GpioBackendTest, TheFirstFailedSetOrReadIsKeptUntilTaken) {
  constexpr const char* kSetFailed = "The cable failed: setting the GPIO lines of gpiochip0";
  constexpr const char* kReadFailed = "The cable failed: reading the GPIO line of gpiochip0";
  const struct {
    const char* name;
    int failing_set;
    int failing_read;
    const char* lead;  // which call failed first
  } cases[] = {
      {"SetFails", 1, 0, kSetFailed},
      {"ReadFails", 0, 1, kReadFailed},
      {"BothFailTheSetFirst", 1, 1, kSetFailed},
      {"TheReadBeforeALaterSet", 3, 1, kReadFailed},
      {"ALaterSetFails", 2, 0, kSetFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGpioChip::Record record;
    RecordingBackend status;
    status.SetIdleStatus(0x40);
    record.failing_set = c.failing_set;
    record.failing_read = c.failing_read;
    Opening<PortBackend> port = OpenGpioPort(kDefaultLines, FakeGpioOpener(record, &status));
    ASSERT_FALSE(port.error);
    EXPECT_FALSE(port.opened->TakeFailure()) << "none before any access";

    // Three sets, each a change, with a read between the second and third.
    port.opened->Write(kDataRegister, kMosiLine | kClockLine);
    port.opened->Write(kDataRegister, kMosiLine);
    const std::uint8_t miso = port.opened->Read(kStatusRegister);
    port.opened->Write(kDataRegister, kClockLine);

    const std::optional<Error> failure = port.opened->TakeFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, Error::Kind::Cable);
    EXPECT_EQ(failure->lead, c.lead);
    EXPECT_EQ(failure->object, "gpiochip0");
    EXPECT_EQ(failure->error_number, ENODEV);
    EXPECT_FALSE(port.opened->TakeFailure()) << "taken once";
    EXPECT_EQ(miso, c.failing_read != 0 ? 0x00 : kMisoBit) << "a failed read gives no MISO";
  }
}

TEST(GpioBackendTest, LevelsThatWereNotSetAreSetAgainByTheNextWrite) {
  FakeGpioChip::Record record;
  record.failing_set = 1;
  Opening<PortBackend> port = OpenGpioPort(kDefaultLines, FakeGpioOpener(record));
  ASSERT_FALSE(port.error);
  port.opened->Write(kDataRegister, 0xE7);
  record.failing_set = 0;
  port.opened->Write(kDataRegister, 0xE7);
  EXPECT_EQ(record.output_calls, 2);
  EXPECT_EQ(record.levels, (std::array<int, 3>{0, 1, 1}));
}

}  // namespace
