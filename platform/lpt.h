// The printer channel LST, bound to "LPT1".
#pragma once
#include <string_view>

// Binds and opens the channel once, at program start; a port that cannot be opened leaves
// the channel failed, and everything written to it is dropped.
void lst_open();
// Writes one line and its CR LF, handed to the device in one transfer.
void lst_writeln(std::string_view LINE);
