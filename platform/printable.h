#pragma once

#include <string>
#include <string_view>

// The text with every byte below 0x20 or above 0x7E shown as \xHH, so that a
// message stays printable ASCII whatever a file or a path held.
std::string Printable(std::string_view text);
