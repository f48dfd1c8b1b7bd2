// The Arduino cable on a serial port of our own, in process: the board's
// start, what each kind of batch becomes, the sketch's commit delay
// against the chip's wait, a board that falls silent or answers out of
// turn, its options and its failures to open. The same runs on Windows.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <numeric>
#include <sstream>

#include "cables/arduino_isp/arduino_isp_cable.h"
#include "cables/arduino_isp/arduino_isp_link.h"
#include "cables/arduino_isp/isp_sketch.h"
#include "cables/cable.h"
#include "cables/cable_command_line.h"
#include "command_line/command_line_parsing.h"
#include "device/installation.h"
#include "device/link.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "device/serial_instructions.h"
#include "platform/interruption.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_isp_sketch.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/published_maximums.h"

namespace {

constexpr const char* kPort = "/dev/ttyACM0";

class ArduinoIspCableTest : public ::testing::Test {
 protected:
  ArduinoIspCableTest() {
    allocated = AllocImages();
    target.SetBusyTimes(kPublishedMaximums);
    InstallClock(&servicing);
    InstallSerialPortOpener(FakeSerialOpener(sketch, clock, serial));
    options.entry = &ArduinoIspCable();
    ArduinoIspSettingsOf(options).port = kPort;
    for (std::size_t i = 0; i < page.size(); ++i) {
      page[i] = static_cast<std::uint8_t>(i * 5 + 1);
    }
  }
  ArduinoIspCableTest(const ArduinoIspCableTest&) = delete;
  ArduinoIspCableTest& operator=(const ArduinoIspCableTest&) = delete;
  ~ArduinoIspCableTest() override {
    InstallSerialPortOpener({});
    InstallClock(nullptr);
    FreeImages();
  }

  // Programming mode, the chip erased and entered again after its /RES
  // pulse, as the upgrade does.
  void EnterErased() {
    ASSERT_TRUE(allocated);
    EnterProgramming();
    ASSERT_TRUE(ProgrammingEnable());
    ChipErase();
    ASSERT_TRUE(ConnectDevice(kAtmega103Kind));
  }

  bool allocated = false;
  VirtualClock clock;
  SimulatedTarget target{clock, 0};
  FakeIspSketch sketch{clock, target, kDefaultIspBaud};
  FakeSerialRecord serial;
  BoardServicingClock servicing{clock, [this](std::uint64_t until_us) { sketch.RunUntil(until_us); }};
  CableOptions options;
  std::array<std::uint8_t, kPageSize> page{};
};

TEST_F(ArduinoIspCableTest, StartsOnceTheBoardIsUpAndSaysWhichSketchAtWhatRate) {
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EXPECT_EQ(serial.opens, 1);
  EXPECT_EQ(serial.baud, 19200U);
  EXPECT_GE(clock.Microseconds(), 1'500'000U) << "the boot loader's time is waited out";
  EXPECT_FALSE(sketch.programming) << "nothing reaches the target before a command";
  EXPECT_EQ(DescribeCable(options), "the ISP sketch 1.18 on the Arduino at /dev/ttyACM0, 19200 baud");
}

// An Uno's boot loader speaks STK500 at 115200 too: it answers the sync,
// not the sign-on, and the sketch comes once it has been left alone.
TEST_F(ArduinoIspCableTest, ABootLoaderThatAnswersGivesWayToTheSketch) {
  sketch.faults.boot_loader_answers = true;
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EXPECT_EQ(DescribeCable(options), "the ISP sketch 1.18 on the Arduino at /dev/ttyACM0, 19200 baud");
  EnterProgramming();
  EXPECT_TRUE(ProgrammingEnable());
  ReleaseTarget();
  EXPECT_FALSE(InstalledLink().TakeFailure());
}

// The chip is busy for 56 ms after Write Program Memory Page, the sketch
// replies 30 ms after it: a client that sends at the reply spoils the
// page, and the link does not.
TEST_F(ArduinoIspCableTest, AClientThatTrustsTheSketchsCommitDelaySpoilsThePageAndTheLinkWaits) {
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EnterErased();
    ProgramPage(page.data(), 0x00, 0x80);
    EXPECT_EQ(ReadProgramMemory(0x80, false), page[0]);
    ReleaseTarget();
  }
  EXPECT_EQ(target.Counters().timing_violations, 0U);
  EXPECT_TRUE(std::equal(page.begin(), page.end(), target.Flash().begin() + 0x100));

