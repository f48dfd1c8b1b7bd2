#include "window_model/cable_release.h"

#include <optional>

void GiveBackCable(std::unique_ptr<Cable>& cable, const std::string& program_name, std::ostream& err) {
  if (cable == nullptr) {
    return;
  }
  for (const std::optional<Error>& error : {cable->SaveState(), cable->CloseTrace()}) {
    if (error) {
      err << program_name << ": " << Sentence(*error) << '\n';
    }
  }
  cable.reset();
}
