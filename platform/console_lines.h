// The console calls that every platform shares, made of the platform's own (platform/platform.h).
#pragma once
#include <string_view>

void console_writeln(std::string_view TEXT);
// Keys pressed in the window and keys typed on the console both come through the graphics
// library's poll, which looks at both on a clock, not on work done.
bool KEYPRESSED();
// The program never sounds the speaker, so there is nothing to stop.
void NOSOUND();
