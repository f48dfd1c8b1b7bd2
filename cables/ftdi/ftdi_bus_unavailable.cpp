#include <cerrno>

#include "cables/ftdi/ftdi_bus.h"

namespace {

// The build for a system without libftdi.
class UnavailableFtdiBus final : public FtdiBus {
 public:
  FtdiListing List() override { return {{}, Missing()}; }
  Opening<FtdiChip> Open(const FtdiDeviceInfo&) override { return {nullptr, Missing()}; }

 private:
  static Error Missing() { return {Error::Kind::Cable, {}, ENOSYS, "this build has no FTDI support"}; }
};

}  // namespace

std::unique_ptr<FtdiBus> OpenFtdiBus() { return std::make_unique<UnavailableFtdiBus>(); }
