// Each cable's failures in its own words: the lead, the reason and what to
// do, as Sentence() puts them together.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cables/gpio/gpio_cable.h"
#include "cables/gpio/gpio_failure.h"
#include "cables/parallel/direct_io_cable.h"
#include "cables/parallel/inpout_cable.h"
#include "cables/parallel/ppdev_cable.h"
#include "cables/parallel/ppdev_failure.h"

namespace {

struct HintCase {
  const char* name;
  const CableEntry& (*cable)();
  Error error;           // as the cable's backend gives it
  std::string sentence;  // %s: the system's text for the errno
};

void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

std::string Expected(const HintCase& c) {
  std::string sentence = c.sentence;
  if (const std::size_t mark = sentence.find("%s"); mark != std::string::npos) {
    sentence.replace(mark, 2, std::strerror(c.error.error_number));
  }
  return sentence;
}

constexpr const char* kLoadDrivers =
    "Load the kernel's parallel-port drivers (modprobe parport_pc ppdev) and make sure the port "
    "is enabled in the computer's firmware setup.";
constexpr const char* kLpGroup =
    "Add your user to the lp group (usermod -aG lp USER, then log in again) or give the device to "
    "your user with a udev rule.";

Error Failure(const char* object, int error_number, const char* reason = "") {
  return {Error::Kind::Cable, object, error_number, reason};
}

std::string Port(const std::string& hint) {
  return "Can't open the parallel port /dev/parport0 (%s). " + hint;
}

class CableHintTest : public ::testing::TestWithParam<HintCase> {};

TEST_P(CableHintTest, NamesWhatFailedTheReasonAndWhatToDo) {
  EXPECT_EQ(Sentence(Explained(GetParam().cable(), GetParam().error)), Expected(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CableHintTest,
    ::testing::Values(
        HintCase{"PortMissing", PpdevCable, Failure("/dev/parport0", ENOENT), Port(kLoadDrivers)},
        HintCase{"PortWithoutDriver", PpdevCable, Failure("/dev/parport0", ENODEV), Port(kLoadDrivers)},
        HintCase{"PortWithoutHardwareOrHeldByLp", PpdevCable, Failure("/dev/parport0", ENXIO),
                 "Can't open the parallel port /dev/parport0 (%s). Either no port is behind the "
                 "device node: load the kernel's parallel-port driver (modprobe parport_pc) and make "
                 "sure the port is enabled in the computer's firmware setup; or the printer driver "
                 "holds the port: unload it (modprobe -r lp)."},
        HintCase{"PortNotOurs", PpdevCable, Failure("/dev/parport0", EACCES), Port(kLpGroup)},
        HintCase{"PortNotPermitted", PpdevCable, Failure("/dev/parport0", EPERM), Port(kLpGroup)},
        HintCase{"PortHeld", PpdevCable, Failure("/dev/parport0", EBUSY),
                 "Can't open the parallel port /dev/parport0 (%s). The printer driver or another "
                 "program holds the port: unload the lp module (modprobe -r lp) or close the other "
                 "program."},
        HintCase{"PortOtherError", PpdevCable, Failure("/dev/parport0", EIO),
                 "Can't open the parallel port /dev/parport0 (%s). Check the port and try again."},
        HintCase{"NoParallelPort", PpdevCable, Failure("/dev/usb/lp0", ENOTTY),
                 "Can't open the parallel port /dev/usb/lp0 (it is not a parallel port that can "
                 "drive single lines). USB printer adapters cannot do that; connect the cable to a "
                 "real parallel port."},
        HintCase{"GpioChipMissing", GpioCable, Failure("gpiochip7", ENOENT),
                 "Can't use the GPIO lines of gpiochip7 (%s). There is no such GPIO chip: "
                 "gpiodetect lists them, as gpiochipN."},
        HintCase{"GpioNotOurs", GpioCable, Failure("gpiochip0", EACCES),
                 "Can't use the GPIO lines of gpiochip0 (%s). Add your user to the gpio group "
                 "(usermod -aG gpio USER, then log in again) or give /dev/gpiochip* to your user "
                 "with a udev rule."},
        HintCase{"GpioLineTaken", GpioCable, Failure("gpiochip0", EBUSY, "line 10 is in use by spi0"),
                 "Can't use the GPIO lines of gpiochip0 (line 10 is in use by spi0). Free the line "
                 "(for an SPI driver such as spi0, turn the SPI interface off) or choose other "
                 "lines."},
        HintCase{"GpioLineBeyondTheChip", GpioCable,
                 Failure("gpiochip0", ERANGE, "line 40 is beyond its 32 lines"),
                 "Can't use the GPIO lines of gpiochip0 (line 40 is beyond its 32 lines). Choose "
                 "offsets within the chip's lines: gpioinfo lists them."},
        HintCase{"DirectIoOffX86", DirectIoCable,
                 Failure("0x378", 0, "direct port I/O exists only on x86 PCs"),
                 "Can't reach the port registers at 0x378 directly (direct port I/O exists only on "
                 "x86 PCs). Use the default access through /dev/parport0 instead."},
        HintCase{"InpOutNot64Bit", InpOutCable, Failure("inpoutx64.dll", 0, "it is not a 64-bit DLL"),
                 "Can't load the port driver's DLL inpoutx64.dll (it is not a 64-bit DLL). Put the "
                 "64-bit inpoutx64.dll beside the program or in a folder on the PATH, then try "
                 "again."},
        HintCase{"InpOutDriverStopped", InpOutCable,
                 Failure("inpoutx64.dll", ENODEV, "its driver is not running"),
                 "Can't reach the parallel port through inpoutx64.dll (its driver is not running). "
                 "Run the program once as administrator, so that inpoutx64.dll installs its "
                 "driver, then try again."}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return info.param.name; });

TEST(DirectIoHintTest, SaysWhatIsMissingForTheUserAndForRoot) {
  const struct {
    int error_number;
    bool as_root;
    const char* hint;
  } cases[] = {
      {EPERM, false,
       "Direct I/O needs root or the CAP_SYS_RAWIO capability; the default access through "
       "/dev/parport0 needs neither."},
      {ENOSYS, false,
       "This system does not allow direct port access (ENOSYS: the kernel has no port I/O). Use "
       "the default access through /dev/parport0 instead."},
      {EPERM, true,
       "This system does not allow direct port access, even to root (EPERM): a container without "
       "CAP_SYS_RAWIO, or a kernel without port I/O. Use the default access through /dev/parport0 "
       "instead."},
      {ENOSYS, true,
       "This system does not allow direct port access, even to root (ENOSYS): a container without "
       "CAP_SYS_RAWIO, or a kernel without port I/O. Use the default access through /dev/parport0 "
       "instead."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirectIoHint(c.error_number, c.as_root), c.hint) << c.error_number << " " << c.as_root;
  }
  const Error refused = Explained(DirectIoCable(), {Error::Kind::Cable, "0x378", EPERM, {}});
  EXPECT_EQ(Sentence(refused), "Can't reach the port registers at 0x378 directly (" +
                                   std::string(std::strerror(EPERM)) + "). " + refused.hint);
}

// A port or lines that were open and failed in the middle of a run, as the
// backends keep them: the lead names what was being done.
TEST(CableFailureInUseTest, NamesWhatWasBeingDoneAndWhatToDo) {
  constexpr const char* kPortGone =
      "Check that the port is still there (ls /dev/parport*) and its drivers are loaded (modprobe "
      "parport_pc ppdev), then run the command again.";
  const struct {
    const char* name;
    Error error;
    const char* lead;
    const char* hint;
  } cases[] = {
      {"PortGoneWhileWritten", PpdevFailureInUse("/dev/parport0", true, ENODEV),
       "The cable failed: writing the port /dev/parport0", kPortGone},
      {"PortGoneWhileRead", PpdevFailureInUse("/dev/parport0", false, ENXIO),
       "The cable failed: reading the port /dev/parport0", kPortGone},
      {"PortFailedOtherwise", PpdevFailureInUse("/dev/parport0", false, EIO),
       "The cable failed: reading the port /dev/parport0",
       "Check the cable and the port, then run the command again."},
      {"GpioGoneWhileSet", GpioFailureInUse("gpiochip0", true, ENODEV),
       "The cable failed: setting the GPIO lines of gpiochip0",
       "Check that the GPIO chip is still there (gpiodetect lists them), then run the command "
       "again."},
      {"GpioFailedOtherwise", GpioFailureInUse("gpiochip0", false, EIO),
       "The cable failed: reading the GPIO line of gpiochip0",
       "Check the cable and its lines, then run the command again."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.kind, Error::Kind::Cable) << c.name;
    EXPECT_EQ(Sentence(c.error), std::string(c.lead) + " (" + std::strerror(c.error.error_number) +
                                     "). " + c.hint)
        << c.name;
  }
}

}  // namespace
