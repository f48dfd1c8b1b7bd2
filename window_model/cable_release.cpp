#include "window_model/cable_release.h"

void GiveBackCable(std::unique_ptr<Cable>& cable, const std::string& program_name, std::ostream& err) {
  if (cable == nullptr) {
    return;
  }
  for (const Error& error : cable->Finish()) {
    err << program_name << ": " << Sentence(error) << '\n';
  }
  cable.reset();
}
