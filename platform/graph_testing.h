// Test seams of the graphics library; the program itself never calls these. They cost the
// program nothing: INITGRAPH asks the factory only once, at start-up.
#pragma once
#include <string>

#include "display/presenter.h"
#include "display/presenters/memory.h"

// The presenters the next INITGRAPH tries, in place of DETECT's list: fakes, the memory
// presenter, or none at all (graphics then cannot be opened).
void graph_use_presenters(presenter_factory factory);
inline void graph_use_memory_presenter() {
  graph_use_presenters([] {
    presenter_list list;
    list.push_back(make_memory_presenter());
    return list;
  });
}
inline void graph_use_no_presenter() { graph_use_presenters([] { return presenter_list{}; }); }

// Hands a snapshot over now, due or not (the hand-over test).
void graph_force_frame();
// Clears the screen to colour 0 and puts the current position at (0, 0), without a presenter.
void graph_reset_screen();
// Where the next OUTTEXT starts.
int16_t graph_current_x();
// The text OUTTEXT has drawn on the top line since a PUTIMAGE last covered it.
std::string graph_top_text();
