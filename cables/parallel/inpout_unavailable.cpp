// The way to the port that Linux lacks: its cable is refused with the reason.
#include "cables/parallel/inpout_backend.h"

bool SystemHasInpOut() { return false; }

Opening<PortBackend> OpenInpOutPort(std::uint16_t /*base_address*/) {
  return {nullptr, Error{Error::Kind::Cable, kInpOutDll, 0, "it is a Windows DLL"}};
}
