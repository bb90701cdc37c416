// The window presenter: an SDL2 window on X11 (or Wayland), the screen scaled by the largest
// whole factor that fits. The only presenter that names SDL, Xlib or Wayland, and only in its
// .cpp files (window_connection, window_wayland).
#pragma once
#include <memory>

#include "platform/presenter.h"

std::unique_ptr<presenter> make_window_presenter();
