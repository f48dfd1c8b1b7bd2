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
  upgrade FILE [--no-verify] [--ignore-checksums]
      Loads the upgrade file FILE (Intel HEX, *.ufw) as the Load button does,
      then erases the device, checks its signature, writes every page of the
      file that is not blank and programs the lock bits. The erase, every
      page and the lock bits are read back: nothing is reported done that
      the device did not confirm, and a failure leaves it unlocked. Nothing
      is sent to the device when the file cannot be loaded, holds no data,
      or has a record with a wrong checksum.
        --no-verify         skip reading every written page back whole
                            before locking (each page is still confirmed by
                            one read)
        --verify            read them back (the default)
        --ignore-checksums  program a file whose checksums are wrong
  verify FILE
      Compares the device's flash with FILE and its EEPROM with 0xFF. A
      locked device cannot be read back and says so.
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
