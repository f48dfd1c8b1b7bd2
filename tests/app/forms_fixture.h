#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/forms.h"
#include "app/message_boxes.h"
#include "app/open_dialog.h"
#include "device/installation.h"
#include "platform/virtual_clock.h"
#include "tests/support/recording_backend.h"

// A modal box that would have been shown.
struct ShownBox {
  BoxKind kind;
  std::string text;
  bool operator==(const ShownBox&) const = default;
};

inline void PrintTo(const ShownBox& box, std::ostream* os) {
  *os << (box.kind == BoxKind::Error ? "error box " : "message box ") << '"' << box.text << '"';
}

// The three windows as start-up creates them, on a recorded port. Modal
// boxes are recorded instead of shown; the question box answers from
// `question_answers` (No, its default, when none is left) and the open
// dialog from `dialog_answers` (a cancel when none is left).
class FormsTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_boxes_ = ReplaceModalBoxes([this](BoxKind kind, const QString& text) {
      boxes.push_back({kind, text.toStdString()});
    });
    previous_questions_ = ReplaceQuestionBoxes([this](const QString& text) {
      questions.push_back(text.toStdString());
      if (question_answers.empty()) {
        return false;
      }
      const bool yes = question_answers.front();
      question_answers.pop_front();
      return yes;
    });
    previous_chooser_ = OpenDialog::ReplaceChooser([this](const QString& filter) {
      dialog_filters.push_back(filter.toStdString());
      std::optional<QString> answer;
      if (!dialog_answers.empty()) {
        answer = dialog_answers.front();
        dialog_answers.pop_front();
      }
      return answer;
    });
    CreateForms();
  }

  void TearDown() override {
    DestroyForms();
    OpenDialog::ReplaceChooser(previous_chooser_);
    ReplaceQuestionBoxes(previous_questions_);
    ReplaceModalBoxes(previous_boxes_);
  }

  RecordingBackend port;
  VirtualClock clock;
  InstalledPort installed{port, clock};
  std::vector<ShownBox> boxes;
  std::vector<std::string> questions;
  std::deque<bool> question_answers;  // true for Yes
  std::deque<std::optional<QString>> dialog_answers;
  std::vector<std::string> dialog_filters;

 private:
  ModalBoxes previous_boxes_;
  QuestionBoxes previous_questions_;
  OpenDialog::Chooser previous_chooser_;
};
