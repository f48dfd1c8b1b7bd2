#include "device/io/hardware_port.h"
#include "device/io/inpout_backend.h"

PortAccess DefaultPortAccess() { return PortAccess::InpOut; }

bool SystemOffers(PortAccess access) { return access == PortAccess::InpOut; }

Opening<PortBackend> OpenHardwarePort(const PortRequest& request) {
  switch (request.access) {
    case PortAccess::InpOut:
      return OpenInpOutPort(request.base_address, request.wait);
    case PortAccess::Ppdev:
      return {nullptr,
              Error{Error::Kind::OpenPort, request.device_path, 0, "Windows has no such device"}};
    case PortAccess::DirectIo:
      break;
  }
  return {nullptr, Error{Error::Kind::DirectIo, PortAddressText(request.base_address), 0,
                         "Windows lets only drivers reach the port registers"}};
}
