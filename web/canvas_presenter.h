// The presenter of the browser build: the page's canvas (web/shell.html draws it).
#pragma once
#include <memory>

#include "platform/presenter.h"

std::unique_ptr<presenter> make_canvas_presenter();