  SimulatedTarget trusting_target(clock, 0);
  trusting_target.SetBusyTimes(kPublishedMaximums);
  FakeIspSketch trusted(clock, trusting_target, kDefaultIspBaud, 0);
  FakeSerialRecord record;
  trusted.Reset();
  IspSketch client(std::make_unique<FakeSerialPort>(trusted, clock, record), kPort, kDefaultIspBaud, servicing);
  InstallClock(&clock);
  ASSERT_FALSE(client.Start());
  ASSERT_TRUE(client.Command(std::array<std::uint8_t, 1>{'P'}));
  ASSERT_TRUE(client.Command(std::array<std::uint8_t, 3>{'U', 0x80, 0x00}));
  std::vector<std::uint8_t> command{'d', 0x01, 0x00, 'F'};
  command.insert(command.end(), page.begin(), page.end());
  ASSERT_TRUE(client.Command(command));
  std::array<std::uint8_t, 1> read{};
  ASSERT_TRUE(client.Command(std::array<std::uint8_t, 5>{'V', 0x20, 0x00, 0x80, 0x00}, read));
  EXPECT_EQ(trusting_target.Counters().timing_violations, 1U);
}

// What each batch costs in the sketch's commands.
TEST_F(ArduinoIspCableTest, APageIsOneProgramPageAndReadsGoByReadPage) {
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EnterErased();
  int before = sketch.commands;
  ProgramPage(page.data(), 0x01, 0x00);
  std::array<std::uint32_t, kPageSize> addresses{};
  std::iota(addresses.begin(), addresses.end(), 0x200U);
  std::array<std::uint8_t, kPageSize> held{};
  ReadFlashBytes(addresses, [&held](std::size_t index, std::uint8_t byte) {
    held[index] = byte;
    return true;
  });
  EXPECT_EQ(sketch.commands - before, 4) << "load address, program page, load address, read page";
  EXPECT_EQ(target.Counters().instructions.page_writes, 1U);
  EXPECT_EQ(held, page);
  EXPECT_EQ(target.Counters().timing_violations, 0U);

  // An odd start and a lone low byte go one by one.
  before = sketch.commands;
  const std::array<std::uint32_t, 4> odd{0x201, 0x202, 0x203, 0x204};
  std::vector<std::uint8_t> odd_held;
  ReadFlashBytes(odd, [&odd_held](std::size_t, std::uint8_t byte) {
    odd_held.push_back(byte);
    return true;
  });
  EXPECT_EQ(odd_held, (std::vector<std::uint8_t>{page[1], page[2], page[3], page[4]}));
  EXPECT_EQ(sketch.commands - before, 4) << "universal, load address, read page, universal";
  int before_eeprom = sketch.commands;

  target.Eeprom()[0x10] = 0x42;
  std::array<std::uint16_t, 32> eeprom{};
  std::iota(eeprom.begin(), eeprom.end(), std::uint16_t{0});
  std::vector<std::uint8_t> eeprom_held;
  ReadEepromBytes(eeprom, [&eeprom_held](std::size_t, std::uint8_t byte) {
    eeprom_held.push_back(byte);
    return true;
  });
  EXPECT_EQ(eeprom_held[0x10], 0x42);
  EXPECT_EQ(sketch.commands - before_eeprom, 2) << "load address, read page";
  EXPECT_FALSE(InstalledLink().TakeFailure());
}

struct EnableCase {
  const char* name;
  void (*set_up)(SimulatedTarget& target);
  bool answered;
};

void PrintTo(const EnableCase& c, std::ostream* os) { *os << c.name; }

class ArduinoIspEnableTest : public ArduinoIspCableTest, public ::testing::WithParamInterface<EnableCase> {};

// The sketch gives back no echo: a chip that drives MISO is one that
// answers, a line that nobody drives is none.
TEST_P(ArduinoIspEnableTest, IsAnsweredOnlyByAChipThatDrivesMiso) {
  GetParam().set_up(target);
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EnterProgramming();
  EXPECT_EQ(ProgrammingEnable(), GetParam().answered);
  ReleaseTarget();
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ArduinoIspEnableTest,
    ::testing::Values(EnableCase{"AnAtmega103", [](SimulatedTarget&) {}, true},
                      EnableCase{"NoneWithMisoLow", [](SimulatedTarget& t) { t.Unplug(false); }, false},
                      EnableCase{"NoneWithMisoHigh", [](SimulatedTarget& t) { t.Unplug(true); }, false},
                      EnableCase{"AnotherSignature",
                                 [](SimulatedTarget& t) { t.SetSignature({0x55, 0x01, 0x02}); }, true}),
    [](const ::testing::TestParamInfo<EnableCase>& info) { return info.param.name; });

struct InUseCase {
  const char* name;
  void (*fault)(FakeIspSketch& sketch, FakeSerialRecord& serial);
  std::string lead;
};

void PrintTo(const InUseCase& c, std::ostream* os) { *os << c.name; }

class ArduinoIspInUseTest : public ArduinoIspCableTest, public ::testing::WithParamInterface<InUseCase> {};

