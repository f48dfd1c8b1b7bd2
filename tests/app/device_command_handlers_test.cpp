#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/pending_events.h"
#include "cables/gpio/gpio_backend.h"
#include "commands/upgrade_command.h"
#include "device/memory_images.h"
#include "forms_fixture.h"
#include "platform/interruption.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_gpio_chip.h"
#include "tests/support/temp_folder.h"

namespace {

// The windows on a simulated chip instead of the recorder.
class DeviceCommandsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    previous_processor_ = ReplaceProcessMessages([this] {
      processing_lamps.push_back(glavna->SpeedButton9->Glyph() == glavna->SpeedButton6->Glyph()
                                     ? "red"
                                     : "green");
      if (during_processing) {
        during_processing();
      }
    });
  }
  void TearDown() override {
    ReplaceProcessMessages(previous_processor_);
    FormsTest::TearDown();
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : boxes) {
      texts.push_back(box.text);
    }
    return texts;
  }

  SimulatedTarget target{clock};
  InstalledPort on_target{target, clock};
  std::vector<std::string> processing_lamps;
  std::function<void()> during_processing;

 private:
  PendingEventsProcessor previous_processor_;
};

TEST_F(DeviceCommandsTest, ProgrammDeviceDrivesItsLampAndTheGauge) {
  FlashImage[0x100] = 0x12;
  glavna->SpeedButton3->click();

  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(target.Flash()[0x100], 0x12);
  EXPECT_EQ(processing_lamps, (std::vector<std::string>{"red", "green"}));
  EXPECT_EQ(glavna->SpeedButton9->Glyph(), glavna->SpeedButton8->Glyph());
  EXPECT_EQ(glavna->SpeedButton11->Glyph(), glavna->SpeedButton8->Glyph());
  EXPECT_EQ(glavna->CGauge1->MaxValue(), 256);
  EXPECT_EQ(glavna->CGauge1->Progress(), 255);
  EXPECT_EQ(target.Counters().timing_violations, 0U);
}

TEST_F(DeviceCommandsTest, ProgrammDeviceWithNothingLoadedSaysSoAndLeavesChipAndLampsAlone) {
  const std::uint64_t writes_at_start_up = target.Counters().port_writes;
  glavna->SpeedButton3->click();

  EXPECT_EQ(Messages(), std::vector<std::string>{"No data to program!"});
  EXPECT_EQ(target.Counters().port_writes, writes_at_start_up);
  EXPECT_TRUE(processing_lamps.empty()) << "the lamp never turned red";
  EXPECT_EQ(glavna->SpeedButton9->Glyph(), glavna->SpeedButton8->Glyph());
}

TEST_F(DeviceCommandsTest, AFailedUpgradeSaysWhatWasNotConfirmed) {
  FlashImage[0x100] = 0x12;
  target.SetBusyTimes({.flash_ms = 70});
  glavna->SpeedButton3->click();
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Page not written! The chip does not hold page 1 (0x00100) as sent; "
                            "nothing more was written. The device is not locked."});
  EXPECT_EQ(target.LockBits(), 0xFF);
}

// The command line tells where the chip differs; the window's box keeps
// the text alone.
TEST_F(DeviceCommandsTest, AFailedVerifyShowsTheTextAlone) {
  FlashImage[0x100] = 0x12;
  glavna->Verify1Click();
  target.Eeprom()[7] = 0x00;
  FlashImage[0x100] = 0xFF;
  glavna->Verify1Click();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"FLASH Verification FAULT!!!", "EEPROM Verification FAULT!!!"}));
}

TEST_F(DeviceCommandsTest, ClickDuringAReadBackCheckStartsNoSecondCommand) {
  int clicks = 0;
  during_processing = [&] {
    if (clicks++ == 3) {
      glavna->SpeedButton3->click();
      glavna->SpeedButton1->click();
    }
  };
  glavna->Verify1Click();

  EXPECT_EQ(Messages(), std::vector<std::string>{"Verifying OK"});
  EXPECT_EQ(target.Counters().instructions.chip_erases, 0U);
  EXPECT_TRUE(dialog_filters.empty()) << "the Load command did not run either";
  EXPECT_GT(clicks, 600);
}

TEST_F(DeviceCommandsTest, ChecksAreReachableThroughTheirHandlers) {
  glavna->SpeedButton2Click();
  glavna->SpeedButton5Click();
  glavna->SpeedButton4Click();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Device : Mega103   - 1E 01 01", "Device Blank",
                                                  "Verifying OK"}));
  EXPECT_EQ(glavna->CGauge1->MaxValue(), 4096);
  EXPECT_EQ(glavna->CGauge1->Progress(), 4090);
  EXPECT_TRUE(processing_lamps.end() ==
              std::find(processing_lamps.begin(), processing_lamps.end(), "red"));
}

