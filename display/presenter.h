// The contract between the graphics library and the presenters that show its screen.
// Everything here runs on the presenter thread (display/frames.cpp), never on the drawing one.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "display/graph.h"

// A snapshot of the screen, copied by the drawing thread when a frame is due.
struct FRAME {
  uint8_t PIXELS[SCREEN_HEIGHT][SCREEN_WIDTH];
  char TOP_TEXT[256];  // the text OUTTEXT drew on the top line, for presenters that show text
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // False when this presenter cannot show anything here (no display, no terminal).
  virtual bool open() = 0;
  virtual void show(const FRAME& frame) = 0;
  // Handles the presenter's own events; true when the user pressed a key or closed it.
  virtual bool poll_keys() = 0;
};

std::unique_ptr<Presenter> make_window_presenter();
std::unique_ptr<Presenter> make_memory_presenter();
std::unique_ptr<Presenter> make_terminal_presenter();
// display/terminal.cpp, for signal handlers (async-signal-safe): leave the open terminal
// presenter's alternate screen; repaint it in full after the program was stopped.
void TERMINAL_SIGNAL_RESTORE();
void TERMINAL_SIGNAL_CONTINUE();

// display/frames.cpp: the presenter thread. FRAMES_START tries the candidates in order on the
// new thread and keeps the first that opens; false when none does.
bool FRAMES_START(std::vector<std::unique_ptr<Presenter>> candidates);
void FRAMES_STOP();
// Copies the screen and the top line's text into the pending snapshot.
void FRAMES_HAND_OVER();
// The monotonic clock in nanoseconds, for the frame pace of the thread and the presenters.
int64_t MONOTONIC_NS();
// display/graph.cpp: the text drawn on the top line, as the snapshot carries it.
const char* GRAPH_TOP_TEXT_NOW();

// The memory presenter's record, for the tests.
int64_t MEMORY_FRAMES_SHOWN();
std::vector<uint8_t> MEMORY_LAST_FRAME();
