// The window's pixels on Wayland, in shared memory of our own attached to SDL's surface: SDL
// 2.26 offers a window surface there only through a renderer texture, which uploads and
// presents the whole window each frame (some 80 % of a core under software rendering at scale
// 2); here a frame costs the rectangles that changed. Included by presenters/window.cpp only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "presenters/frame_changes.h"

struct SDL_Window;

class wayland_canvas {
 public:
  // Bound to WINDOW's surface; null when the compositor offers no shared memory.
  static std::unique_ptr<wayland_canvas> make(SDL_Window* window);
  ~wayland_canvas();
  // The canvas at the window's present size in pixels, cleared to VALUE; false on failure.
  bool resize(uint32_t value);
  // Our own copy of the window, drawn into by the presenter: 4 bytes a pixel, little-endian
  // XRGB (0x00RRGGBB).
  uint8_t* pixels() { return image_.data(); }
  int pitch() const { return width_ * 4; }
  int width() const { return width_; }
  int height() const { return height_; }
  // True while both buffers are the compositor's: the next frame waits, never the thread.
  bool busy() const;
  // RECTS of the image (window pixels) to the compositor, in a free buffer.
  void put(const std::vector<pixel_rect>& rects);

  struct buffer;  // public for the release listener

 private:
  wayland_canvas() = default;
  void drop_buffers();

  SDL_Window* window_ = nullptr;
  struct wl_display* display_ = nullptr;
  struct wl_surface* surface_ = nullptr;
  struct wl_shm* shm_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> image_;
  uint8_t* pool_memory_ = nullptr;  // both buffers' shared memory, mapped once
  size_t pool_size_ = 0;
  std::unique_ptr<buffer> buffers_[2];
};
