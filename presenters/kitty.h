// The kitty graphics presenter: the screen itself, pixel for pixel, in a terminal that answers
// the kitty graphics query (kitty, WezTerm, Ghostty, ...).
#pragma once
#include <memory>

#include "platform/presenter.h"

std::unique_ptr<presenter> make_kitty_presenter();
