#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/device_run.h"
#include "commands/panel.h"
#include "commands/run_record.h"
#include "platform/error.h"
#include "platform/files_in_use.h"
#include "window_model/loaded_image.h"
#include "window_model/window_view.h"

// The system's caption of the main window.
inline constexpr const char* kMainWindowCaption = "TEMBRO - Upgrading Tool";

// The main window's behaviour, on any toolkit: its handlers, which a view
// calls under the window's own names, and the cable it was started with.
// It draws through `view` alone.
class WindowModel {
 public:
  explicit WindowModel(WindowView& view) : view_(view) {}
  WindowModel(const WindowModel&) = delete;
  WindowModel& operator=(const WindowModel&) = delete;

  // The window's creation: lamps idle, pending messages processed, target
  // lines released, images allocated and cleared. Throws an Exception when
  // there is no memory for the images.
  void Create();
  // The window's destruction: frees the images.
  void Destroy();
  // Exit: ends the program once the running handler has returned; asks
  // nothing and leaves the port alone.
  void Exit();
  // Load: reads the chosen upgrade file into FlashImage. A file that cannot
  // be opened leaves the image that was loaded before; a bad record throws
  // the reader's Exception and leaves an image that Programm refuses.
  void Load();
  // Programm Device: refuses an image that a failed Load left part-way,
  // and asks before it programs one whose file has checksum faults.
  void Programm();
  void CheckDevice();
  void BlankCheck();
  void Verify();
  // The read-back routines the checks are made of, on this window's gauge.
  bool RPMC(const std::uint8_t* image, std::uint32_t size);
  bool RPMBC(std::uint32_t size);
  bool REMC(const std::uint8_t* image, std::uint32_t size);

  // The file-load lamp, then pending messages, so the lamp is painted
  // before the work that follows.
  void SetFileLoadLamp(Panel::Lamp lamp);

  // Why the cable could not be opened, or nothing when it could. Set once
  // the cable is known; a device command shows it instead of using the port.
  void SetCableError(std::optional<Error> error) { cable_error_ = std::move(error); }
  // Where a device command asks, once it has ended, what the cable's port
  // failed at since the last time it asked; nothing when it is not set.
  using CableFailures = std::function<std::optional<Error>()>;
  void SetCableFailures(CableFailures failures) { cable_failures_ = std::move(failures); }
  // Where each device command appends its record (none when `path` is
  // empty), and the cable as the record names it.
  void SetReport(std::string path, std::string cable) {
    report_path_ = std::move(path);
    report_cable_ = std::move(cable);
  }
  // The system's caption, then the cable in a few words (CableCaption);
  // empty: the system's caption alone.
  void ShowCableInCaption(const std::string& cable);
  // What start-up shows once the window is up: why the cable cannot be
  // used, when it cannot.
  void ShowStartUpBox();

 private:
  void RunDeviceCommand(const char* name, const WorkOnCable& work);
  // The files of a device command, as RefuseOutputs takes them.
  std::vector<FileInUse> FilesInUse() const;

  WindowView& view_;
  std::optional<Error> cable_error_;
  CableFailures cable_failures_;
  LoadedImage loaded_image_;
  std::string report_path_;
  std::string report_cable_;
};
