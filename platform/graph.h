// The graphics library's calls, as the system makes them: graphics mode, images and text, on
// the screen of platform/screen.h (whose inline pixel calls come with this header). The frames
// they hand over are the platform's (platform/platform.h); the presenters that show them are
// named by the program's main.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/platform.h"
#include "platform/screen.h"

struct snapshot;  // platform/presenter.h

constexpr int16_t DETECT = 0;
constexpr int16_t GROK = 0;
constexpr int16_t graph_not_detected = -2;
constexpr int16_t graph_display_lost = -3;  // GRAPHRESULT after CLOSEGRAPH: the display went away
constexpr uint16_t NORMALPUT = 0;

// The presenters the next INITGRAPH tries, in order, keeping the first that opens. Each
// presenter declares its own factory in its own header; the program's main names the list
// (the window, then the terminal), the tests theirs. No list, no graphics mode.
using presenter_factory = std::function<presenter_list()>;
void graph_use_presenters(presenter_factory factory);

// Opens graphics mode with the first presenter that opens: the window, when a display is
// reachable; else the terminal, when standard input and output are both terminals. The
// arguments are taken for the calling convention and left as they are. A key typed while a
// window is slow to open, or never opens, ends the wait as a success. A display lost during
// the run ends it as a key does; GRAPHRESULT gives graph_display_lost after CLOSEGRAPH.
void INITGRAPH(int16_t& GRAPHDRIVER, int16_t& GRAPHMODE, const char* PATHTODRIVER);
int16_t GRAPHRESULT();
int16_t GETMAXX();
void CLOSEGRAPH();

// Images: a 4-byte header (width, height as 16-bit little-endian) and then the pixels.
// IMAGESIZE is 0 for a rectangle that does not fit 64 KiB; GETIMAGE and PUTIMAGE then do nothing.
uint16_t IMAGESIZE(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2);
void GETIMAGE(int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, void* BITMAP);
void PUTIMAGE(int16_t X, int16_t Y, const void* BITMAP, uint16_t BITBLT);

// Text in the 8x8 font, in the drawing colour (15), top-left corner at the current position;
// only the glyphs' set pixels are drawn. Text past the screen's edges is cut off.
void MOVETO(int16_t X, int16_t Y);
void OUTTEXT(const char* TEXTSTRING);

// The text OUTTEXT drew on the top line since a PUTIMAGE last covered it, into a snapshot, cut
// to its room (255 characters), for presenters that show the status line as text. Drawing
// thread: each platform's hand-over copies it with the screen.
void graph_copy_top_text(snapshot& into);
