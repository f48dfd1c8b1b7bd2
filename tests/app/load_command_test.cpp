#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/pending_events.h"
#include "device/exception.h"
#include "device/memory_images.h"
#include "forms_fixture.h"

namespace {

constexpr const char* kTwoSegmentFile =
    ":020000020000FC\n"
    ":0400100001020304E2\n"
    ":020000021000EC\n"
    ":02000000A1B2AB\n"
    ":00000001FF\n";

// A file whose second data byte is not a number.
constexpr const char* kG7File = ":02000000AAG7FF\n";

class LoadCommandTest : public FormsTest {
 protected:
  QString WriteFile(const char* name, const char* text) {
    const QString path = directory_.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
  }

  // Loads the two-segment file, the state the failure cases start from.
  void LoadTwoSegmentFile() {
    dialog_answers.push_back(WriteFile("first.ufw", kTwoSegmentFile));
    glavna->SpeedButton1->click();
    ASSERT_TRUE(boxes.empty());
    ASSERT_EQ(FlashImage[0x10000], 0xA1);
  }

  bool FileLoadLampIsIdle() const {
    return glavna->SpeedButton11->Glyph() == glavna->SpeedButton8->Glyph();
  }
  bool FileLoadLampIsBusy() const {
    return glavna->SpeedButton11->Glyph() == glavna->SpeedButton6->Glyph();
  }

  std::vector<std::uint8_t> Flash() const { return {FlashImage, FlashImage + FlashSize}; }

