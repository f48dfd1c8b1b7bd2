#include <windows.h>

#include "cables/usbasp/libusb_calls.h"
#include "cables/windows_dll.h"

namespace {

constexpr const char* kLibusbDll = "libusb-1.0.dll";

Error DllFailure(Error error) {
  error.lead = "Can't load libusb's DLL " + error.object;
  error.hint = "Put the 64-bit " + error.object +
               " of libusb's Windows release (its MinGW64 folder) beside the program, then try "
               "again.";
  return error;
}

template <typename Function>
void Take(HMODULE dll, const char* name, Function& function, const char*& missing) {
  function = DllExport<Function>(dll, name);
  if (function == nullptr && missing == nullptr) {
    missing = name;
  }
}

// The DLL's exports, once for the whole run: the DLL stays loaded.
struct Loaded {
  LibusbCalls calls{};
  std::optional<Error> error;

  Loaded() {
    const HMODULE dll = LoadLibraryW(L"libusb-1.0.dll");
    if (dll == nullptr) {
      error = DllFailure(DllNotLoaded(kLibusbDll, GetLastError()));
      return;
    }
    const char* missing = nullptr;
    Take(dll, "libusb_init", calls.init, missing);
    Take(dll, "libusb_exit", calls.exit, missing);
    Take(dll, "libusb_get_device_list", calls.get_device_list, missing);
    Take(dll, "libusb_free_device_list", calls.free_device_list, missing);
    Take(dll, "libusb_get_device_descriptor", calls.get_device_descriptor, missing);
    Take(dll, "libusb_get_bus_number", calls.get_bus_number, missing);
    Take(dll, "libusb_get_device_address", calls.get_device_address, missing);
    Take(dll, "libusb_open", calls.open, missing);
    Take(dll, "libusb_close", calls.close, missing);
    Take(dll, "libusb_claim_interface", calls.claim_interface, missing);
    Take(dll, "libusb_release_interface", calls.release_interface, missing);
    Take(dll, "libusb_get_string_descriptor_ascii", calls.get_string_descriptor_ascii, missing);
    Take(dll, "libusb_control_transfer", calls.control_transfer, missing);
    if (missing != nullptr) {
      error = DllFailure(Error{Error::Kind::Cable, kLibusbDll, 0, std::string("it lacks ") + missing});
      FreeLibrary(dll);
    }
  }
};

}  // namespace

const LibusbCalls* SystemLibusbCalls(std::optional<Error>& error) {
  static const Loaded loaded;
  if (loaded.error) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.calls;
}
