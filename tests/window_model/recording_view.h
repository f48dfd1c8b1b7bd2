#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window_model/window_view.h"

// A main window that writes down what the model makes it show, one line a
// call, in order ("lamp file-load busy", "gauge 100", "message box: ...").
// The question is answered from `answers` (No, its default, when none is
// left), the open dialog from `files` (a cancel when none is left).
class RecordingView final : public WindowView {
 public:
  void SetGaugeMaxValue(int max_value) override {
    gauge_max = max_value;
    Note("gauge max " + std::to_string(max_value));
  }
  void SetGaugeProgress(int progress) override {
    gauge = progress;
    if (record_progress) {
      Note("gauge " + std::to_string(progress));
    }
  }
  void ShowLamp(StatusLamp lamp, Panel::Lamp state) override {
    Note(std::string("lamp ") + (lamp == StatusLamp::FileLoad ? "file-load" : "programming") +
         (state == Panel::Lamp::Busy ? " busy" : " idle"));
  }
  void ShowBox(BoxKind kind, const std::string& text) override {
    Note((kind == BoxKind::Error ? "error box: " : "message box: ") + text);
  }
  bool AskQuestion(const std::string& text) override {
    Note("question: " + text);
    if (answers.empty()) {
      return false;
    }
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  std::optional<std::string> ChooseUpgradeFile() override {
    Note("open dialog");
    std::optional<std::string> file;
    if (!files.empty()) {
      file = files.front();
      files.pop_front();
    }
    return file;
  }
  void ProcessMessages() override {
    if (record_processing) {
      Note("messages");
    }
    if (during_messages) {
      during_messages();
    }
  }
  void Quit() override { Note("quit"); }
  void ShowCaption(const std::string& caption) override { Note("caption: " + caption); }

  // The lines that are boxes and questions alone.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const std::string& line : lines) {
      if (line.find("box: ") != std::string::npos || line.starts_with("question: ")) {
        boxes.push_back(line);
      }
    }
    return boxes;
  }

  std::vector<std::string> lines;
  std::deque<bool> answers;  // true for Yes
  std::deque<std::optional<std::string>> files;
  int gauge_max = 0;
  int gauge = 0;
  // A device command sets the gauge and processes messages thousands of
  // times; a test of its order of boxes and lamps leaves those out.
  bool record_progress = true;
  bool record_processing = true;
  std::function<void()> during_messages;

 private:
  void Note(std::string line) { lines.push_back(std::move(line)); }
};