  QTemporaryDir directory_;
};

TEST_F(LoadCommandTest, ReadsTheChosenFileIntoAClearedImage) {
  FlashImage[0x200] = 0x55;
  dialog_answers.push_back(WriteFile("upgrade.ufw", kTwoSegmentFile));
  glavna->CGauge1->SetMaxValue(512);
  glavna->CGauge1->SetProgress(300);

  glavna->SpeedButton1->click();

  EXPECT_EQ(dialog_filters, std::vector<std::string>{"*.ufw"});
  std::vector<std::uint8_t> expected(FlashSize, 0xFF);
  expected[0x10] = 0x01;
  expected[0x11] = 0x02;
  expected[0x12] = 0x03;
  expected[0x13] = 0x04;
  expected[0x10000] = 0xA1;
  expected[0x10001] = 0xB2;
  EXPECT_EQ(Flash(), expected);
  EXPECT_EQ(glavna->CGauge1->MaxValue(), 100);
  EXPECT_EQ(glavna->CGauge1->Progress(), 100);
  EXPECT_TRUE(FileLoadLampIsIdle());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LoadCommandTest, TheLampIsPaintedRedBeforeTheDialogAndGreenAtTheEnd) {
  std::vector<std::string> seen;
  const PendingEventsProcessor previous = ReplaceProcessMessages(
      [&] { seen.push_back(FileLoadLampIsBusy() ? "events, lamp red" : "events, lamp green"); });
  OpenDialog::ReplaceChooser([&](const QString&) -> std::optional<QString> {
    seen.push_back(FileLoadLampIsBusy() ? "dialog, lamp red" : "dialog, lamp green");
    return WriteFile("upgrade.ufw", kTwoSegmentFile);
  });

  glavna->SpeedButton1->click();

  ReplaceProcessMessages(previous);
  EXPECT_EQ(seen, (std::vector<std::string>{"events, lamp red", "dialog, lamp red",
                                            "events, lamp green"}));
}

TEST_F(LoadCommandTest, CancelKeepsTheEarlierImage) {
  LoadTwoSegmentFile();
  const std::vector<std::uint8_t> loaded = Flash();

  glavna->SpeedButton1->click();

  EXPECT_EQ(boxes, (std::vector<ShownBox>{{BoxKind::Message, "Can't open file!"}}));
  EXPECT_EQ(glavna->CGauge1->Progress(), 0);
  EXPECT_TRUE(FileLoadLampIsIdle());
  EXPECT_EQ(Flash(), loaded);
}

// The dialog does not insist that the file exists: a name that cannot be
// opened is reported like a cancel, and the earlier image stays.
TEST_F(LoadCommandTest, AFileThatCannotBeOpenedKeepsTheEarlierImage) {
  LoadTwoSegmentFile();
  const std::vector<std::uint8_t> loaded = Flash();
  for (const QString& name : {directory_.filePath(QStringLiteral("missing.ufw")),
                              directory_.path()}) {
    SCOPED_TRACE(name.toStdString());
    boxes.clear();
    glavna->CGauge1->SetProgress(100);
    dialog_answers.push_back(name);

    glavna->SpeedButton1->click();

    EXPECT_EQ(boxes, (std::vector<ShownBox>{{BoxKind::Message, "Can't open file!"}}));
    EXPECT_EQ(glavna->CGauge1->Progress(), 0);
    EXPECT_TRUE(FileLoadLampIsIdle());
    EXPECT_EQ(Flash(), loaded);
  }
}

TEST_F(LoadCommandTest, AFieldThatIsNotANumberIsReportedAndLeavesTheLampRed) {
  LoadTwoSegmentFile();
  glavna->CGauge1->SetProgress(40);
  dialog_answers.push_back(WriteFile("bad.ufw", kG7File));

  glavna->SpeedButton1->click();

  EXPECT_EQ(boxes,
            (std::vector<ShownBox>{{BoxKind::Error, "'0xG7' is not a valid integer value."}}));
  EXPECT_TRUE(FileLoadLampIsBusy());
  EXPECT_EQ(glavna->CGauge1->Progress(), 40);
  std::vector<std::uint8_t> expected(FlashSize, 0xFF);
  expected[0] = 0xAA;
  EXPECT_EQ(Flash(), expected);

  // The program goes on: the next Load works and turns the lamp green.
  boxes.clear();
  dialog_answers.push_back(WriteFile("good.ufw", kTwoSegmentFile));
  glavna->SpeedButton1->click();
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(FileLoadLampIsIdle());
  EXPECT_EQ(glavna->CGauge1->Progress(), 100);
}

TEST_F(LoadCommandTest, OurOwnReadErrorsSayWhichLineTheyAroseIn) {
  dialog_answers.push_back(WriteFile("outside.ufw", ":020000021000EC\n:04FFFE00A1A2A3A475\n"));
  glavna->SpeedButton1->click();
  EXPECT_EQ(boxes, (std::vector<ShownBox>{
                       {BoxKind::Error,
                        "Line 2: Address 0x20000 is outside the flash (0x00000 to 0x1FFFF)."}}));
}

TEST_F(LoadCommandTest, AWrongChecksumLoadsTheFileWithAWarningThatNamesTheLine) {
  dialog_answers.push_back(WriteFile("checksum.ufw", ":020000021000EC\r\n:0100300055FF\r\n"));
  glavna->SpeedButton1->click();
  EXPECT_EQ(boxes, (std::vector<ShownBox>{
                       {BoxKind::Message,
                        "Line 2 of the upgrade file: wrong checksum (the checksum is 0xFF, but the "
                        "record's bytes need 0x7A). The file was loaded as it stands: check it "
                        "before programming."}}));
  EXPECT_EQ(FlashImage[0x10030], 0x55);
  EXPECT_EQ(glavna->CGauge1->Progress(), 100);
  EXPECT_TRUE(FileLoadLampIsIdle());
}

TEST_F(LoadCommandTest, TheConversionErrorLeavesTheHandler) {
  dialog_answers.push_back(WriteFile("bad.ufw", kG7File));
  EXPECT_THROW(glavna->SpeedButton1Click(), EConvertError);
}

// A command that processes events may see another click on Load; that
// click must not start a second, nested load.
TEST_F(LoadCommandTest, AClickWhileLoadingIsIgnored) {
  int dialogs = 0;
  OpenDialog::ReplaceChooser([&](const QString&) -> std::optional<QString> {
    ++dialogs;
    glavna->SpeedButton1->click();
    return WriteFile("upgrade.ufw", kTwoSegmentFile);
  });

  glavna->SpeedButton1->click();

  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(FlashImage[0x10000], 0xA1);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
