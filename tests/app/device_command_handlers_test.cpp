#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/pending_events.h"
#include "device/memory_images.h"
#include "sim/simulated_target.h"
#include "forms_fixture.h"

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
  const Error error{Error::Kind::OpenPort, "/dev/parport0", EACCES, {}};
  glavna->SetCableError(error);
  glavna->SpeedButton3->click();
  glavna->CheckDevice1Click();
  const ShownBox refusal{BoxKind::Message, "The cable cannot be used: " + Sentence(error)};
  EXPECT_EQ(boxes, (std::vector<ShownBox>{refusal, refusal}));
  EXPECT_EQ(target.Counters().port_writes, writes_at_start_up);
}

}  // namespace
