// The window presenter: an SDL2 window showing the screen scaled by the largest whole factor
// that fits, black borders around it when the window is larger. It runs on the presenter
// thread. It keeps the frame it showed last and hands the display only the rectangles that
// changed, drawn into the window's own surface at whole pixels by us and put to the X server
// by rectangles (through shared memory where the server offers it). SDL waits at the end of
// each put until the server has taken it, so a slow link never queues frames: the presenter
// thread takes the newest snapshot only once the previous one is on the display.
//
// Measured under Xvfb at scale 2 in steady state (make bench): through an SDL renderer and a
// GL streaming texture, as the window was shown before, software rendering redraws and sends
// the whole window each frame, and our threads other than the drawing one take 110 to 120 % of
// a core; by rectangles, 1 to 2 %.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "icon/window_icon.h"  // made at build time by icon/, from the menu's icon
#include "platform/palette.h"
#include "presenters/frame_changes.h"
#include "presenters/scaled_copy.h"
#include "presenters/window.h"

namespace {
constexpr char title[] = "Mirvane Fractal Generator";
// How long open() waits for the window's first expose: a window manager may take a moment to
// map it, but a display that shows nothing in this time is not going to.
constexpr int expose_wait_ms = 5000;

// Only drivers that put a window in front of a person: Debian's SDL would otherwise fall back
// to an invisible offscreen window, and a run that nobody can see or end never stops.
bool init_real_video() {
  const char* drivers[] = {"x11", std::getenv("WAYLAND_DISPLAY") ? "wayland" : nullptr};
  for (const char* driver : drivers) {
    if (!driver) continue;
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  }
  return false;
}

bool is_modifier(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT:
    case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

// A lost X connection (server gone, xkill, a dropped ssh -X) must not end the program from
// this thread: Xlib's default is to print a message and call exit, which is where an
// unjoined std::thread aborts the program. On the window's own connection we survive the
// error (libX11 1.8's exit handler: Xlib calls on it fail from then on) and poll_events
// reports the loss; the drawing thread then ends the run. SDL keeps a second connection of
// its own that we cannot reach; an error there parks the thread, and the program leaves
// without it.
std::atomic<Display*> window_display{nullptr};
std::atomic<bool> connection_lost{false};  // for the program's life: SDL stays on the dead one

int on_io_error(Display* display) {
  connection_lost.store(true);
  if (display == window_display.load()) return 0;  // on to on_io_error_exit, which returns
  for (;;) pause();  // asynchronous signals are blocked here: for good
}

void on_io_error_exit(Display*, void*) {}

// Only the window's own connection, once the window exists.
void survive_connection_loss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  window_display.store(info.info.x11.display);
  XSetIOErrorExitHandler(info.info.x11.display, on_io_error_exit, nullptr);
}

class window_presenter final : public presenter {
 public:
  ~window_presenter() override {
    // Nothing more on a dead connection: closing it would only meet the error again, and
    // SDL_Quit closes SDL's other connection too. The server has dropped the window anyway.
    if (connection_lost.load()) return;
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }

