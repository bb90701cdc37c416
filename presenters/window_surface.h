// What the window presenter draws into and how what it drew reaches the display: SDL's window
// surface (window_sdl_surface.cpp: on X, and standing in on a Wayland without shared memory) or
// the Wayland canvas (window_wayland.cpp). The presenter (window.cpp) keeps the events, the fit
// and the change finding; a surface keeps the pixels and the requests that show them. Included
// by the window presenter's files only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "presenters/frame_changes.h"
#include "presenters/scaled_copy.h"

struct SDL_Window;

class window_surface {
 public:
  virtual ~window_surface() = default;
  // Made anew at the window's present size in pixels and all black; TARGET given its memory,
  // its colours and that size (where the screen lies in it is the caller's). False on failure,
  // WHY saying why.
  virtual bool attach(pixel_target& target, std::string& why) = 0;
  // RECTS of the window (window pixels), as drawn into the target, to the display.
  virtual void put(const std::vector<pixel_rect>& rects) = 0;
  // The display needs AREA of the window again: all of it after attach, else what an expose
  // asked for. DRAWN lists where the frame shown is not black, in window pixels, for a display
  // that paints the black itself.
  virtual void repaint(const pixel_rect& area, const std::vector<pixel_rect>& drawn) = 0;
  // True while the display holds every buffer: the next frame waits, never the thread.
  virtual bool busy() const { return false; }
};

// SDL's own surface of WINDOW. On X the server paints the window black itself (window_connection
// set it up so), so a repaint sends only what is not black; elsewhere a repaint is the whole
// surface.
std::unique_ptr<window_surface> make_sdl_surface(SDL_Window* window, bool on_x);
// Shared-memory buffers of our own on WINDOW's Wayland surface; null when the compositor
// offers no shared memory.
std::unique_ptr<window_surface> make_wayland_canvas(SDL_Window* window);
