#pragma once

#include <string>
#include <vector>

// Takes Qt's own options out of `arguments`, with their values, and returns
// them in order for the application object: the single-dash options Qt's
// widgets, GUI and platform layers read (-platform offscreen, -style=fusion,
// -reverse, ...). Everything after `--` stays ours.
std::vector<std::string> TakeQtOptions(std::vector<std::string>& arguments);
