// The terminal presenter: the screen in braille on the terminal's alternate screen, for runs
// where no display is reachable but input and output are a terminal. It runs on the presenter
// thread. Signal handlers (the console's, and Ctrl-Z's below) reach the terminal only through
// the atomics and the byte strings here, so what they do stays async-signal-safe.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "display/frames.h"
#include "display/presenters/terminal.h"
#include "display/presenters/terminal_render.h"

namespace {
constexpr char enter_picture[] = "\033[?1049h\033[?25l\033[H\033[2J";  // alternate screen, no cursor
constexpr char leave_picture[] = "\033[0m\033[?25h\033[?1049l";         // colours, cursor, main screen
constexpr char repaint_all[] = "\033[0m\033[H\033[2J";

// At most 30 frames a second: every other snapshot of the 60. The slack keeps wake-up jitter
// from skipping two in a row.
constexpr int64_t min_frame_gap_ns = 1'000'000'000 / 30 - 4'000'000;
constexpr int fallback_cols = 80, fallback_rows = 24;
// Entering the picture waits for a terminal that takes nothing yet (stopped with Ctrl-S, a
// stalled connection) until it takes the bytes or fails (EIO after a hang-up). Leaving waits a
// little: keys and signals end the run within half a second whatever the terminal's output
// does, and a terminal whose output is stopped can take nothing at all. The bytes go into the
// terminal's queue at once whenever it has room, which is nearly always.
constexpr int until_taken = -1;
constexpr int leave_wait_ms = 150;
// Standard output, when the terminal could not be opened afresh, is written in pieces no
// larger than this, each once poll says the terminal takes bytes: its file description is the
// shell's and stays blocking, so a write may wait for room, but not for a whole frame.
constexpr size_t blocking_piece = 512;

std::atomic<int> tty_fd{-1};       // the open presenter's descriptor; -1 when none is open
std::atomic<bool> quiet{false};    // a handler has the terminal: the presenter writes nothing
std::atomic<bool> writing{false};  // the presenter thread is inside write(2)
std::atomic<bool> resized{false};
std::atomic<bool> repaint_wanted{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Writes it all, waiting up to wait_ms in all (or until_taken) for a terminal that is not
// taking bytes. Each write follows a poll that found room, so that a blocking descriptor does
// not hold us either. write, poll and nothing else: safe in a signal handler.
void write_waiting(int fd, const char* data, size_t length, int wait_ms) {
  while (length > 0) {
    int slice = wait_ms < 0 ? 50 : std::min(wait_ms, 10);
    pollfd p{fd, POLLOUT, 0};
    int ready = poll(&p, 1, slice);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return;
    if (ready == 0) {
      if (wait_ms == 0) return;
      if (wait_ms > 0) wait_ms -= slice;
      continue;
    }
    ssize_t n = write(fd, data, std::min(length, blocking_piece));
    if (n > 0) {
      data += n;
      length -= size_t(n);
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      continue;
    } else {
      return;
    }
  }
}

// A handler takes the terminal over: the presenter thread stops writing, and a write already
// under way ends first, so no piece of a frame lands after what the handler writes. Bounded,
// for the crash that happens inside that very write and for a write that waits on a terminal
// whose output is stopped.
void take_over() {
  quiet.store(true);
  for (int i = 0; i < 50 && writing.load(); ++i) {
    timespec millisecond{0, 1'000'000};
    nanosleep(&millisecond, nullptr);
  }
}

void on_resize(int) { resized.store(true); }

// Ctrl-Z: the shell gets its screen and cursor back while we are stopped; on fg we take them
// again and repaint.
void on_stop(int) {
  int saved_errno = errno;
  int fd = tty_fd.load();
  if (fd >= 0) {
    take_over();
    write_waiting(fd, leave_picture, sizeof leave_picture - 1, leave_wait_ms);
  }
  struct sigaction stop = {}, mine;
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &mine);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // stopped here until SIGCONT
  sigaction(SIGTSTP, &mine, nullptr);
  fd = tty_fd.load();
  if (fd >= 0) {
    write_waiting(fd, enter_picture, sizeof enter_picture - 1, leave_wait_ms);
    repaint_wanted.store(true);
    quiet.store(false);
  }
  errno = saved_errno;
}

class terminal_presenter final : public presenter {
 public:
  ~terminal_presenter() override {
    if (!opened_) return;
    tty_fd.store(-1);  // from here on the handlers leave the terminal to us
    drop_output();
    writing.store(true);
    if (!quiet.load()) write_waiting(fd_, leave_picture, sizeof leave_picture - 1, leave_wait_ms);
    writing.store(false);
    sigaction(SIGWINCH, &old_winch_, nullptr);
    sigaction(SIGTSTP, &old_tstp_, nullptr);
    if (own_fd_) close(fd_);
  }

