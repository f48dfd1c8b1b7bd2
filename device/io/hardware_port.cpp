#include "device/io/hardware_port.h"

#include "device/io/direct_io_backend.h"
#include "device/io/ppdev_backend.h"

PortAccess DefaultPortAccess() { return PortAccess::Ppdev; }

bool SystemOffers(PortAccess access) { return access != PortAccess::InpOut; }

Opening<PortBackend> OpenHardwarePort(const PortRequest& request) {
  switch (request.access) {
    case PortAccess::Ppdev:
      return OpenPpdevPort(request.device_path, request.wait);
    case PortAccess::DirectIo:
      return OpenDirectIoPort(request.base_address);
    case PortAccess::InpOut:
      break;
  }
  return {nullptr, Error{Error::Kind::LoadInpOut, "inpoutx64.dll", 0, "it is a Windows DLL"}};
}
