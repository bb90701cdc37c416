// The presenter thread, as the graphics library drives it (display/frames.cpp).
#pragma once
#include <cstdint>

#include "display/presenter.h"

// Starts the presenter thread, which tries the candidates in order and keeps the first that
// opens; false when none does. Asynchronous signals stay blocked on that thread, whatever it
// presents, so their handlers run on the drawing thread.
// A key typed on the watched input while the candidates open ends the wait as a success (the
// run then ends after its first particle).
bool frames_start(presenter_list candidates);
// Stops the presenter thread, waiting a quarter of a second at most: a presenter stuck in a
// display call is left behind, the terminal put back without it, and the program then ends
// without running exit handlers.
void frames_stop();
// True once the presenter reported its display lost; the run was ended as by a key.
bool frames_display_lost();
// Copies the screen and the top line's text into the pending snapshot.
void frames_hand_over();
// The monotonic clock in nanoseconds, for the frame pace of the thread and the presenters.
int64_t monotonic_ns();

// display/graph.cpp: the text drawn on the top line, as the snapshot carries it.
const char* graph_top_text_now();
