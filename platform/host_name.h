#pragma once

#include <string>

// The name this machine goes by on its network, as the system gives it;
// empty when it gives none.
std::string HostName();
