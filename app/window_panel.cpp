#include "app/window_panel.h"

#include "app/main_window.h"
#include "app/message_boxes.h"
#include "app/pending_events.h"
#include "device/installation.h"

WindowPanel::WindowPanel(Tglavna& window) : window_(window), phases_(InstalledClock()) {}

void WindowPanel::SetGaugeMaxValue(int max_value) { window_.CGauge1->SetMaxValue(max_value); }

void WindowPanel::SetGaugeProgress(int progress) { window_.CGauge1->SetProgress(progress); }

void WindowPanel::SetProgrammingLamp(Lamp lamp) { window_.ShowLamp(window_.SpeedButton9, lamp); }

void WindowPanel::ShowOutcome(CommandOutcome outcome, const std::string& detail) {
  shown_ = OutcomeMessage(outcome, detail);
  ShowBox(Describe(outcome).box, QString::fromStdString(shown_));
}

void WindowPanel::ProcessMessages() { ::ProcessMessages(); }