  bool open() override {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    // A descriptor of our own, non-blocking, so that a terminal that takes nothing (Ctrl-S, a
    // stalled connection) never holds the presenter thread in a frame and standard output
    // stays as the shell left it. Failing that (the terminal is another user's, after su),
    // standard output in small pieces, each after a poll; never O_NONBLOCK on the shell's
    // own file description.
    char name[256];
    if (ttyname_r(STDOUT_FILENO, name, sizeof name) == 0)
      fd_ = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    own_fd_ = fd_ >= 0;
    if (!own_fd_) fd_ = STDOUT_FILENO;

    // The handlers run on the drawing thread (this thread starts with them blocked), which
    // never writes to the terminal in graphics mode; so a handler never cuts a frame halfway.
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = on_resize;
    sigaction(SIGWINCH, &action, &old_winch_);
    action.sa_handler = on_stop;
    sigaction(SIGTSTP, nullptr, &old_tstp_);
    if (old_tstp_.sa_handler != SIG_IGN) sigaction(SIGTSTP, &action, nullptr);  // stays ignored

    quiet.store(false);
    resized.store(false);
    repaint_wanted.store(false);
    tty_fd.store(fd_);
    opened_ = true;
    write_waiting(fd_, enter_picture, sizeof enter_picture - 1, until_taken);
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

  // Keys come from the terminal through the presenter thread's watch on standard input; here
  // the rest of a frame the terminal could not take at once, and a snapshot held back.
  void continue_output() override {
    flush();
    draw_latest();
  }

 private:
  // A resize or a continue after Ctrl-Z draws the newest snapshot again, in full.
  void draw_latest() {
    if (quiet.load() || broken_) return;
    if (resized.exchange(false)) {
      refit();
      latest_waiting_ = true;
    }
    if (repaint_wanted.exchange(false)) {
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
    winsize size{};
    int cols = fallback_cols, rows = fallback_rows;  // a pseudo-terminal nobody sized
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      cols = size.ws_col;
      rows = size.ws_row;
    }
    layout_ = fit_terminal(cols, rows);
    size_t cells = size_t(layout_.cell_cols) * size_t(layout_.cell_rows);
    shown_.assign(cells, terminal_cell{});
    next_.assign(cells, terminal_cell{});
    repaint_ = true;
  }

  // Without blocking: what the terminal does not take now waits for the next call.
  void flush() {
    while (sent_ < out_.size()) {
      size_t piece = out_.size() - sent_;
      if (!own_fd_) {
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLOUT)) return;
        piece = std::min(piece, blocking_piece);
      }
      writing.store(true);
      if (quiet.load()) {
        writing.store(false);
        return;
      }
      ssize_t n = write(fd_, out_.data() + sent_, piece);
      writing.store(false);
      if (n > 0) {
        sent_ += size_t(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return;
      } else {
        broken_ = true;  // the terminal is gone (EIO after a hang-up): show nothing more
        drop_output();
        return;
      }
    }
  }

  void drop_output() {
    out_.clear();
    sent_ = 0;
  }

  int fd_ = -1;
  bool own_fd_ = false;
  bool opened_ = false;
  bool broken_ = false;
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
  struct sigaction old_winch_ = {}, old_tstp_ = {};
};
}  // namespace

std::unique_ptr<presenter> make_terminal_presenter() { return std::make_unique<terminal_presenter>(); }

void terminal_signal_restore() {
  int fd = tty_fd.load();
  if (fd < 0) return;
  take_over();
  write_waiting(fd, leave_picture, sizeof leave_picture - 1, leave_wait_ms);
}

void terminal_signal_continue() {
  if (tty_fd.load() >= 0) repaint_wanted.store(true);
}
