// The braille presenter (half blocks on the Linux console). It runs on the presenter thread and reaches the terminal only through
// the terminal owner (platform/terminal.h), which also deals with the signals: a handler that
// takes the terminal over makes terminal_send take nothing, and after Ctrl-Z, fg or a resize
// the owner asks for the picture again in full.
#include "presenters/braille.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/frames.h"
#include "platform/terminal.h"
#include "presenters/braille_render.h"

namespace {
constexpr char repaint_all[] = "\033[0m\033[H\033[2J";

// At most 30 frames a second: every other snapshot of the 60. The slack keeps wake-up jitter
// from skipping two in a row.
constexpr int64_t min_frame_gap_ns = 1'000'000'000 / 30 - 4'000'000;

class braille_presenter final : public presenter {
 public:
  ~braille_presenter() override {
    if (opened_) terminal_leave_picture();
  }

  bool open() override {
    if (!terminal_enter_picture()) return false;
    opened_ = true;
    refit();
    return true;
  }

  // The newest snapshot is kept, and drawn once the terminal has taken the last frame and the
  // frame rate allows: a snapshot that came too soon is drawn late, never dropped, so the
  // terminal catches up even when no further snapshot comes (the drawing thread held up by a
  // slow plotter, say).
  void show(const snapshot& frame) override {
    std::memcpy(latest_.get(), &frame, sizeof frame);
    latest_waiting_ = true;
    draw_latest();
  }

  // Keys typed in the terminal are the drawing thread's to see; here the rest of a frame the
  // terminal could not take at once, and a snapshot held back.
  void continue_output() override {
    flush();
    draw_latest();
  }

  presenter_event poll_events() override {
    return terminal_lost() ? presenter_event::display_lost : presenter_event::none;
  }

 private:
  // A resize or a continue after Ctrl-Z draws the newest snapshot again, in full.
  void draw_latest() {
    if (terminal_lost()) return;
    if (terminal_take_resize()) {
      refit();
      latest_waiting_ = true;
    }
    if (terminal_take_repaint()) {
      repaint_ = true;
      latest_waiting_ = true;
    }
    if (!latest_waiting_) return;
    if (repaint_) drop_output();
    if (sent_ < out_.size()) return;  // the terminal has not taken the last frame yet
    int64_t now = monotonic_ns();
    if (!repaint_ && now - last_draw_ns_ < min_frame_gap_ns) return;
    last_draw_ns_ = now;
    latest_waiting_ = false;
    const snapshot& frame = *latest_;

    drop_output();  // keeps its capacity: no allocation once the first full frame was built
    if (repaint_) {
      out_ += repaint_all;
      colour_ = -1;
      std::fill(shown_.begin(), shown_.end(), terminal_cell{});
      top_shown_[0] = '\0';
      repaint_ = false;
    }
    render_cells(frame.pixels, layout_, next_);
    encode_changes(shown_, next_, layout_, colour_, out_);
    shown_.swap(next_);
    if (std::strcmp(frame.top_text, top_shown_) != 0) {
      encode_status(frame.top_text, layout_.cols, colour_, out_);
      std::memcpy(top_shown_, frame.top_text, sizeof top_shown_);
    }
    flush();
  }

  void refit() {
    terminal_size size = terminal_get_size();
    // The Linux console's font has block elements, not braille.
    layout_ = fit_terminal(size.cols, size.rows, terminal_is_linux_console());
    size_t cells = size_t(layout_.cell_cols) * size_t(layout_.cell_rows);
    shown_.assign(cells, terminal_cell{});
    next_.assign(cells, terminal_cell{});
    repaint_ = true;
  }

  // Without blocking: what the terminal does not take now waits for the next call.
  void flush() {
    sent_ += terminal_send(out_.data() + sent_, out_.size() - sent_);
    if (terminal_lost()) drop_output();
  }

  void drop_output() {
    out_.clear();
    sent_ = 0;
  }

  bool opened_ = false;
  terminal_layout layout_;
  std::vector<terminal_cell> shown_, next_;  // what the terminal shows; the frame being built
  char top_shown_[sizeof snapshot::top_text] = "";
  std::string out_;
  size_t sent_ = 0;
  int colour_ = -1;  // the SGR colour the terminal is in, -1 for its default
  bool repaint_ = true;
  int64_t last_draw_ns_ = 0;
  std::unique_ptr<snapshot> latest_ = std::make_unique<snapshot>();  // the newest handed over
  bool latest_waiting_ = false;                                      // and not drawn yet
};
}  // namespace

std::unique_ptr<presenter> make_braille_presenter() { return std::make_unique<braille_presenter>(); }
