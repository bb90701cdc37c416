// mirvane_bench: how fast the walk, the presenters, the status line, the plotter channel and
// the driver's loop run, as one table. Figures drift on a shared machine; the ratios are
// taken within one run, growth by growth, so they drift much less.
//
// Usage: mirvane_bench [growths]   (9 unless given)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "display/graph.h"

namespace {
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Growth faster(const Growth& a, const Growth& b) { return b.seconds < a.seconds ? b : a; }

const char* verdict(bool met) { return met ? "met" : "**missed**"; }

struct Rows {
  std::vector<double> walk, window, bare;             // steps a second
  std::vector<double> walk_vs_bare, window_vs_walk;   // ratios, growth by growth
  std::vector<double> pass, walk_particles, pass_vs_walk;  // particles a second
  std::vector<double> particles, steps, held;
  double frames = 0, frame_seconds = 0;  // the memory presenter's, during row 1
  int mismatches = 0;
};
}  // namespace

int main(int argc, char** argv) {
  int growths = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::string display_note;
  bool window = ensure_display(display_note);
  if (!start_memory_presenter()) {
    std::fprintf(stderr, "mirvane_bench: the memory presenter did not open\n");
    return 1;
  }
  library_growth(1, Pass::walk);  // warm-up: pages, caches, clock speed
  bare_growth(1);

  // Every growth runs twice in each row, the reference at both ends of the sequence and the
  // walk on either side of the window's two; each row keeps the faster of its two runs.
  // A shared machine slows down now and then for a fraction of a second, never speeds up,
  // so the faster run is the truer one, and the order favours no row.
  Rows r;
  for (int i = 0; i < growths; ++i) {
    uint64_t seed = 20260001 + uint64_t(i) * 7919;
    std::vector<Growth> all;
    auto run = [&](Growth g) {
      all.push_back(g);
      return g;
    };
    Growth bare = run(bare_growth(seed));
    Growth walk = run(library_growth(seed, Pass::walk));
    Growth shown;
    if (window) {
      stop_presenter();
      if (start_window_presenter()) {
        shown = run(library_growth(seed, Pass::walk));
        shown = faster(shown, run(library_growth(seed, Pass::walk)));
      } else {
        window = false;
        display_note = "the window did not open (" + display_note + ")";
      }
      stop_presenter();
      start_memory_presenter();
    }
    walk = faster(walk, run(library_growth(seed, Pass::walk)));
    if (!bare_grid_equals(&screen[0][0], 0)) ++r.mismatches;  // the reference's first run
    Growth pass = run(library_growth(seed, Pass::driver));
    pass = faster(pass, run(library_growth(seed, Pass::driver)));
    bare = faster(bare, run(bare_growth(seed)));
    for (const Growth& g : all)
      if (g.steps != walk.steps || g.particles != walk.particles) ++r.mismatches;

    r.bare.push_back(bare.steps_per_second());
    r.walk.push_back(walk.steps_per_second());
    r.walk_vs_bare.push_back(walk.steps_per_second() / bare.steps_per_second());
    r.pass.push_back(pass.particles_per_second());
    r.walk_particles.push_back(walk.particles_per_second());
    r.pass_vs_walk.push_back(pass.particles_per_second() / walk.particles_per_second());
    if (window) {
      r.window.push_back(shown.steps_per_second());
      r.window_vs_walk.push_back(shown.steps_per_second() / walk.steps_per_second());
    }
    r.particles.push_back(double(walk.particles));
    r.steps.push_back(double(walk.steps));
    r.held.push_back(double(walk.held));
    r.frames += double(walk.frames);
    r.frame_seconds += walk.seconds;
  }
  double repaint = repaint_seconds();
  stop_presenter();
  release_display();
  std::string plotter_note;
  double lines = plotter_lines_per_second(plotter_note);

  double walk_ratio = median(r.walk_vs_bare);
  double window_cost = 1 - median(r.window_vs_walk);
  double pass_ratio = median(r.pass_vs_walk);
  std::printf("%d growths from the seed until a particle first sticks at its launch point: "
              "median %.0f particles, %.0f stuck, %.1f million steps (%.0f a particle).\n\n",
              growths, median(r.particles), median(r.held), median(r.steps) / 1e6,
              median(r.steps) / median(r.particles));
  std::printf("| | measured | target | in this run | |\n|---|---|---|---|---|\n");
  std::printf("| 1. walk, memory presenter | %.0f M steps/s | at least 1.0 of row 3 | %.3f | %s |\n",
              median(r.walk) / 1e6, walk_ratio, verdict(walk_ratio >= 1.0));
  if (window)
    std::printf("| 2. walk, window presenter | %.0f M steps/s | costs at most 3 %% of row 1 | %.2f %% | %s |\n",
                median(r.window) / 1e6, 100 * window_cost, verdict(window_cost <= 0.03));
  else
    std::printf("| 2. walk, window presenter | skipped: %s | costs at most 3 %% of row 1 | | |\n",
                display_note.c_str());
  std::printf("| 3. walk, bare byte array | %.0f M steps/s | | | |\n", median(r.bare) / 1e6);
  std::printf("| 4. status repaint | %.2f M repaints/s | at most 2 µs each | %.2f µs | %s |\n",
              1e-6 / repaint, repaint * 1e6, verdict(repaint <= 2e-6));
  if (lines > 0)
    std::printf("| 5. plotter lines to a FIFO | %.2f M lines/s | | | |\n", lines / 1e6);
  else
    std::printf("| 5. plotter lines to a FIFO | failed: %s | | | |\n", plotter_note.c_str());
  std::printf("| 6. driver pass | %.0f k particles/s; the walk alone %.0f k | at least 0.95 of the walk alone | %.3f | %s |\n",
              median(r.pass) / 1e3, median(r.walk_particles) / 1e3, pass_ratio,
              verdict(pass_ratio >= 0.95));
  std::printf("\nFigures are medians over the growths, each growth's the faster of its two runs; a "
              "ratio is the median of the growths' own ratios, and so need not match the ratio "
              "of two medians when the machine changes speed during the run. During row 1 the "
              "memory presenter was handed %.0f frames a second.\n",
              r.frames / r.frame_seconds);
  if (window) std::printf("Row 2 ran %s.\n", display_note.c_str());
  if (r.mismatches)
    std::printf("\nWARNING: in %d growths the library's walk and the reference grew different "
                "aggregates; their figures do not compare.\n", r.mismatches);
  return r.mismatches ? 1 : 0;
}
