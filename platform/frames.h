// The presenter thread, as the graphics library drives it (platform/frames.cpp).
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/presenter.h"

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
// For platform code that waits (the port, on a slow plotter), a few times in each frame: does
// what the drawing calls' ticks do while the walk runs (a snapshot handed over when a frame is
// due, the input looked at), since waiting spends no drawing work; true once a key is waiting,
// typed or in the window, so that the wait can stop.
bool frames_keep_up();
// The monotonic clock in nanoseconds, for the frame pace of the thread and the presenters.
int64_t monotonic_ns();

// platform/graph.cpp: the text OUTTEXT drew on the top line since a PUTIMAGE last covered it,
// as the snapshot carries it (at most 255 characters).
std::string_view graph_top_text();
// That text into a snapshot, cut to its room. Drawing thread.
void graph_copy_top_text(snapshot& into);
