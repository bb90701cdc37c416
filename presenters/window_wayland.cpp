// Called by the window presenter on the presenter thread. Two buffers: the compositor may read
// the one last attached until it releases it, so the next frame goes into the other. Each
// buffer keeps the rectangles it lacks since it was last attached, copied from our image when
// it is next used; its release comes through SDL's own event dispatch, on this thread.
#include "presenters/window_wayland.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// Past this many rectangles a buffer takes the whole image: fewer requests, no list to grow.
constexpr size_t lacks_limit = 64;

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, "wl_shm") == 0)
    *static_cast<wl_shm**>(data) = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registry_listener = {on_global, on_global_remove};
}  // namespace

struct wayland_canvas::buffer {
  wl_buffer* handle = nullptr;
  uint8_t* memory = nullptr;  // in the canvas's mapping of the pool
  bool attached = false;      // the compositor's until it releases it
  bool whole = true;          // lacks everything
  std::vector<pixel_rect> lacks;
  ~buffer() {
    if (handle) wl_buffer_destroy(handle);
  }
};

namespace {
void on_release(void* data, wl_buffer*) { static_cast<wayland_canvas::buffer*>(data)->attached = false; }
const wl_buffer_listener buffer_listener = {on_release};
}  // namespace

std::unique_ptr<wayland_canvas> wayland_canvas::make(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  std::unique_ptr<wayland_canvas> canvas(new wayland_canvas);
  canvas->window_ = window;
  canvas->display_ = info.info.wl.display;
  canvas->surface_ = info.info.wl.surface;
  // The shared-memory global, asked on a queue of our own so that no event of SDL's is
  // dispatched meanwhile.
  wl_event_queue* queue = wl_display_create_queue(canvas->display_);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(canvas->display_));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  wl_registry_add_listener(registry, &registry_listener, &canvas->shm_);
  wl_display_roundtrip_queue(canvas->display_, queue);
  wl_registry_destroy(registry);
  wl_proxy_wrapper_destroy(wrapper);
  if (canvas->shm_) wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(canvas->shm_), nullptr);
  wl_event_queue_destroy(queue);
  if (!canvas->shm_) return nullptr;
  return canvas;
}

wayland_canvas::~wayland_canvas() {
  drop_buffers();
  if (shm_) wl_shm_destroy(shm_);
}

void wayland_canvas::drop_buffers() {
  for (auto& b : buffers_) b.reset();
  if (pool_memory_) munmap(pool_memory_, pool_size_);
  pool_memory_ = nullptr;
}

bool wayland_canvas::resize(uint32_t value) {
  drop_buffers();
  SDL_GetWindowSizeInPixels(window_, &width_, &height_);
  if (width_ <= 0 || height_ <= 0) return false;
  image_.assign(size_t(width_) * size_t(height_) * 4, 0);
  for (size_t i = 0; i < image_.size(); i += 4) std::memcpy(&image_[i], &value, 4);
  const size_t size = image_.size();
  int fd = memfd_create("mirvane-window", MFD_CLOEXEC);
  if (fd < 0) return false;
  // One mapping for both: the second buffer starts where no page need begin.
  void* memory = ftruncate(fd, off_t(size * 2)) == 0
                     ? mmap(nullptr, size * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
  wl_shm_pool* pool = nullptr;
  if (memory != MAP_FAILED) {
    pool_memory_ = static_cast<uint8_t*>(memory);
    pool_size_ = size * 2;
    pool = wl_shm_create_pool(shm_, fd, int32_t(size * 2));
  }
  for (int i = 0; i < 2 && pool; ++i) {
    auto b = std::make_unique<buffer>();
    b->memory = pool_memory_ + size * size_t(i);
    b->handle = wl_shm_pool_create_buffer(pool, int32_t(size) * i, width_, height_, pitch(), WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(b->handle, &buffer_listener, b.get());
    buffers_[i] = std::move(b);
  }
  if (pool) wl_shm_pool_destroy(pool);
  close(fd);
  if (!buffers_[0] || !buffers_[1]) {
    drop_buffers();
    return false;
  }
  return true;
}

bool wayland_canvas::busy() const {
  return !buffers_[0] || !buffers_[1] || (buffers_[0]->attached && buffers_[1]->attached);
}

void wayland_canvas::put(const std::vector<pixel_rect>& rects) {
  if (busy() || rects.empty()) return;
  buffer& into = *buffers_[buffers_[0]->attached ? 1 : 0];
  for (auto& b : buffers_) {
    if (b->whole) continue;
    b->lacks.insert(b->lacks.end(), rects.begin(), rects.end());
    if (b->lacks.size() > lacks_limit) b->whole = true;
  }
  auto copy = [&](const pixel_rect& r) {
    for (int y = r.y; y < r.y + r.height; ++y) {
      size_t at = size_t(y) * size_t(pitch()) + size_t(r.x) * 4;
      std::memcpy(into.memory + at, image_.data() + at, size_t(r.width) * 4);
    }
  };
  if (into.whole)
    copy({0, 0, width_, height_});
  else
    for (const pixel_rect& r : into.lacks) copy(r);
  into.whole = false;
  into.lacks.clear();
  into.attached = true;
  // On a HiDPI output the window has more pixels than its size in the compositor's units, and
  // SDL sets no buffer scale for a window it does not draw itself: the buffer says so here.
  const uint32_t version = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface_));
  int logical = 0, unused = 0;
  SDL_GetWindowSize(window_, &logical, &unused);
  const int scale = logical > 0 ? std::max(1, width_ / logical) : 1;
  if (version >= 3) wl_surface_set_buffer_scale(surface_, scale);
  wl_surface_attach(surface_, into.handle, 0, 0);
  // Damage in buffer pixels where the compositor takes it (wl_surface version 4), else in
  // the surface's own units, which the buffer scale divides.
  const bool in_pixels = version >= 4;
  for (const pixel_rect& r : rects) {
    if (in_pixels)
      wl_surface_damage_buffer(surface_, r.x, r.y, r.width, r.height);
    else
      wl_surface_damage(surface_, r.x / scale, r.y / scale, (r.width + 2 * scale - 1) / scale,
                        (r.height + 2 * scale - 1) / scale);
  }
  wl_surface_commit(surface_);
  wl_display_flush(display_);  // never waits: a compositor that stops reading leaves it queued
}
