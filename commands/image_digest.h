#pragma once

#include <optional>
#include <string>

// The SHA-256 of the whole FlashImage, all 131072 bytes as `info --image`
// writes them, in lower-case hex; nothing when the system's crypto library
// fails to give it.
std::optional<std::string> FlashImageSha256();
