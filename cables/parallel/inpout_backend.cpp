#include "cables/parallel/inpout_backend.h"

#include <windows.h>

#include <cerrno>

#include "cables/parallel/hardware_port.h"
#include "cables/windows_dll.h"

namespace {

// The DLL's exports, declared as it documents them; x64 has one calling
// convention, so __stdcall only names it.
using Out32Function = void(__stdcall*)(short port_address, short data);
using Inp32Function = short(__stdcall*)(short port_address);
using DriverOpenFunction = BOOL(__stdcall*)();

class InpOutBackend final : public PortBackend {
 public:
  InpOutBackend(HMODULE dll, std::uint16_t base_address)
      : dll_(dll),
        out32_(DllExport<Out32Function>(dll, "Out32")),
        inp32_(DllExport<Inp32Function>(dll, "Inp32")),
        base_address_(base_address) {}
  InpOutBackend(const InpOutBackend&) = delete;
  InpOutBackend& operator=(const InpOutBackend&) = delete;
  ~InpOutBackend() override { FreeLibrary(dll_); }

  void Write(std::uint16_t address, std::uint8_t value) override {
    out32_(static_cast<short>(PortRegister(base_address_, address)), value);
  }

  // The driver reads a byte register into the low half.
  std::uint8_t Read(std::uint16_t address) override {
    return static_cast<std::uint8_t>(inp32_(static_cast<short>(PortRegister(base_address_, address))));
  }

 private:
  HMODULE dll_;
  Out32Function out32_;
  Inp32Function inp32_;
  std::uint16_t base_address_;
};

}  // namespace

bool SystemHasInpOut() { return true; }

Opening<PortBackend> OpenInpOutPort(std::uint16_t base_address) {
  const HMODULE dll = LoadLibraryW(L"inpoutx64.dll");
  if (dll == nullptr) {
    return {nullptr, DllNotLoaded(kInpOutDll, GetLastError())};
  }
  const auto driver_open = DllExport<DriverOpenFunction>(dll, "IsInpOutDriverOpen");
  if (driver_open == nullptr || GetProcAddress(dll, "Out32") == nullptr ||
      GetProcAddress(dll, "Inp32") == nullptr) {
    FreeLibrary(dll);
    return {nullptr, Error{Error::Kind::Cable, kInpOutDll, 0,
                           "it lacks Out32, Inp32 or IsInpOutDriverOpen"}};
  }
  if (!driver_open()) {
    FreeLibrary(dll);
    return {nullptr, Error{Error::Kind::Cable, kInpOutDll, ENODEV, "its driver is not running"}};
  }
  return {std::make_unique<InpOutBackend>(dll, base_address), std::nullopt};
}