TEST_F(DeviceCommandsTest, UnusablePortIsShownInsteadOfTouchingThePort) {
  const std::uint64_t writes_at_start_up = target.Counters().port_writes;
  const Error error{Error::Kind::Cable, "/dev/parport0", EACCES, {}, "Can't open the parallel port /dev/parport0", "Add your user to the lp group."};
  glavna->SetCableError(error);
  glavna->SpeedButton3->click();
  glavna->CheckDevice1Click();
  const ShownBox refusal{BoxKind::Message, "The cable cannot be used: " + Sentence(error)};
  EXPECT_EQ(boxes, (std::vector<ShownBox>{refusal, refusal}));
  EXPECT_EQ(target.Counters().port_writes, writes_at_start_up);
}

// The simulated chip behind GPIO lines that can go away, with the cable's
// failures asked as the program asks them.
class FailingCableTest : public DeviceCommandsTest {
 protected:
  void SetUp() override {
    DeviceCommandsTest::SetUp();
    Opening<PortBackend> port =
        OpenGpioPort({"gpiochip0", 25, 10, 11, 9}, FakeGpioOpener(record, &target));
    ASSERT_FALSE(port.error);
    gpio = std::move(port.opened);
    InstallPortBackend(gpio.get());
    glavna->SetCableFailures([this] { return gpio->TakeFailure(); });
  }
  void TearDown() override {
    InstallPortBackend(&target);
    DeviceCommandsTest::TearDown();
  }

  FakeGpioChip::Record record;
  std::unique_ptr<PortBackend> gpio;
};

// What the check made of the reads after the failure is no outcome: the
// error box alone.
TEST_F(FailingCableTest, AFailureBeforeTheOutcomeIsShownInItsPlace) {
  const ShownBox failed{BoxKind::Error,
                        "The cable failed: reading the GPIO line of gpiochip0 (No such device). "
                        "Check that the GPIO chip is still there (gpiodetect lists them), then "
                        "run the command again."};
  record.failing_read = 1;
  const TempFolder folder;
  const std::string report = (folder / "report.jsonl").string();
  glavna->SetReport(report, "GPIO lines");
  glavna->CheckDevice1Click();
  glavna->SetReport({}, {});
  EXPECT_EQ(boxes, (std::vector<ShownBox>{failed}));
  std::ifstream lines(report);
  std::string line;
  ASSERT_TRUE(std::getline(lines, line));
  const nlohmann::json check = nlohmann::json::parse(line);
  EXPECT_EQ(check["outcome"], "cable_failed");
  EXPECT_EQ(check["message"], failed.text);
  EXPECT_EQ(check["exit_status"], 2);
  EXPECT_TRUE(!check.contains("signature") || check["signature"].is_null()) << check;
}

// Only the last set, which releases the target, fails: the check itself
// succeeded, and its box says so, but the failure is not left unsaid.
TEST_F(FailingCableTest, AFailureAfterASuccessIsShownAndTakenOnce) {
  glavna->CheckDevice1Click();
  const int sets_of_a_check = record.output_calls;
  boxes.clear();
  record.failing_set = 2 * sets_of_a_check;
  glavna->CheckDevice1Click();
  ASSERT_EQ(boxes.size(), 2U);
  EXPECT_EQ(boxes[0], (ShownBox{BoxKind::Message, "Device : Mega103   - 1E 01 01"}));
  EXPECT_EQ(boxes[1].kind, BoxKind::Error);
  EXPECT_TRUE(boxes[1].text.starts_with("The cable failed: setting the GPIO lines of gpiochip0"))
      << boxes[1].text;
  boxes.clear();
  record.failing_set = 0;
  glavna->CheckDevice1Click();
  EXPECT_EQ(boxes, (std::vector<ShownBox>{{BoxKind::Message, "Device : Mega103   - 1E 01 01"}}));
}

// Programm Device after a Load, with the file chosen in the open dialog.
class ProgrammAfterLoadTest : public DeviceCommandsTest {
 protected:
  std::string Load(const std::string& text) {
    const std::filesystem::path path = folder_ / ("file" + std::to_string(++files_) + ".ufw");
    std::ofstream(path, std::ios::binary) << text;
    dialog_answers.push_back(QString::fromStdString(path.string()));
    glavna->SpeedButton1->click();
    return path.string();
  }

