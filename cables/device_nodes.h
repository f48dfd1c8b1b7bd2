#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/error.h"

// The paths of the entries of `folder` whose names begin with `prefix`
// ("parport"), sorted; none where the folder cannot be read.
std::vector<std::string> DeviceNodes(const std::string& folder, const std::string& prefix);

// The listing of a cable's nodes: a line for each node of `prefix` in
// `folder` with what `describe` says of it, or one line saying there is
// none, with `when_none` after it.
void ListDeviceNodes(const std::string& folder, const std::string& prefix, const std::string& when_none,
                     std::ostream& out, const std::function<std::string(const std::string& node)>& describe);

// Whether a device that was open and failed in use went away (unplugged,
// its driver unloaded), as its errno says.
bool DeviceWentAway(int error_number);

// A device node's failure in use, a Kind::Cable Error that says `what`
// failed ("The cable failed: " and it) and what to do: `when_gone` where
// the device went away, `otherwise` for the rest.
Error NodeFailureInUse(const std::string& node, int error_number, const std::string& what,
                       const char* when_gone, const char* otherwise);