  bool open() override {
    // The program's own handlers put the terminal back on SIGINT and SIGTERM; SDL's would
    // turn them into quit events instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window's own surface, never a GL texture standing in for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    XSetIOErrorHandler(on_io_error);
    video_ = init_real_video();
    if (!video_) return false;

    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
      scale = std::max(1, std::min(usable.w / screen_width, usable.h / screen_height));
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               screen_width * scale, screen_height * scale, SDL_WINDOW_RESIZABLE);
    if (!window_) return false;
    survive_connection_loss(window_);
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(window_icon_pixels), window_icon_size, window_icon_size, 32,
            window_icon_size * 4, SDL_PIXELFORMAT_ARGB8888)) {
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    }
    SDL_SetWindowMinimumSize(window_, screen_width, screen_height);
    wait_for_expose();
    return attach_surface() && !connection_lost.load();
  }

  // The first frame goes whole, borders and all; later ones only where they differ from the
  // one shown.
  void show(const snapshot& frame) override {
    if (connection_lost.load()) return;
    if (!shown_valid_) {
      std::memcpy(shown_, frame.pixels, sizeof shown_);
      shown_valid_ = true;
      redraw_all();
      return;
    }
    find_changes(frame.pixels, shown_, changes_);
    if (!changes_.empty()) put(changes_);
  }

  presenter_event poll_events() override {
    if (connection_lost.load()) return presenter_event::display_lost;
    bool exposed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) note(event, exposed);  // everything else is dropped
    if (connection_lost.load()) return presenter_event::display_lost;
    if (resized_) {
      resized_ = false;
      redraw_all();
    } else if (exposed && surface_) {
      SDL_UpdateWindowSurface(window_);
    }
    bool key = key_;
    key_ = false;
    return key ? presenter_event::key : presenter_event::none;
  }

 private:
  void note(const SDL_Event& event, bool& exposed) {
    if (event.type == SDL_KEYDOWN && !is_modifier(event.key.keysym.sym)) key_ = true;
    if (event.type == SDL_QUIT) key_ = true;
    if (event.type == SDL_WINDOWEVENT) {
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) key_ = true;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) exposed = true;
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized_ = true;
    }
  }

  // Until the window is on the screen, nothing drawn into it would show; the first frame is
  // drawn after this, so it is also what the first expose asked for.
  void wait_for_expose() {
    bool exposed = false;
    Uint32 until = SDL_GetTicks() + expose_wait_ms;
    SDL_Event event;
    while (!exposed && !SDL_TICKS_PASSED(SDL_GetTicks(), until))
      if (SDL_WaitEventTimeout(&event, 50)) note(event, exposed);
    resized_ = false;  // the surface is made after this, at the size the window has by then
  }

  // The window surface at the window's present size, cleared, the last frame shown drawn in.
  bool attach_surface() {
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_ || surface_->format->BytesPerPixel < 2) {
      surface_ = nullptr;
      return false;
    }
    target_.pixels = static_cast<uint8_t*>(surface_->pixels);
    target_.pitch = surface_->pitch;
    target_.bytes_per_pixel = surface_->format->BytesPerPixel;
    for (int i = 0; i < 16; ++i)
      target_.colours[i] = SDL_MapRGB(surface_->format, uint8_t(palette[i] >> 16), uint8_t(palette[i] >> 8),
                                      uint8_t(palette[i]));
    fit_target(target_, surface_->w, surface_->h);
    clear_target(target_);
    if (shown_valid_) scaled_copy(shown_, {0, 0, screen_width, screen_height}, target_);
    return true;
  }

  // The whole window afresh: after a resize, and for the first frame.
  void redraw_all() {
    if (attach_surface()) SDL_UpdateWindowSurface(window_);
  }

  void put(const std::vector<pixel_rect>& rects) {
    if (!surface_ && !attach_surface()) return;
    on_display_.clear();
    for (const pixel_rect& rect : rects) {
      scaled_copy(shown_, rect, target_);
      pixel_rect out = scaled_rect(rect, target_);
      if (out.width > 0) on_display_.push_back({out.x, out.y, out.width, out.height});
    }
    if (!on_display_.empty())
      SDL_UpdateWindowSurfaceRects(window_, on_display_.data(), int(on_display_.size()));
  }

  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // owned by the window; made anew after a resize
  pixel_target target_;
  uint8_t shown_[screen_height][screen_width];  // the frame on the display
  bool shown_valid_ = false;
  std::vector<pixel_rect> changes_;
  std::vector<SDL_Rect> on_display_;
  bool key_ = false, resized_ = false;
};
}  // namespace

std::unique_ptr<presenter> make_window_presenter() { return std::make_unique<window_presenter>(); }
