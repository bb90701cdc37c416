// The terminal presenter's hooks for signal handlers (async-signal-safe): leave the open
// presenter's alternate screen; have it repaint in full after the program was stopped.
// Both do nothing while no terminal presenter is open.
#pragma once

void terminal_signal_restore();
void terminal_signal_continue();
