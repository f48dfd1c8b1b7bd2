#include "command_line/configuration_places.h"

#include "command_line/configuration_file.h"
#include "platform/environment.h"

ConfigurationPlaces ConfigurationPlacesHere() {
  const std::optional<std::string> xdg_config_home = EnvironmentValue("XDG_CONFIG_HOME");
  const std::optional<std::string> home = EnvironmentValue("HOME");
  return ConfigurationPlacesFor(xdg_config_home ? xdg_config_home->c_str() : nullptr,
                                home ? home->c_str() : nullptr, "/etc/kavro-upgrade");
}

const char* ConfigurationPlacesInHelp() {
  return "~/.config/kavro-upgrade/kavro.conf or\n"
         "/etc/kavro-upgrade/kavro.conf";
}
