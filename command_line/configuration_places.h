#pragma once

// How the help names this system's places of the configuration file, on
// two lines.
const char* ConfigurationPlacesInHelp();
