// How a device command ends when the cable or the chip fails on the way,
// and how kavro-cli picks among FTDI devices that look alike: each command
// line with its exit status, its output and the report's line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cables/ftdi/ftdi_cable.h"
#include "cli_fixture.h"
#include "commands/exit_codes.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_ftdi_chip.h"

namespace {

using Json = nlohmann::json;

constexpr const char* kOnePage =
    ":0400000001020304F2\r\n"
    ":00000001FF\r\n";
constexpr const char* kNothing = ":00000001FF\r\n";
constexpr const char* kCableFailed = "kavro-cli: the cable failed: ";

const FtdiDeviceInfo kHigh{FtdiChipType::kFt232H, 0x0403, 0x6014, 0, "Single RS232-HS", "FT9Z", "001/004"};

// kavro-cli on an FTDI bus of our own whose chip drives a fresh simulated
// target, in virtual time, with a report.
class OutcomesCliTest : public SimulatedCliTest {
 protected:
  void SetUp() override {
    SimulatedCliTest::SetUp();
    bus.listing.devices = {kHigh};
    bus.chip.wiring = {.reset = 3, .clock = 0, .mosi = 1, .miso = 2};
    bus.clock = &clock_;
    InstallFtdiBusOpener(FakeFtdiBusOpener(bus));
    FreshChip();
  }
  void TearDown() override {
    InstallFtdiBusOpener({});
    std::remove(Report().c_str());
    SimulatedCliTest::TearDown();
  }

  void FreshChip() {
    target = std::make_unique<SimulatedTarget>(clock_, 0);
    bus.target = target.get();
    bus.chip.transfers = 0;
    bus.chip.failing_transfer = 0;
  }
  static std::string Report() { return Scratch(".jsonl"); }
  CliRun Run(std::vector<std::string> arguments) {
    std::remove(Report().c_str());
    arguments.insert(arguments.begin(), {"--report", Report()});
    return RunKavroCli(arguments);
  }
  static Json Record() { return Json::parse(Contents(Report())); }