// After the failure nothing more is sent, every command reads 0, and each
// try says the failure again.
TEST_P(ArduinoIspInUseTest, IsTheCablesFailureAndNothingMoreIsSent) {
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_FALSE(cable.error) << Sentence(*cable.error);
  EnterProgramming();
  ASSERT_TRUE(ProgrammingEnable());
  GetParam().fault(sketch, serial);
  const std::uint64_t started = clock.Microseconds();
  EXPECT_EQ(ReadProgramMemory(0, false), 0);
  EXPECT_LT(clock.Microseconds() - started, 3'000'000U) << "gave up in bounded time";
  std::optional<Error> failure = InstalledLink().TakeFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, Error::Kind::Cable);
  EXPECT_EQ(Sentence(*failure).find(GetParam().lead), 0U) << Sentence(*failure);
  const std::uint64_t heard = sketch.bytes_heard;
  EXPECT_FALSE(ProgrammingEnable());
  EXPECT_EQ(sketch.bytes_heard, heard);
  failure = InstalledLink().TakeFailure();
  ASSERT_TRUE(failure);
  EXPECT_EQ(Sentence(*failure).find(GetParam().lead), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ArduinoIspInUseTest,
    ::testing::Values(
        InUseCase{"HungUp", [](FakeIspSketch& s, FakeSerialRecord& r) { r.hang_up_after_commands = s.commands; },
                  "The cable failed: the serial port /dev/ttyACM0 hung up ("},
        InUseCase{"Silent", [](FakeIspSketch& s, FakeSerialRecord&) { s.faults.silent = true; },
                  "The cable failed: the board on /dev/ttyACM0 stopped answering"},
        InUseCase{"OutOfTurn",
                  [](FakeIspSketch& s, FakeSerialRecord&) { s.faults.garble_from_command = s.commands + 1; },
                  "The cable failed: the board on /dev/ttyACM0 answered out of turn (it sent 0x78 where the ISP "
                  "sketch sends 0x14)"}),
    [](const ::testing::TestParamInfo<InUseCase>& info) { return info.param.name; });

