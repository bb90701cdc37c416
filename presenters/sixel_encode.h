// The sixel presenter's pure part: colour indices in, a sixel image out. No terminal here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Appends to OUT one sixel image of WIDTH x HEIGHT pixels of the 16-colour palette (PIXELS row
// by row), drawn from the cursor's cell: every pixel of it is painted, black included, and
// nothing outside it (the background stays as it is, so a last band only partly covered leaves
// the rows below alone). Colours are given in whole per cent, only those used.
void sixel_encode(const uint8_t* pixels, int width, int height, std::string& out);

// The device attributes the terminal answered (ESC [ ? class ; feature ; ... c) list sixel
// graphics: a 4 among the features (the first number is the terminal's class, not a feature).
bool attributes_list_sixel(std::string_view answer);
