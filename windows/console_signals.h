// Ctrl-C, Ctrl-Break and a closed console window, which end the run as the signals do on
// Linux, and a crash: the console's modes put back first (windows/console_signals.cpp).
#pragma once

// Installed once by console_open; RESTORE puts the console's modes back and must be safe to
// call from the handler's own thread at any moment.
void console_signals_install(void (*restore)());
