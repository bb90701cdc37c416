// Test seams of the graphics library; the program itself never calls these. They cost the
// program nothing.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/graph.h"
#include "platform/presenter.h"

// No presenter at all for the next INITGRAPH: graphics then cannot be opened.
inline void graph_use_no_presenter() { graph_use_presenters([] { return presenter_list{}; }); }

// Hands a snapshot over now, due or not (the hand-over test).
void graph_force_frame();
// Clears the screen to colour 0 and puts the current position at (0, 0), without a presenter.
void graph_reset_screen();
// The text OUTTEXT drew on the top line since a PUTIMAGE last covered it, as a snapshot takes it.
std::string_view graph_top_text();
// Where the next OUTTEXT starts.
int16_t graph_current_x();
