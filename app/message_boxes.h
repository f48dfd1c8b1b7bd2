#pragma once

#include <QString>
#include <functional>

#include "commands/command_outcome.h"

// The program's modal boxes, captioned with the application's name: the
// message box of the commands and the error box (of the exception report
// too), each with a fixed text and one OK button, and the question box.
// They return once the user has closed the box.
void ShowErrorBox(const QString& text);
// The box of that kind; BoxKind::None shows nothing.
void ShowBox(BoxKind kind, const QString& text);
// A question with Yes and No buttons, No the default: true once the user
// has chosen Yes.
bool AskQuestion(const QString& text);

using ModalBoxes = std::function<void(BoxKind kind, const QString& text)>;

// Puts `boxes` in place of the real boxes (so a test never waits for a
// user); an empty function brings the real ones back. Returns what was
// installed before.
ModalBoxes ReplaceModalBoxes(ModalBoxes boxes);

// The same for the question box: `questions` gives the answer.
using QuestionBoxes = std::function<bool(const QString& text)>;
QuestionBoxes ReplaceQuestionBoxes(QuestionBoxes questions);
