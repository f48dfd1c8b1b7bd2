#include "window_model/view_panel.h"

#include "device/installation.h"

ViewPanel::ViewPanel(WindowView& view) : view_(view), phases_(InstalledClock()) {}

void ViewPanel::SetProgrammingLamp(Lamp lamp) {
  view_.ShowLamp(WindowView::StatusLamp::Programming, lamp);
}

void ViewPanel::ShowOutcome(CommandOutcome outcome, const std::string& detail) {
  shown_ = OutcomeMessage(outcome, detail);
  if (const BoxKind box = Describe(outcome).box; box != BoxKind::None) {
    view_.ShowBox(box, shown_);
  }
}

void ShowCableUnusableBox(WindowView& view, const Error& error) {
  view.ShowBox(Describe(CommandOutcome::CableUnusable).box, CableUnusableMessage(error));
}
