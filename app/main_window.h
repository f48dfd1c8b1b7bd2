#pragma once

#include <QMainWindow>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/qt_window_view.h"
#include "commands/panel.h"
#include "platform/error.h"
#include "ui_main_window.h"
#include "window_model/window_model.h"

class OpenDialog;
class QCloseEvent;

// The main window, a view of the window model: each handler under the
// layout's name forwards to the model, which draws through this window's
// QtWindowView. Its controls are those of its layout, members under their
// layout names:
//   SpeedButton1   Load ("Load UFW")          SpeedButton1Click
//   SpeedButton3   Programm Device            SpeedButton3Click
//   BitBtn1        Exit                       BitBtn1Click
//   CGauge1        the gauge between the lamps
//   SpeedButton11  the file-load lamp ("File Load Status")
//   SpeedButton9   the programming lamp ("Device Programming Status")
//   SpeedButton8, SpeedButton6  hidden lamp holders: the green (idle) and
//                  red (busy) pictures a lamp shows;
//   SpeedButton7, SpeedButton10  hidden lamp holders never shown (yellow,
//                  dark red)
//   Label1, Image4 the status label and the decorative picture
//   MainMenu1      Sch (Sch1Click), &About (Help1Click), and the hidden
//                  Program1 with CheckDevice1 and Verify1
//   OpenDialog1    the Load command's file dialog, filter *.ufw
class Tglavna : public QMainWindow, public Ui::Tglavna {
  Q_OBJECT

 public:
  explicit Tglavna(QWidget* parent = nullptr);
  ~Tglavna() override;

  OpenDialog* OpenDialog1 = nullptr;

  WindowModel& Model() { return model_; }

  // The handlers of the window model under their own names.
  void BitBtn1Click() { model_.Exit(); }
  void FormCreate();
  void SpeedButton1Click() { model_.Load(); }
  void FormDestroy() { model_.Destroy(); }
  // Show the About and the connection-scheme window, modeless.
  void Help1Click();
  void Sch1Click();

  void SpeedButton3Click() { model_.Programm(); }
  void CheckDevice1Click() { model_.CheckDevice(); }
  void SpeedButton2Click() { CheckDevice1Click(); }
  void SpeedButton5Click() { model_.BlankCheck(); }
  void Verify1Click() { model_.Verify(); }
  void SpeedButton4Click() { Verify1Click(); }
  bool RPMC(const std::uint8_t* image, std::uint32_t size) { return model_.RPMC(image, size); }
  bool RPMBC(std::uint32_t size) { return model_.RPMBC(size); }
  bool REMC(const std::uint8_t* image, std::uint32_t size) { return model_.REMC(image, size); }

  // A lamp shows the green picture of SpeedButton8 when idle and the red
  // one of SpeedButton6 when busy.
  void ShowLamp(GlyphButton* lamp, Panel::Lamp state);
  void SetFileLoadLamp(Panel::Lamp lamp) { model_.SetFileLoadLamp(lamp); }

  // The model's settings of the cable and the report, as WindowModel says.
  void SetCableError(std::optional<Error> error) { model_.SetCableError(std::move(error)); }
  void SetCableFailures(WindowModel::CableFailures failures) {
    model_.SetCableFailures(std::move(failures));
  }
  void ShowCableInCaption(const std::string& cable) { model_.ShowCableInCaption(cable); }
  void SetReport(std::string path, std::string cable) {
    model_.SetReport(std::move(path), std::move(cable));
  }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QtWindowView view_{*this};
  WindowModel model_{view_};
};

// The main window, from its creation at start-up to the end of the program.
extern Tglavna* glavna;
