// The braille presenter: the screen in Unicode braille on the terminal's alternate screen, for
// runs where no display is reachable but input and output are a terminal.
#pragma once
#include <memory>

#include "platform/presenter.h"

std::unique_ptr<presenter> make_braille_presenter();
