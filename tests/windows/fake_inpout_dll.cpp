// A stand-in for the InpOut driver's DLL, inpoutx64.dll, with a simulated
// ATmega103 on the port instead of a driver, so that kavro-cli's InpOut
// cable runs end to end without hardware. Its clock is the steady clock:
// the waits are real, and the chip counts every one that was too short.
//
// KAVRO_FAKE_INPOUT, a comma-separated list, sets it up:
//   base=HEX     the port's data register (default 378); accesses to other
//                addresses reach nothing, and reads of them give FF
//   absent       no chip on the cable
//   closed       the driver is not running
//   mark=PATH    written once the chip is busy being programmed, so that a
//                test knows when to press Ctrl+C
//   state=PATH   the chip's memories, loaded at the start and saved at the end
//   report=PATH  written at the end: "timing_violations=N pages_written=N
//                stray_accesses=N"
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "device/io/port_wiring.h"
#include "device/io/replacing_file.h"
#include "device/io/steady_clock.h"
#include "sim/simulated_target.h"

namespace {

struct Settings {
  std::uint16_t base = kDataRegister;
  bool absent = false;
  bool closed = false;
  std::string state_path;
  std::string report_path;
  std::string mark_path;
};

// Well into the first page's load, after the erase.
constexpr std::uint64_t kMarkAtWrite = 10'000;

void WriteText(const std::string& path, const std::string& text) {
  WriteReplacingFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                     Error::Kind::WriteOutput);
}

Settings ReadSettings() {
  Settings settings;
  const char* const text = std::getenv("KAVRO_FAKE_INPOUT");
  std::stringstream items(text != nullptr ? text : "");
  std::string item;
  while (std::getline(items, item, ',')) {
    if (item == "absent") {
      settings.absent = true;
    } else if (item == "closed") {
      settings.closed = true;
    } else if (item.starts_with("base=")) {
      settings.base = static_cast<std::uint16_t>(std::stoul(item.substr(5), nullptr, 16));
    } else if (item.starts_with("state=")) {
      settings.state_path = item.substr(6);
    } else if (item.starts_with("report=")) {
      settings.report_path = item.substr(7);
    } else if (item.starts_with("mark=")) {
      settings.mark_path = item.substr(5);
    }
  }
  return settings;
}

struct Port {
  Settings settings = ReadSettings();
  SteadyClock clock;
  SimulatedTarget chip{clock};
  std::uint64_t stray_accesses = 0;
  std::uint64_t writes = 0;

  Port() {
    if (!settings.state_path.empty()) {
      chip.LoadStateFile(settings.state_path);
    }
    if (settings.absent) {
      chip.Unplug(true);
    }
  }

  ~Port() {
    if (!settings.state_path.empty()) {
      chip.SaveStateFile(settings.state_path);
    }
    if (!settings.report_path.empty()) {
      const SimulatorCounters& counters = chip.Counters();
      const std::string report = "timing_violations=" + std::to_string(counters.timing_violations) +
                                 " pages_written=" + std::to_string(counters.pages_written) +
                                 " stray_accesses=" + std::to_string(stray_accesses) + "\n";
      WriteText(settings.report_path, report);
    }
  }
};

// Made at the first call, saved when the DLL is unloaded.
std::unique_ptr<Port> port;

Port& ThePort() {
  if (port == nullptr) {
    port = std::make_unique<Port>();
  }
  return *port;
}

}  // namespace

extern "C" {

__declspec(dllexport) void __stdcall Out32(short port_address, short data) {
  Port& the_port = ThePort();
  if (static_cast<std::uint16_t>(port_address) == the_port.settings.base) {
    the_port.chip.Write(kDataRegister, static_cast<std::uint8_t>(data));
    if (++the_port.writes == kMarkAtWrite && !the_port.settings.mark_path.empty()) {
      WriteText(the_port.settings.mark_path, "busy\n");
    }
  } else {
    ++the_port.stray_accesses;
  }
}

__declspec(dllexport) short __stdcall Inp32(short port_address) {
  Port& the_port = ThePort();
  if (static_cast<std::uint16_t>(port_address) == the_port.settings.base + 1) {
    return the_port.chip.Read(kStatusRegister);
  }
  ++the_port.stray_accesses;
  return 0xFF;
}

__declspec(dllexport) BOOL __stdcall IsInpOutDriverOpen() { return !ThePort().settings.closed; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) {
    port.reset();
  }
  return TRUE;
}

}  // extern "C"
