// The plotter's sheet on the page: the stream the port was given, and the sheet drawn from it
// by mirvane-paper's own reader and SVG writer (paper/), shown beside the screen as it grows.
#pragma once
#include <string_view>

// One line as the port carries it, CR LF included. False when the page can hold no more: the
// port then refuses, as a full disk would.
bool sheet_take(std::string_view line);
// The sheet shown afresh if lines came since it was last shown: at most a few times a second
// while the run goes on (each time the whole sheet is written), at once when `now`.
void sheet_refresh(bool now);
