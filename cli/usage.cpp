#include "cli/usage.h"

#include <string_view>

#include "cable/cable_options.h"
#include "commands/exit_codes.h"
#include "kavro_version.h"

namespace {

// help2man makes the man page from this text: a command's own options sit
// deeper than its description, their further lines under their own text, so
// that they become a list of options instead of joining the description.
constexpr std::string_view kUsage =
    R"(Usage: kavro-cli [CABLE OPTIONS] COMMAND [ARGUMENTS]

Upgrades the firmware of the KAVRO device, an ATmega103, through the PC's
parallel port.

Commands:
  upgrade FILE [--verify]
      Loads the upgrade file FILE (Intel HEX, *.ufw) as the Load button does,
      then erases the device, checks its signature, writes every page of the
      file that is not blank and programs the lock bits. Nothing is sent to
      the device when the file cannot be loaded.
        --verify  reads every written page back before locking; a difference
                  stops the upgrade with "FLASH Verification FAULT!!!" and the
                  device unlocked.
  verify FILE
      Compares the device's flash with FILE and its EEPROM with 0xFF. A
      locked device cannot be read back and fails.
  blank-check
      Tests that the device's whole flash reads 0xFF.
  check
      Finds the device, names it from its signature and prints the three
      signature bytes.
  info FILE [--image OUT.bin]
      Loads the upgrade file FILE into an erased 128 KiB flash image as the
      Load button does, and prints what the image holds: the number of bytes
      other than 0xFF, the address ranges they fill, the number of pages that
      are not blank and a map of all 512 pages. Needs no device.
        --image OUT.bin  also writes the 131072-byte image to OUT.bin, even
                         when a bad record stops the load part way.

)";

constexpr std::string_view kUsageEnd = R"(
Options:
  -h, --help  show this text
  --version   show the version

The command's result, the text the window's message box would show, goes to
stdout; a progress bar goes to stderr when it is a terminal.

Exit status: 0 success, 1 the device or a check failed, 2 a usage, file or
port error.
)";

}  // namespace

void PrintUsage(std::ostream& out) { out << kUsage << kCableOptionsHelp << kUsageEnd; }

void PrintVersion(std::ostream& out) { out << "kavro-cli " << kKavroVersion << "\n"; }

int UsageError(std::ostream& err, const Error& error) {
  err << "kavro-cli: " << Sentence(error) << "\nTry 'kavro-cli --help' for more information.\n";
  return kExitUsageOrFileError;
}
