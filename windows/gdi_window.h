// The GDI window presenter (windows/gdi_window.cpp): the screen in a window of its own,
// titled "Mirvane Fractal Generator", at the largest whole scale that fits the desktop.
#pragma once
#include <memory>

#include "platform/presenter.h"

std::unique_ptr<presenter> make_gdi_window_presenter();