struct StartCase {
  const char* name;
  void (*fault)(FakeIspSketch& sketch, FakeSerialRecord& serial);
  std::string sentence;  // %s: the system's text for the errno
  int error_number = 0;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class ArduinoIspStartTest : public ArduinoIspCableTest, public ::testing::WithParamInterface<StartCase> {};

// Nothing reaches the target of a board that is not the sketch.
TEST_P(ArduinoIspStartTest, IsRefusedWithItsCauseAndWhatToDo) {
  GetParam().fault(sketch, serial);
  const Opening<Cable> cable = Cable::Open(options);
  ASSERT_TRUE(cable.error);
  std::string expected = GetParam().sentence;
  if (const std::size_t mark = expected.find("%s"); mark != std::string::npos) {
    expected.replace(mark, 2, std::strerror(GetParam().error_number));
  }
  EXPECT_EQ(Sentence(*cable.error), expected);
  EXPECT_LT(clock.Microseconds(), 15'000'000U) << "gave up in bounded time";
  EXPECT_EQ(target.Counters().instructions.programming_enables, 0U);
  EXPECT_TRUE(serial.opens == 0 || serial.closed);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, ArduinoIspStartTest,
    ::testing::Values(
        StartCase{"Silent", [](FakeIspSketch& s, FakeSerialRecord&) { s.faults.silent = true; },
                  "Can't use the Arduino on /dev/ttyACM0 (no board answers on /dev/ttyACM0: is the ISP sketch "
                  "loaded, and is the baud rate the sketch's?). Load the ISP sketch from the Arduino examples "
                  "onto the board, and give --baud the rate it was built for (19200 unless it was changed); "
                  "kavro-cli cables lists the serial ports that look like boards."},
        StartCase{"Garbage", [](FakeIspSketch& s, FakeSerialRecord&) { s.faults.garble_from_command = 1; },
                  "Can't use the Arduino on /dev/ttyACM0 (no board answers on /dev/ttyACM0: is the ISP sketch "
                  "loaded, and is the baud rate the sketch's?). Load the ISP sketch from the Arduino examples "
                  "onto the board, and give --baud the rate it was built for (19200 unless it was changed); "
                  "kavro-cli cables lists the serial ports that look like boards."},
        StartCase{"Chatters", [](FakeIspSketch& s, FakeSerialRecord&) { s.faults.chatters = true; },
                  "Can't use the Arduino on /dev/ttyACM0 (no board answers on /dev/ttyACM0: is the ISP sketch "
                  "loaded, and is the baud rate the sketch's?). Load the ISP sketch from the Arduino examples "
                  "onto the board, and give --baud the rate it was built for (19200 unless it was changed); "
                  "kavro-cli cables lists the serial ports that look like boards."},
        StartCase{"AnotherSketch", [](FakeIspSketch& s, FakeSerialRecord&) { s.faults.sign_on = "AVR STK"; },
                  "Can't use the Arduino on /dev/ttyACM0 (the board answers, but not as the ISP sketch: it signs "
                  "on as 'AVR STK'). Load the ISP sketch from the Arduino examples onto the board; nothing was "
                  "sent to the target."},
        StartCase{"NoSuchPort", [](FakeIspSketch&, FakeSerialRecord& r) { r.open_error = ENOENT; },
                  "Can't open the serial port /dev/ttyACM0 (%s). There is no such serial port: plug the board "
                  "in; kavro-cli cables lists the ports that look like boards.",
                  ENOENT},
        StartCase{"NotOurs", [](FakeIspSketch&, FakeSerialRecord& r) { r.open_error = EACCES; },
                  "Can't open the serial port /dev/ttyACM0 (%s). Add your user to the dialout group (usermod "
                  "-aG dialout USER, then log in again).",
                  EACCES},
        StartCase{"InUse", [](FakeIspSketch&, FakeSerialRecord& r) { r.open_error = EBUSY; },
                  "Can't open the serial port /dev/ttyACM0 (%s). Another program (a serial monitor, the "
                  "Arduino IDE) has the port open: close it and try again.",
                  EBUSY}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// --wait tries a port that another program holds open again until it is
// free, and stops at Ctrl+C.
TEST_F(ArduinoIspCableTest, WaitsForAPortInUseUntilItIsFreeOrCtrlC) {
  int refusals = 3;
  InstallSerialPortOpener([this, &refusals, open = FakeSerialOpener(sketch, clock, serial)](
                              const std::string& name, std::uint32_t baud, bool wait) -> Opening<SerialPort> {
    if (refusals > 0) {
      --refusals;
      return {nullptr, Error{Error::Kind::Cable, name, EBUSY, {}}};
    }
    return open(name, baud, wait);
  });
  options.wait_for_cable = true;
  {
    const Opening<Cable> cable = Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EXPECT_EQ(refusals, 0);
  }
  refusals = 1000000;
  RequestInterruption(SIGINT);
  const Opening<Cable> interrupted = Cable::Open(options);
  RequestInterruption(0);
  ASSERT_TRUE(interrupted.error);
  EXPECT_EQ(Sentence(*interrupted.error),
            "Can't use the serial port /dev/ttyACM0 (the wait for the other program was interrupted). Nothing was "
            "done.");
}

struct Parsed {
  CableOptions options;
  std::optional<Error> problem;
};

Parsed Parse(const std::vector<std::string>& arguments) {
  Parsed parsed;
  const std::unique_ptr<CLI::App> app = MakeCommandLine("kavro-cli", "1", "Usage: kavro-cli", "");
  AddCableOptions(*app, parsed.options);
  std::ostringstream out;
  parsed.problem = ParseCommandLine(*app, arguments, out).problem;
  return parsed;
}

TEST(ArduinoIspOptionsTest, TakeThePortAndTheSketchsRate) {
  const Parsed by_default = Parse({"--arduino-isp", "COM3"});
  ASSERT_FALSE(by_default.problem) << Sentence(*by_default.problem);
  EXPECT_EQ(by_default.options.entry, &ArduinoIspCable());
  EXPECT_EQ(ArduinoIspSettingsOf(by_default.options), (ArduinoIspSettings{"COM3", 19200}));
  const Parsed fast = Parse({"--arduino-isp", "/dev/ttyUSB0", "--baud", "115200"});
  ASSERT_FALSE(fast.problem) << Sentence(*fast.problem);
  EXPECT_EQ(ArduinoIspSettingsOf(fast.options).baud, 115200U);
}

TEST(ArduinoIspOptionsTest, RefuseWhatHasNoMeaningForTheSketch) {
  for (const auto& [arguments, sentence] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--arduino-isp", "COM3", "--baud", "12345"},
            "--baud takes the sketch's baud rate: 9600, 19200, 38400, 57600 or 115200, not '12345'."},
           {{"--simulate", "--baud", "19200"}, "--baud goes with --arduino-isp."},
           {{"--arduino-isp", "COM3", "--sck-hz", "100000"},
            "--sck-hz has no meaning for --arduino-isp: the ISP sketch sets its own SPI clock (about 125 kHz on "
            "a 16 MHz board)."},
           {{"--arduino-isp", "COM3", "--pace", "5"},
            "--pace has no meaning for --arduino-isp: the ISP sketch clocks whole instructions itself."},
       }) {
    const Parsed parsed = Parse(arguments);
    ASSERT_TRUE(parsed.problem) << sentence;
    EXPECT_EQ(Sentence(*parsed.problem), sentence);
  }
}

}  // namespace
