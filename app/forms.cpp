#include "app/forms.h"

#include "app/about_window.h"
#include "app/main_window.h"
#include "app/scheme_window.h"

void CreateForms() {
  glavna = new Tglavna;
  Form1 = new TForm1;
  shemav = new Tshemav;
}

void DestroyForms() {
  delete shemav;
  shemav = nullptr;
  delete Form1;
  Form1 = nullptr;
  delete glavna;
  glavna = nullptr;
}