  FakeFtdiBus::Record bus;
  std::unique_ptr<SimulatedTarget> target;
};

// A command as a bench runs it, on a blank chip: its arguments after
// --ftdi, with FILE for its file.
struct DeviceCommand {
  const char* name;
  std::vector<std::string> arguments;
  const char* file_text;  // what FILE holds; nullptr: FILE is an output
};

void PrintTo(const DeviceCommand& c, std::ostream* os) { *os << c.name; }

class CableFailureTest : public OutcomesCliTest, public ::testing::WithParamInterface<DeviceCommand> {};

// Every transfer of the setup and the start, then spread over the rest:
// the last one included.
std::vector<int> FailurePoints(int transfers) {
  constexpr int kEvery = 16;
  constexpr int kSpread = 16;
  std::vector<int> points;
  for (int failing = 1; failing <= transfers; ++failing) {
    if (failing <= kEvery || failing % std::max(1, transfers / kSpread) == 0 || failing == transfers) {
      points.push_back(failing);
    }
  }
  return points;
}

// Wherever the cable fails, a command says either what the chip gave it
// before the failure (the failure in the release that follows) or the
// failure alone; never a result built from the replies the failed cable
// gave, and the report records none either.
TEST_P(CableFailureTest, NoResultOfTheReadsAfterItIsSaidOrRecorded) {
  const DeviceCommand& command = GetParam();
  const std::string flash_file = Scratch(".bin");
  std::vector<std::string> arguments{"--ftdi"};
  for (const std::string& argument : command.arguments) {
    if (argument != "FILE") {
      arguments.push_back(argument);
    } else if (command.file_text != nullptr) {
      arguments.push_back(WriteUpgradeFile(command.file_text));
    } else {
      arguments.push_back(flash_file);
    }
  }
  FreshChip();
  const CliRun good = Run(arguments);
  ASSERT_EQ(good.status, kExitSuccess) << command.name << ": " << good.err;
  const std::string good_outcome = Record()["outcome"];
  const int transfers = bus.chip.transfers;
  int failures_alone = 0;
  for (const int failing : FailurePoints(transfers)) {
    FreshChip();
    std::remove(flash_file.c_str());
    bus.chip.failing_transfer = failing;
    const CliRun run = Run(arguments);
    const std::string at = std::string(command.name) + ", transfer " + std::to_string(failing);
    const Json record = Record();
    // The reset bit mode that ends the link comes after the command:
    // its failure changes nothing the command did.
    if (run.status == kExitSuccess) {
      EXPECT_EQ(failing, transfers) << at;
      EXPECT_EQ(run.out, good.out) << at;
      continue;
    }
    EXPECT_EQ(run.status, kExitUsageOrFileError) << at;
    if (run.err.find("kavro-cli: the cable cannot be used: ") == 0) {
      EXPECT_EQ(run.out, "") << at;
      continue;
    }
    ASSERT_NE(run.err.find(kCableFailed), std::string::npos) << at << ": " << run.err;
    if (record["outcome"] == "cable_failed") {
      ++failures_alone;
      EXPECT_EQ(run.out, "") << at;
      EXPECT_TRUE(record["message"].get<std::string>().starts_with("The cable failed: ")) << at;
      EXPECT_FALSE(record.contains("signature") && !record["signature"].is_null()) << at;
    } else {
      EXPECT_EQ(record["outcome"], good_outcome) << at << ": " << run.out;
      EXPECT_EQ(run.out, good.out) << at;
    }
    EXPECT_FALSE(std::ifstream(flash_file).good()) << at << ": no flash from a failed cable";
    std::remove(flash_file.c_str());
  }
  EXPECT_GT(failures_alone, 0) << command.name;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CableFailureTest,
    ::testing::Values(DeviceCommand{"check", {"check"}, nullptr},
                      DeviceCommand{"blank_check", {"blank-check"}, nullptr},
                      DeviceCommand{"verify", {"verify", "FILE"}, kNothing},
                      DeviceCommand{"read", {"read", "FILE"}, nullptr},
                      DeviceCommand{"upgrade", {"upgrade", "FILE"}, kOnePage}),
    [](const auto& info) { return std::string(info.param.name); });

// The check that the cable failed in: no device line, no signature.
TEST_F(OutcomesCliTest, ACheckWhoseCableFailedPrintsNoDeviceLine) {
  const CliRun good = Run({"--ftdi", "check"});
  ASSERT_EQ(good.out, "Device : Mega103   - 1E 01 01\nSignature read from the chip: 1E 97 01\n");
  const int transfers = bus.chip.transfers;
  FreshChip();
  bus.chip.failing_transfer = transfers / 2;
  const CliRun run = Run({"-v", "--ftdi", "check"});
  EXPECT_EQ(run.status, kExitUsageOrFileError);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.find("Signature read"), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.ends_with("the FTDI device FT232H \"Single RS232-HS\" (serial FT9Z) (No such "
                                "device). Check that the cable is still plugged in (lsusb lists it), "
                                "then run the command again.\n"))
      << run.err;
  EXPECT_NE(run.err.find(kCableFailed), std::string::npos) << run.err;
  EXPECT_EQ(Record()["outcome"], "cable_failed");
  EXPECT_EQ(Record()["exit_status"], kExitUsageOrFileError);
}

