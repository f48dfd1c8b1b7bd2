#pragma once

#include <optional>
#include <string>

#include "commands/command_outcome.h"
#include "commands/panel.h"

// What the window model drives of the main window, whatever toolkit draws
// it: the gauge, the two status lamps, the modal boxes and the question,
// the open dialog, the caption, the message loop. Each call returns once
// the window shows it (a box: once the user has closed it).
class WindowView {
 public:
  enum class StatusLamp { FileLoad, Programming };

  virtual ~WindowView() = default;

  // The gauge clamps the progress to 0..maximum and repaints at once.
  virtual void SetGaugeMaxValue(int max_value) = 0;
  virtual void SetGaugeProgress(int progress) = 0;
  virtual void ShowLamp(StatusLamp lamp, Panel::Lamp state) = 0;
  // The message box or the error box (never BoxKind::None), captioned with
  // the program's name, with one OK button.
  virtual void ShowBox(BoxKind kind, const std::string& text) = 0;
  // Yes and No, No the default: true once the user has chosen Yes.
  virtual bool AskQuestion(const std::string& text) = 0;
  // The open dialog of the Load command, filtered to upgrade files: the
  // full path of the file named, as the file system takes it (which need
  // not exist), or nothing for a cancel.
  virtual std::optional<std::string> ChooseUpgradeFile() = 0;
  // Handles every pending window event, then returns.
  virtual void ProcessMessages() = 0;
  // Ends the message loop once the running handler has returned.
  virtual void Quit() = 0;
  virtual void ShowCaption(const std::string& caption) = 0;
};
