#pragma once

#include <cstdint>
#include <ostream>

// Prints what a FlashImage holds: the bytes other than 0xFF and the address
// ranges they fill, the pages that are not blank and a map of all pages,
// one character a page. A byte loaded as 0xFF looks like erased flash, so
// the image cannot tell how many bytes the file stored.
void PrintImageSummary(const std::uint8_t* image, std::ostream& out);
