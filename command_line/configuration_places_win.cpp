#include "command_line/configuration_file.h"
#include "command_line/configuration_places.h"
#include "platform/environment.h"

ConfigurationPlaces ConfigurationPlacesHere() {
  return WindowsConfigurationPlacesFor(EnvironmentValue("APPDATA"), EnvironmentValue("ProgramData"));
}

const char* ConfigurationPlacesInHelp() {
  return "%APPDATA%\\kavro-upgrade\\kavro.conf or\n"
         "%ProgramData%\\kavro-upgrade\\kavro.conf";
}
