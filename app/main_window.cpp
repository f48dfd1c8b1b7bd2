#include "app/main_window.h"

#include <QCloseEvent>

#include "app/about_window.h"
#include "app/event_binding.h"
#include "app/open_dialog.h"
#include "app/scheme_window.h"
#include "app/window_placement.h"

Tglavna* glavna = nullptr;

namespace {

// The window was designed with this outer size, its frame included.
constexpr QSize kOuterSize(247, 180);

}  // namespace

Tglavna::Tglavna(QWidget* parent) : QMainWindow(parent) {
  setupUi(this);
  // The hints show whether or not the window is the active one.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  // A layout cannot hide a menu of the menu bar, only its items.
  Program1->menuAction()->setVisible(false);
  OpenDialog1 = new OpenDialog(this);
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->SetFilter(QStringLiteral("*.ufw"));
  FitLabelsToText(*this);
  resize(ClientSizeForOuterSize(kOuterSize));
  CentreOnScreen(*this, kOuterSize);

  BindEvent(BitBtn1, &QPushButton::clicked, this, &Tglavna::BitBtn1Click);
  BindEvent(SpeedButton1, &QToolButton::clicked, this, &Tglavna::SpeedButton1Click);
  BindEvent(SpeedButton3, &QToolButton::clicked, this, &Tglavna::SpeedButton3Click);
  BindEvent(CheckDevice1, &QAction::triggered, this, &Tglavna::CheckDevice1Click);
  BindEvent(Verify1, &QAction::triggered, this, &Tglavna::Verify1Click);
  BindEvent(Help1, &QAction::triggered, this, &Tglavna::Help1Click);
  BindEvent(Sch1, &QAction::triggered, this, &Tglavna::Sch1Click);
  FormCreate();
}

Tglavna::~Tglavna() { FormDestroy(); }
void Tglavna::FormCreate() { model_.Create(); }

void Tglavna::Help1Click() { Form1->setVisible(true); }

void Tglavna::Sch1Click() { shemav->setVisible(true); }

void Tglavna::ShowLamp(GlyphButton* lamp, Panel::Lamp state) {
  lamp->SetGlyph(state == Panel::Lamp::Busy ? SpeedButton6->Glyph() : SpeedButton8->Glyph());
}

// Closing the main window ends the program, whatever else is open.
void Tglavna::closeEvent(QCloseEvent* event) {
  event->accept();
  BitBtn1Click();
}
