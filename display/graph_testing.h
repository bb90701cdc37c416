// Test seams of the graphics library; the program itself never calls these.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Makes the next INITGRAPH open the memory presenter, which shows nothing but keeps every
// snapshot it was handed, or fail as if no display were reachable.
void GRAPH_USE_MEMORY_PRESENTER();
void GRAPH_USE_NO_PRESENTER();
// Presses a key as the window would.
void GRAPH_PRESS_KEY();
// Snapshots the memory presenter has shown so far, and a copy of the newest one.
int64_t GRAPH_FRAMES_SHOWN();
std::vector<uint8_t> GRAPH_LAST_FRAME();
// Hands a snapshot over now, due or not (the memory presenter's hand-over test).
void GRAPH_FORCE_FRAME();
// Clears the screen to colour 0 and puts the current position at (0, 0), without a presenter.
void GRAPH_RESET_SCREEN();
// The text OUTTEXT has drawn on the top line since a PUTIMAGE last covered it.
std::string GRAPH_TOP_TEXT();
