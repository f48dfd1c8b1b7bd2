// The main window's caption: the system's text, then the cable where it is
// not the default one, so that a simulated chip or a USB cable is never
// taken for the parallel port.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/program_arguments.h"
#include "cables/cable.h"
#include "cables/cable_command_line.h"
#include "cables/ftdi/ftdi_cable.h"
#include "forms_fixture.h"
#include "sim/simulated_target.h"
#include "tests/support/fake_ftdi_chip.h"

namespace {

constexpr const char* kSystemsCaption = "TEMBRO - Upgrading Tool";

class WindowCaptionTest : public FormsTest {
 protected:
  static CableOptions Cable(const std::vector<std::string>& line) {
    std::ostringstream out;
    std::ostringstream err;
    const ProgramParse parse = ParseProgramArguments(line, out, err);
    EXPECT_TRUE(parse.arguments) << err.str();
    return parse.arguments ? parse.arguments->cable : CableOptions{};
  }
  std::string CaptionWith(const CableOptions& cable) {
    glavna->ShowCableInCaption(CableCaption(cable));
    return glavna->windowTitle().toStdString();
  }
};

TEST_F(WindowCaptionTest, NamesTheCableAfterTheSystemsTextUnlessItIsTheDefault) {
  const struct {
    std::vector<std::string> line;
    std::string caption;
  } cases[] = {
      {{}, kSystemsCaption},
      {{"--simulate=s.bin"}, std::string(kSystemsCaption) + " - simulated chip s.bin"},
      {{"--simulate"}, std::string(kSystemsCaption) + " - simulated chip"},
      {{"--gpio", "gpiochip1:25,10,11,9"}, std::string(kSystemsCaption) + " - GPIO gpiochip1"},
      {{"--ftdi=A50285BI"}, std::string(kSystemsCaption) + " - FTDI A50285BI"},
      {{"--port", "/dev/parport1"},
       std::string(kSystemsCaption) + " - the parallel port /dev/parport1 through the kernel's driver"},
  };
  for (const auto& c : cases) {
    glavna->setWindowTitle(kSystemsCaption);
    EXPECT_EQ(CaptionWith(Cable(c.line)), c.caption) << testing::PrintToString(c.line);
  }
}

// Once opened, an FTDI cable is named by the chip found and its serial.
TEST_F(WindowCaptionTest, NamesTheFtdiDeviceOpened) {
  SimulatedTarget target(clock, 0);
  FakeFtdiBus::Record bus;
  bus.listing.devices = {{FtdiChipType::kFt232R, 0x0403, 0x6001, 0, "FT232R USB UART", "A50285BI"}};
  bus.target = &target;
  bus.clock = &clock;
  InstallFtdiBusOpener(FakeFtdiBusOpener(bus));
  const CableOptions options = Cable({"--ftdi"});
  {
    const Opening<::Cable> cable = ::Cable::Open(options);
    ASSERT_FALSE(cable.error) << Sentence(*cable.error);
    EXPECT_EQ(CaptionWith(options), std::string(kSystemsCaption) + " - FTDI FT232R A50285BI");
  }
  InstallFtdiBusOpener({});
}

}  // namespace