// Identical FTDI cables: a choice that several devices fit is refused as
// plain --ftdi is; one that fits a single device opens that one, and a
// serial number that reads like a selector still names its device.
TEST_F(OutcomesCliTest, AnFtdiChoiceThatSeveralDevicesFitIsRefused) {
  FtdiDeviceInfo red{FtdiChipType::kFt232R, 0x0403, 0x6001, 0, "FT232R USB UART", "A50285BI", "001/007"};
  FtdiDeviceInfo twin = red;
  twin.index = 1;
  twin.bus_address = "001/009";
  FtdiDeviceInfo named = kHigh;
  named.serial = "i:0403:6001:0";
  bus.listing.devices = {red, twin, named};
  const std::string several =
      "kavro-cli: the cable cannot be used: Several FTDI devices plugged in are --ftdi=";
  const std::string found_twins =
      " (found FT232R \"FT232R USB UART\" (serial A50285BI) and FT232R \"FT232R USB UART\" (serial "
      "A50285BI)). Choose one with --ftdi=SERIAL, --ftdi=s:VID:PID:SERIAL or --ftdi=d:ADDRESS; "
      "kavro-cli cables lists them, each with a choice that picks it alone.\n";
  const struct {
    const char* ftdi;
    int status;
    std::string err_start;
    FtdiChipType opened = FtdiChipType::kOther;
  } cases[] = {
      {"--ftdi=i:0403:6001", kExitUsageOrFileError, several + "i:0403:6001" + found_twins},
      {"--ftdi=A50285BI", kExitUsageOrFileError, several + "A50285BI" + found_twins},
      {"--ftdi=s:0403:6001:A50285BI", kExitUsageOrFileError, several + "s:0403:6001:A50285BI" + found_twins},
      {"--ftdi", kExitUsageOrFileError,
       "kavro-cli: the cable cannot be used: Several FTDI devices are plugged in and --ftdi names none"},
      {"--ftdi=i:0403:6001:0", kExitUsageOrFileError, several + "i:0403:6001:0"},
      {"--ftdi=d:001/009", kExitSuccess, "", FtdiChipType::kFt232R},
      {"--ftdi=i:0403:6014", kExitSuccess, "", FtdiChipType::kFt232H},
  };
  for (const auto& c : cases) {
    FreshChip();
    bus.opened = 0;
    bus.chip.wiring = c.opened == FtdiChipType::kFt232R ? FtdiPins{.reset = 4, .clock = 0, .mosi = 2, .miso = 1}
                                                        : FtdiPins{.reset = 3, .clock = 0, .mosi = 1, .miso = 2};
    const CliRun run = Run({c.ftdi, "check"});
    EXPECT_EQ(run.status, c.status) << c.ftdi << ": " << run.err;
    EXPECT_TRUE(run.err.starts_with(c.err_start)) << c.ftdi << ": " << run.err;
    EXPECT_EQ(bus.opened, c.status == kExitSuccess ? 1 : 0) << c.ftdi;
    if (c.status == kExitSuccess) {
      EXPECT_EQ(bus.chip.type, c.opened) << c.ftdi;
    }
  }
}

TEST_F(OutcomesCliTest, CablesSuggestsOnlyWhatPicksOneDeviceAndSaysWhatStopsOne) {
  FtdiDeviceInfo red{FtdiChipType::kFt232R, 0x0403, 0x6001, 0, "FT232R USB UART", "A50285BI", "001/007"};
  FtdiDeviceInfo twin = red;
  twin.index = 1;
  twin.bus_address = "001/009";
  twin.obstacle = Error{Error::Kind::Cable, {}, EBUSY, {}};
  FtdiDeviceInfo locked_away = kHigh;
  locked_away.obstacle = Error{Error::Kind::Cable, {}, EACCES, {}};
  bus.listing.devices = {red, twin, locked_away};
  const CliRun run = RunKavroCli({"cables"});
  EXPECT_EQ(run.status, kExitSuccess);
  EXPECT_NE(run.out.find("FTDI USB cables (--ftdi):\n"
                         "  FT232R \"FT232R USB UART\" (serial A50285BI): --ftdi=d:001/007\n"
                         "  FT232R \"FT232R USB UART\" (serial A50285BI): --ftdi=d:001/009\n"
                         "    busy. Another program holds it (a serial terminal, another programmer): "
                         "close that program. The kernel's ftdi_sio driver is no obstacle: the cable "
                         "detaches it itself.\n"
                         "  FT232H \"Single RS232-HS\" (serial FT9Z): --ftdi=FT9Z\n"
                         "    you may not open it. Install the package's udev rule"),
            std::string::npos)
      << run.out;
}

// The enable after the signature is not answered: the erase's failure, as
// the system says it; a chip lost after that enable is lost.
TEST_F(OutcomesCliTest, TheEnableAfterTheSignatureIsTheErasesFailure) {
  const struct {
    const char* unplug_after;
    const char* out;
  } cases[] = {
      {"6", "Error at eraseing device! The chip stopped answering after the erase.\n"},
      {"7", "Device lost during programming!"},
  };
  for (const auto& c : cases) {
    const CliRun run = Run({"--simulate=" + Scratch(".state"), "--simulate-fault",
                            std::string("unplug-after=") + c.unplug_after, "upgrade",
                            WriteUpgradeFile(kOnePage)});
    EXPECT_EQ(run.status, kExitDeviceOrCheckFailed) << c.unplug_after;
    EXPECT_TRUE(run.out.starts_with(c.out)) << c.unplug_after << ": " << run.out;
    std::remove(Scratch(".state").c_str());
  }
  EXPECT_EQ(Record()["outcome"], "target_lost");
}

}  // namespace
