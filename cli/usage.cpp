#include "cli/usage.h"

#include "cli/exit_codes.h"

namespace {

constexpr std::string_view kUsage =
    R"(Usage: kavro-cli COMMAND [ARGUMENTS]

Upgrades the firmware of the KAVRO device, an ATmega103, through the PC's
parallel port.

Commands:
  info FILE [--image OUT.bin]
      Loads the upgrade file FILE (Intel HEX, *.ufw) into an erased 128 KiB
      flash image as the Load button does, and prints what the image holds:
      the number of bytes other than 0xFF, the address ranges they fill, the
      number of pages that are not blank and a map of all 512 pages.
      --image OUT.bin  also writes the 131072-byte image to OUT.bin, even
                       when a bad record stops the load part way.

Options:
  -h, --help  show this text

Exit status: 0 success, 1 the device or a check failed, 2 a usage, file or
port error.
)";

}  // namespace

void PrintUsage(std::ostream& out) { out << kUsage; }

int UsageError(std::ostream& err, std::string_view problem) {
  err << "kavro-cli: " << problem << "\nTry 'kavro-cli --help' for more information.\n";
  return kExitUsageOrFileError;
}