  // Nothing was sent to the chip since `writes`, no erase, no page, no
  // lock, and the programming lamp never turned red.
  void ExpectChipUntouchedSince(std::uint64_t writes) {
    EXPECT_EQ(std::count(processing_lamps.begin(), processing_lamps.end(), "red"), 0);
    EXPECT_EQ(target.Counters().port_writes, writes);
    EXPECT_EQ(target.Counters().instructions.chip_erases, 0U);
    EXPECT_EQ(target.LockBits(), 0xFF);
  }

  static constexpr const char* kGoodFile = ":01003000557A\n:00000001FF\n";

 private:
  TempFolder folder_;
  int files_ = 0;
};

// A Load that a bad record ends leaves the records before it in the image:
// that is not the file, and Programm Device treats it as no file at all,
// as long as no later Load has read a whole file.
TEST_F(ProgrammAfterLoadTest, APartlyReadFileIsNotProgrammed) {
  struct Case {
    const char* what;
    const char* file;
  };
  for (const Case& failed :
       {Case{"a field that is not a number", ":02000000AAG7FF\n"},
        Case{"a byte outside the flash", ":020000021000EC\n:04FFFE00A1A2A3A475\n"}}) {
    SCOPED_TRACE(failed.what);
    Load(kGoodFile);
    Load(failed.file);
    ASSERT_EQ(boxes.size(), 1U);
    ASSERT_EQ(boxes.front().kind, BoxKind::Error);
    ASSERT_TRUE(ImageHasDataToProgram()) << "the records before the failure were stored";
    boxes.clear();
    const std::uint64_t writes = target.Counters().port_writes;

    glavna->SpeedButton3->click();
    // A cancelled Load keeps the image as it was, part-way.
    glavna->SpeedButton1->click();
    glavna->SpeedButton3->click();

    EXPECT_EQ(boxes, (std::vector<ShownBox>{{BoxKind::Message, "No data to program!"},
                                            {BoxKind::Message, "Can't open file!"},
                                            {BoxKind::Message, "No data to program!"}}));
    EXPECT_TRUE(questions.empty());
    ExpectChipUntouchedSince(writes);
    boxes.clear();
  }

  Load(kGoodFile);
  glavna->SpeedButton3->click();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(target.Flash()[0x30], 0x55);
  EXPECT_EQ(target.LockBits(), 0xF9);
}

constexpr const char* kChecksumFaultFile = ":020000021000EC\n:0100300055FF\n:00000001FF\n";
constexpr const char* kChecksumQuestion =
    "Line 2 of the upgrade file: wrong checksum (the checksum is 0xFF, but the record's bytes "
    "need 0x7A). Program the device with the file as it stands?";

TEST_F(ProgrammAfterLoadTest, AFileWithChecksumFaultsIsProgrammedOnlyAfterYes) {
  Load(kChecksumFaultFile);
  boxes.clear();
  const std::uint64_t writes = target.Counters().port_writes;

  glavna->SpeedButton3->click();
  EXPECT_EQ(questions, std::vector<std::string>{kChecksumQuestion});
  EXPECT_TRUE(boxes.empty()) << "No ends the command without a message";
  ExpectChipUntouchedSince(writes);

  // Asked again at every Programm Device, until the user says Yes.
  question_answers.push_back(true);
  glavna->SpeedButton3->click();
  EXPECT_EQ(questions, (std::vector<std::string>{kChecksumQuestion, kChecksumQuestion}));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(target.Flash()[0x10030], 0x55);
  EXPECT_EQ(target.LockBits(), 0xF9);
}

TEST_F(ProgrammAfterLoadTest, OnlyTheFileNowInTheImageIsAskedAbout) {
  // A fault in a file with nothing to program: nothing to ask about.
  Load(":00000001FE\n");
  glavna->SpeedButton3->click();
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(boxes.back(), (ShownBox{BoxKind::Message, "No data to program!"}));

  // A cancelled Load, or a file that cannot be opened, keeps the faulty image.
  Load(kChecksumFaultFile);
  glavna->SpeedButton1->click();
  dialog_answers.push_back(QStringLiteral("/nonexistent/kavro.ufw"));
  glavna->SpeedButton1->click();
  glavna->SpeedButton3->click();
  EXPECT_EQ(questions, std::vector<std::string>{kChecksumQuestion});

  // A sound file replaces it.
  Load(kGoodFile);
  boxes.clear();
  glavna->SpeedButton3->click();
  EXPECT_EQ(questions.size(), 1U);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(target.Flash()[0x30], 0x55);
  EXPECT_EQ(target.Flash()[0x10030], 0xFF);
}

