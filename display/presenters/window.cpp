// The window presenter: an SDL2 window showing the screen through a streaming texture, scaled
// by the largest whole factor that fits the desktop. It runs on the presenter thread.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "display/palette.h"
#include "display/presenter.h"
#include "icon/window_icon.h"  // made at build time by icon/, from the menu's icon

namespace {
constexpr char title[] = "Mirvane Fractal Generator";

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
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }

  bool open() override {
    // The program's own handlers put the terminal back on SIGINT and SIGTERM; SDL's would
    // turn them into quit events instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    XSetIOErrorHandler(on_io_error);
    video_ = init_real_video();
    if (!video_) return false;

    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
      scale = std::max(1, std::min(usable.w / screen_width, usable.h / screen_height));
    // Hidden until the renderer is made: an OpenGL renderer may have SDL make the window anew.
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               screen_width * scale, screen_height * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) return false;
    survive_connection_loss(window_);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return false;
    SDL_RenderSetLogicalSize(renderer_, screen_width, screen_height);  // black borders
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 screen_width, screen_height);
    if (!texture_) return false;
    // After the renderer, which may have made the window anew.
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(window_icon_pixels), window_icon_size, window_icon_size, 32,
            window_icon_size * 4, SDL_PIXELFORMAT_ARGB8888)) {
      SDL_SetWindowIcon(window_, icon);
      SDL_FreeSurface(icon);
    }
    SDL_ShowWindow(window_);
    redraw();
    return !connection_lost.load();
  }

  void show(const snapshot& frame) override {
    if (connection_lost.load()) return;
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < screen_height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      for (int x = 0; x < screen_width; ++x) row[x] = 0xFF000000u | palette[frame.pixels[y][x] & 15];
    }
    SDL_UnlockTexture(texture_);
    redraw();
  }

  presenter_event poll_events() override {
    if (connection_lost.load()) return presenter_event::display_lost;
    bool key = false, exposed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {  // everything else is dropped, so the queue never fills
      if (event.type == SDL_KEYDOWN && !is_modifier(event.key.keysym.sym)) key = true;
      if (event.type == SDL_QUIT) key = true;
      if (event.type == SDL_WINDOWEVENT) {
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) key = true;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          exposed = true;
      }
    }
    if (connection_lost.load()) return presenter_event::display_lost;
    if (exposed) redraw();
    return key ? presenter_event::key : presenter_event::none;
  }

 private:
  void redraw() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
};
}  // namespace

std::unique_ptr<presenter> make_window_presenter() { return std::make_unique<window_presenter>(); }
