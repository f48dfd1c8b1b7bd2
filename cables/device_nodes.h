#pragma once

#include <string>
#include <vector>

// The paths of the entries of `folder` whose names begin with `prefix`
// ("parport"), sorted; none where the folder cannot be read.
std::vector<std::string> DeviceNodes(const std::string& folder, const std::string& prefix);

// Whether a device that was open and failed in use went away (unplugged,
// its driver unloaded), as its errno says.
bool DeviceWentAway(int error_number);