// The window appends a line for each device command, as kavro-cli does.
class WindowReportTest : public ProgrammAfterLoadTest {
 protected:
  void SetUp() override {
    ProgrammAfterLoadTest::SetUp();
    glavna->SetReport(report_, "a simulated ATmega103 (a fresh chip)");
  }
  void TearDown() override {
    glavna->SetReport({}, {});
    ProgrammAfterLoadTest::TearDown();
  }

  std::vector<nlohmann::json> Lines() const {
    std::ifstream file(report_);
    std::vector<nlohmann::json> lines;
    std::string line;
    while (std::getline(file, line)) {
      lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
  }

  TempFolder report_folder_;
  std::string report_ = (report_folder_ / "report.jsonl").string();
};

TEST_F(WindowReportTest, EachDeviceCommandAppendsItsLine) {
  const std::string file = Load(kGoodFile);
  glavna->SpeedButton3->click();
  glavna->CheckDevice1Click();

  const std::vector<nlohmann::json> lines = Lines();
  ASSERT_EQ(lines.size(), 2U);
  const nlohmann::json& upgrade = lines[0];
  EXPECT_EQ(upgrade["program"], "kavro-upgrade");
  EXPECT_EQ(upgrade["command"], "upgrade");
  EXPECT_EQ(upgrade["cable"], "a simulated ATmega103 (a fresh chip)");
  EXPECT_EQ(upgrade["file"], file);
  EXPECT_EQ(upgrade["file_size"], std::string(kGoodFile).size());
  // The image of one byte 0x55 at 0x30, 0xFF elsewhere.
  EXPECT_EQ(upgrade["image_sha256"],
            "722926b0b5f25df04cb8a9ed5c49fa5550c7b20b1ad4e34505d22d87ff98adbd");
  EXPECT_EQ(upgrade["pages_written"], 1);
  EXPECT_EQ(upgrade["outcome"], "upgraded");
  EXPECT_EQ(upgrade["message"], "Upgrade done") << "the window shows no box: the outcome's text";
  EXPECT_EQ(upgrade["exit_status"], 0);
  EXPECT_GE(upgrade["phases"]["erasing"].get<double>(), 0.112) << upgrade["phases"];
  EXPECT_TRUE(upgrade["phases"].contains("locking")) << upgrade["phases"];

  const nlohmann::json& check = lines[1];
  EXPECT_EQ(check["command"], "check");
  EXPECT_EQ(check["outcome"], "found_mega103");
  EXPECT_EQ(check["message"], "Device : Mega103   - 1E 01 01");
  EXPECT_EQ(check["signature"], "1e9701");
}

// A command that a signal stopped records the status the window then dies
// of, as kavro-cli's would be.
TEST_F(WindowReportTest, AnInterruptedCommandRecordsTheSignalsStatus) {
  const struct {
    int signal_number;
    int exit_status;
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const auto& c : cases) {
    during_processing = [&c] { RequestInterruption(c.signal_number); };
    glavna->SpeedButton5Click();
    during_processing = {};
    RequestInterruption(0);
  }
  const std::vector<nlohmann::json> lines = Lines();
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["outcome"], "interrupted") << cases[i].signal_number;
    EXPECT_EQ(lines[i]["exit_status"], cases[i].exit_status) << cases[i].signal_number;
  }
}

TEST_F(WindowReportTest, AReportThatIsTheLoadedFileStopsTheCommandBeforeTheChip) {
  const std::string file = Load(kGoodFile);
  boxes.clear();
  glavna->SetReport(file, "a simulated ATmega103 (a fresh chip)");
  const std::uint64_t writes = target.Counters().port_writes;
  glavna->SpeedButton3->click();

  ASSERT_EQ(boxes.size(), 1U);
  EXPECT_EQ(boxes[0].kind, BoxKind::Error);
  EXPECT_TRUE(boxes[0].text.starts_with("Can't write the report to " + file + " (it is the upgrade file"))
      << boxes[0].text;
  ExpectChipUntouchedSince(writes);
  EXPECT_EQ(std::filesystem::file_size(file), std::string(kGoodFile).size());
}

TEST_F(WindowReportTest, AReportThatCannotBeWrittenIsShownAfterTheCommandsOwnBox) {
  glavna->SetReport("/dev/full", "a simulated ATmega103 (a fresh chip)");
  glavna->CheckDevice1Click();
  ASSERT_EQ(boxes.size(), 2U);
  EXPECT_EQ(boxes[0], (ShownBox{BoxKind::Message, "Device : Mega103   - 1E 01 01"}));
  EXPECT_EQ(boxes[1].kind, BoxKind::Error);
  EXPECT_TRUE(boxes[1].text.starts_with("Can't write the report /dev/full (")) << boxes[1].text;
}

}  // namespace
