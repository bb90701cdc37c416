// The escape sequences every terminal presenter writes: numbers in decimal, cursor moves, the
// clear. The braille renderer, the pixel presenter and the sixel and kitty encoders build their
// bytes with these, on the presenter thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// VALUE in decimal, as the terminal's sequences and the image headers take it.
void put_number(std::string& out, int64_t value);
// The cursor to LINE and COLUMN, counted from 0 here and from 1 by the terminal.
void put_cursor(std::string& out, int line, int column);
// The cursor home and the whole screen cleared.
constexpr std::string_view clear_screen = "\033[H\033[2J";
