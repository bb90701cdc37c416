// The sixel presenter: the screen itself, pixel for pixel, in a terminal whose device
// attributes say it draws sixel (xterm started with -ti vt340, mlterm, foot, WezTerm, ...).
#pragma once
#include <memory>

#include "platform/presenter.h"

std::unique_ptr<presenter> make_sixel_presenter();
