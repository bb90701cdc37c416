// The braille presenter: the screen in Unicode braille on the terminal's alternate screen, for
// runs where no display is reachable but input and output are a terminal that shows no pixels;
// half blocks on the Linux console, whose font has no braille.
#pragma once
#include <memory>

#include "platform/presenter.h"

std::unique_ptr<presenter> make_braille_presenter();
