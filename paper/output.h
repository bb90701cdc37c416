// mirvane-paper's standard output. A pen plotter draws far slower than mirvane sends, and
// mirvane gives up a port that takes nothing for 10 seconds; so the input must never wait on
// the output. The output gets a non-blocking descriptor, what it cannot take yet waits in
// memory (no more than the distinct squares make), and main.cpp's loop polls both ends.
#pragma once
#include <cstddef>

// Picks the descriptor: standard output itself for a regular file (it never makes a writer
// wait), else a non-blocking one where the system gives it.
void output_open();
// Queues the bytes and writes what the output takes right now.
void output_send(const char* data, size_t size);
// The descriptor to poll for POLLOUT while output_waiting(); -1 otherwise.
int output_poll_fd();
bool output_waiting();
// On POLLOUT: writes what the output takes now.
void output_some();
// Writes everything still queued, waiting as long as it takes; then puts the descriptor's
// flags back as they were.
void output_close();
