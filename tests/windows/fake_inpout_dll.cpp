// A stand-in for the InpOut driver's DLL, inpoutx64.dll, with a simulated
// ATmega103 on the port instead of a driver (tests/support/fake_chip_port.h),
// set up by KAVRO_FAKE_INPOUT, so that kavro-cli's InpOut cable runs end to
// end without hardware.
#include <windows.h>

#include <memory>

#include "tests/support/fake_chip_port.h"

namespace {

// Made at the first call, saved when the DLL is unloaded.
std::unique_ptr<FakeChipPort> port;

FakeChipPort& ThePort() {
  if (port == nullptr) {
    port = std::make_unique<FakeChipPort>("KAVRO_FAKE_INPOUT");
  }
  return *port;
}

}  // namespace

extern "C" {

__declspec(dllexport) void __stdcall Out32(short port_address, short data) {
  ThePort().Write(static_cast<std::uint16_t>(port_address), static_cast<std::uint8_t>(data));
}

__declspec(dllexport) short __stdcall Inp32(short port_address) {
  return ThePort().Read(static_cast<std::uint16_t>(port_address));
}

__declspec(dllexport) BOOL __stdcall IsInpOutDriverOpen() { return !ThePort().Settings().closed; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) {
    port.reset();
  }
  return TRUE;
}

}  // extern "C"
