// The terminal on standard input and output, owned here for the whole run. The console's modes
// and every terminal presenter's picture go through these calls, so that one place knows what
// the terminal was given and puts it back however the program ends: a key, a signal, a crash,
// Ctrl-Z. No termios or libc type crosses this header.
#pragma once
#include <cstddef>

// Called once by console_open, before anything is written: notes whether standard input and
// output are terminals and saves the input's modes (they are put back at exit too).
void terminal_open();
bool terminal_input_is_terminal();
bool terminal_output_is_terminal();

// Graphics mode on the keyboard: keys one by one, without echo (Ctrl-C still a signal); and
// the modes found at start again, set at once (never a flush: waiting keys stay for the shell).
// Drawing thread.
void terminal_keys_mode();
void terminal_line_mode();

// The picture of a terminal presenter, on the presenter thread: the alternate screen without a
// cursor, entered once the terminal takes the bytes. False when input and output are not both
// terminals. Leaving waits a little at most: a terminal whose output is stopped takes nothing.
bool terminal_enter_picture();
void terminal_leave_picture();

// The picture's bytes: as many as the terminal takes now, never waiting; gives the count taken.
// While a signal handler has the terminal (Ctrl-Z, the program dying) nothing is taken.
size_t terminal_send(const char* data, size_t length);
// The terminal went away under the picture (a hang-up, with SIGHUP ignored): output fails, or
// its input reports the hang-up. Nothing is shown any more.
bool terminal_lost();

// The picture's size in characters (80 x 24 for a pseudo-terminal nobody sized) and, where the
// terminal tells, in pixels (0 where it does not).
struct terminal_size {
  int cols = 80, rows = 24;
  int width_px = 0, height_px = 0;
};
terminal_size terminal_get_size();
// Each true once after it happened: the terminal was resized; the picture must be drawn again
// in full (after Ctrl-Z and fg, which hand the screen to the shell and back).
bool terminal_take_resize();
bool terminal_take_repaint();

// For the signal handlers (platform/signals.cpp); async-signal-safe, and each does nothing that
// is not needed: no picture shown, no modes to put back.
void terminal_signal_restore();   // the program is about to end: picture left, modes back
void terminal_signal_stop();      // Ctrl-Z: screen to the shell, stopped, then the picture back
void terminal_signal_continue();  // after fg: keys mode again, and the picture repainted
void terminal_signal_resize();
