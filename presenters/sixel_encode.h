// The sixel presenter's pure part: colour indices in, a sixel image out. No terminal here.
#pragma once
#include <cstdint>
#include <string>

// Appends to OUT one sixel image of WIDTH x HEIGHT pixels of the 16-colour palette (PIXELS row
// by row), drawn from the cursor's cell: every pixel of it is painted, black included, and
// nothing outside it (the background stays as it is, so a last band only partly covered leaves
// the rows below alone). Colours are given in whole per cent, only those used.
void sixel_encode(const uint8_t* pixels, int width, int height, std::string& out);
