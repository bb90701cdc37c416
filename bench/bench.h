// The measurements that make up the benchmark's table.
#pragma once
#include <cstdint>
#include <string>

// One growth from the seed pixel until a particle first sticks at its launch point.
struct Growth {
  int64_t particles = 0;
  int64_t steps = 0;
  int64_t held = 0;
  double seconds = 0;
  int64_t frames = 0;  // snapshots the memory presenter showed meanwhile
  double steps_per_second() const { return double(steps) / seconds; }
  double particles_per_second() const { return double(particles) / seconds; }
};

enum class Pass {
  walk,    // DO_PARTICLE alone
  driver,  // the driver's whole pass: repaint test, particle, clock, key poll
};

// growth.cpp: through the graphics library, with whatever presenter is running.
Growth library_growth(uint64_t seed, Pass pass);
bool start_memory_presenter();
bool start_window_presenter();
void stop_presenter();

// bare_walk.cpp: the same walk on a bare byte array, with the same generator and seed, so it
// grows the same aggregate.
Growth bare_growth(uint64_t seed);
// Whether the last bare growth left the same pixels as these (a 640x480 screen), from the
// given row down.
bool bare_grid_equals(const uint8_t* pixels, int first_row);

// growth.cpp: seconds per INFOLINE repaint, the median of a few batches.
double repaint_seconds();
// channel.cpp: plotter lines a second into a FIFO read by another thread; 0 on failure.
double plotter_lines_per_second(std::string& note);

// own_display.cpp: makes sure DISPLAY names an X display, starting Xvfb when there is none;
// false (with the reason in note) when neither works.
bool ensure_display(std::string& note);
void release_display();

double seconds_now();
