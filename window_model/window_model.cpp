#include "window_model/window_model.h"

#include "device/exception.h"
#include "device/memory_images.h"
#include "device/port_adapter.h"
#include "window_model/view_panel.h"

void WindowModel::Create() {
  view_.ShowLamp(WindowView::StatusLamp::FileLoad, Panel::Lamp::Idle);
  view_.ShowLamp(WindowView::StatusLamp::Programming, Panel::Lamp::Idle);
  view_.ProcessMessages();
  ReleaseTarget();
  if (!AllocImages()) {
    throw Exception("There is not enough memory for the flash and EEPROM images");
  }
  ClearImages();
}

void WindowModel::Destroy() { FreeImages(); }

void WindowModel::Exit() { view_.Quit(); }

void WindowModel::SetFileLoadLamp(Panel::Lamp lamp) {
  view_.ShowLamp(WindowView::StatusLamp::FileLoad, lamp);
  view_.ProcessMessages();
}

void WindowModel::ShowCableInCaption(const std::string& cable) {
  view_.ShowCaption(cable.empty() ? std::string(kMainWindowCaption)
                                  : std::string(kMainWindowCaption) + " - " + cable);
}

void WindowModel::ShowStartUpBox() {
  if (cable_error_) {
    ShowCableUnusableBox(view_, *cable_error_);
  }
}

