#pragma once

#include "window_model/window_view.h"

class Tglavna;

// The Win32 main window as the model draws on it: the gauge CGauge1, the
// lamps SpeedButton11 and SpeedButton9, the program's boxes owned by the
// main window, the Open dialog, the message loop and the caption.
class Win32WindowView final : public WindowView {
 public:
  explicit Win32WindowView(Tglavna& window) : window_(window) {}

  void SetGaugeMaxValue(int max_value) override;
  void SetGaugeProgress(int progress) override;
  void ShowLamp(StatusLamp lamp, Panel::Lamp state) override;
  void ShowBox(BoxKind kind, const std::string& text) override;
  bool AskQuestion(const std::string& text) override;
  std::optional<std::string> ChooseUpgradeFile() override;
  void ProcessMessages() override;
  void Quit() override;
  void ShowCaption(const std::string& caption) override;

 private:
  Tglavna& window_;
};
