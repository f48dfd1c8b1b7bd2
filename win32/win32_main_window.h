#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "commands/panel.h"
#include "win32/form.h"
#include "win32/win32_window_view.h"
#include "window_model/window_model.h"

// The main window, a view of the window model: each handler under the
// layout's name forwards to the model, which draws through this window's
// Win32WindowView. Its controls (control_ids.h) are those of its layout:
//   SpeedButton1   Load ("Load UFW")          SpeedButton1Click
//   SpeedButton3   Programm Device            SpeedButton3Click
//   BitBtn1        Exit, the one control in the tab order   BitBtn1Click
//   CGauge1        the gauge between the lamps
//   SpeedButton11  the file-load lamp ("File Load Status")
//   SpeedButton9   the programming lamp ("Device Programming Status")
//   SpeedButton8, SpeedButton6  hidden lamp holders: the green (idle) and
//                  red (busy) pictures a lamp shows;
//   SpeedButton7, SpeedButton10  hidden lamp holders never shown
//   Label1, Image4 the status label and the decorative picture
//   MainMenu1      Sch (Sch1Click) and &About (Help1Click); the hidden
//                  Program1 with CheckDevice1 and Verify1 is not on the
//                  menu bar, so nothing reaches their handlers.
// Closing it is Exit. While a device command runs, Windows' shutdown waits.
class Tglavna final : public Form {
 public:
  // Builds the window hidden, then runs FormCreate. Throws the model's
  // Exception as Create does.
  Tglavna(HINSTANCE instance, BitmapResources& bitmaps);
  ~Tglavna() override;

  WindowModel& Model() { return model_; }

  // The handlers of the window model under their own names.
  void BitBtn1Click() { model_.Exit(); }
  void FormCreate() { model_.Create(); }
  void SpeedButton1Click() { model_.Load(); }
  void FormDestroy() { model_.Destroy(); }
  // Show the About and the connection-scheme window, modeless.
  void Help1Click();
  void Sch1Click();

  void SpeedButton3Click();
  void CheckDevice1Click();
  void SpeedButton2Click() { CheckDevice1Click(); }
  void SpeedButton5Click();
  void Verify1Click();
  void SpeedButton4Click() { Verify1Click(); }
  bool RPMC(const std::uint8_t* image, std::uint32_t size) { return model_.RPMC(image, size); }
  bool RPMBC(std::uint32_t size) { return model_.RPMBC(size); }
  bool REMC(const std::uint8_t* image, std::uint32_t size) { return model_.REMC(image, size); }

  // A lamp shows the green picture of SpeedButton8 when idle and the red
  // one of SpeedButton6 when busy.
  void ShowLamp(HWND lamp, Panel::Lamp state);

  // Where WM_ENDSESSION hands the cable back, once, before the process may
  // be ended.
  void SetSessionEnding(std::function<void()> give_back) { give_back_ = std::move(give_back); }

 protected:
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override;

 private:
  bool Command(WPARAM wparam, LPARAM lparam);
  // Runs a device command of the model with Windows' shutdown held off.
  void RunHoldingShutdown(void (WindowModel::*command)());

  Win32WindowView view_{*this};
  WindowModel model_{view_};
  std::function<void()> give_back_;
};

// The main window, from its creation at start-up to the end of the program.
extern Tglavna* glavna;
