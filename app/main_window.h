#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "app/loaded_image.h"
#include "commands/panel.h"
#include "commands/run_record.h"
#include "platform/error.h"
#include "ui_main_window.h"

class OpenDialog;
class QCloseEvent;

// The main window: Load and Programm Device buttons, the file-load and
// programming lamps with the gauge between them, Exit, and the menu. The
// controls are those of its layout, members under their layout names.
class Tglavna : public QMainWindow, public Ui::Tglavna {
  Q_OBJECT

 public:
  explicit Tglavna(QWidget* parent = nullptr);
  ~Tglavna() override;

  OpenDialog* OpenDialog1 = nullptr;

  // Exit: ends the program once the running handler has returned; asks
  // nothing and leaves the port alone.
  void BitBtn1Click();
  // Lamps idle, target lines released, images allocated and cleared.
  void FormCreate();
  // Load: reads the chosen upgrade file into FlashImage.
  void SpeedButton1Click();
  // Frees the images.
  void FormDestroy();
  // Show the About and the connection-scheme window, modeless.
  void Help1Click();
  void Sch1Click();

  // Device commands, run on the cable the program was started with.
  // Programm Device refuses an image that a failed Load left part-way, and
  // asks before it programs one whose file has checksum faults.
  void SpeedButton3Click();
  void CheckDevice1Click();
  void SpeedButton2Click();
  void SpeedButton5Click();
  void Verify1Click();
  void SpeedButton4Click();
  // The read-back routines the checks are made of, on this window's gauge.
  bool RPMC(const std::uint8_t* image, std::uint32_t size);
  bool RPMBC(std::uint32_t size);
  bool REMC(const std::uint8_t* image, std::uint32_t size);

  // A lamp shows the green picture of SpeedButton8 when idle and the red
  // one of SpeedButton6 when busy.
  void ShowLamp(GlyphButton* lamp, Panel::Lamp state);
  // The file-load lamp, then pending events, so the lamp is painted before
  // the work that follows.
  void SetFileLoadLamp(Panel::Lamp lamp);

  // Why the cable could not be opened, or nothing when it could. Set once
  // the cable is known; a device command shows it instead of using the port.
  const std::optional<Error>& CableError() const { return cable_error_; }
  void SetCableError(std::optional<Error> error) { cable_error_ = std::move(error); }
  // Where a device command asks, once it has ended, what the cable's port
  // failed at since the last time it asked; nothing when it is not set.
  using CableFailures = std::function<std::optional<Error>()>;
  void SetCableFailures(CableFailures failures) { cable_failures_ = std::move(failures); }
  std::optional<Error> TakeCableFailure() const {
    return cable_failures_ ? cable_failures_() : std::nullopt;
  }
  // The cable in a few words after the system's caption (CableCaption);
  // empty: the system's caption alone.
  void ShowCableInCaption(const std::string& cable);
  // Where each device command appends its record (none when `path` is
  // empty), and the cable as the record names it.
  void SetReport(std::string path, std::string cable) {
    report_path_ = std::move(path);
    report_cable_ = std::move(cable);
  }

  // How a device command ended, for the report.
  struct Ending {
    CommandOutcome outcome;
    int pages_written = 0;
  };
  // Nothing when it did not start: the user declined to program a file
  // with checksum faults.
  using DeviceCommand = std::function<std::optional<Ending>(Panel& panel)>;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::optional<Error> cable_error_;
  CableFailures cable_failures_;
  LoadedImage loaded_image_;
  std::string report_path_;
  std::string report_cable_;

  void RunDeviceCommand(const char* name, const DeviceCommand& command);
  // Refuses a report that is the loaded upgrade file, before the command.
  bool ReportRefused() const;
  void AppendToReport(const RunRecord& record) const;
};

// The main window, from its creation at start-up to the end of the program.
extern Tglavna* glavna;
