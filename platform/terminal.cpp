// The terminal owner: the input's modes for the console, the alternate screen for the terminal
// presenters, and what the signal handlers do to both. The picture is written from the
// presenter thread, the modes set from the drawing thread, and the handlers run on the drawing
// thread (the presenter thread starts with them blocked); the handlers reach the state here
// only through atomics and constant byte strings, and call nothing but write, poll, tcsetattr,
// nanosleep and the signal calls, so what they do stays async-signal-safe.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {
constexpr char enter_picture[] = "\033[?1049h\033[?25l\033[H\033[2J";  // alternate screen, no cursor
constexpr char leave_picture[] = "\033[0m\033[?25h\033[?1049l";         // colours, cursor, main screen
// A picture in pixels may be left in the middle of an image (a key, a signal, a terminal that
// took only part of a frame): a string terminator ends the sixel or graphics command first,
// and for kitty an empty last chunk ends a transfer in pieces (q=2: no answer, whatever it
// ends). Then every image and placement of ours is deleted, quietly, and the main screen
// comes back: nothing of the picture stays in a kitty terminal's memory.
constexpr char leave_sixel_picture[] = "\033\\\033[0m\033[?25h\033[?1049l";
constexpr char leave_kitty_picture[] =
    "\033\\\033_Gq=2,m=0;\033\\\033_Ga=d,d=A,q=2\033\\\033[0m\033[?25h\033[?1049l";
std::atomic<int> picture_kind{0};  // a terminal_picture
// The Linux console: leaving the picture clears it and writes the console's text again.
constexpr char clear_screen[] = "\033[H\033[2J";
std::atomic<bool> replay_console{false};
char console_text[4096];
std::atomic<size_t> console_text_length{0};

// How long the question waits for the terminal's last answer. A terminal answers in a few
// milliseconds, over ssh in a round trip; one that never answers costs this once.
constexpr int question_wait_ms = 300;
// After the wait, answers still on their way (a slow link) are looked for this long; later
// bytes are keys.
constexpr int64_t late_answer_ns = 1'000'000'000;

int64_t monotonic_now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Entering waits for a terminal that takes nothing yet (stopped with Ctrl-S, a stalled
// connection) until it takes the bytes or fails (EIO after a hang-up). Leaving waits a little:
// keys and signals end the run within half a second whatever the terminal's output does.
constexpr int until_taken = -1;
constexpr int leave_wait_ms = 150;
// Standard output, when the terminal could not be opened afresh, is written in pieces no larger
// than this, each once poll says the terminal takes bytes: its file description is the shell's
// and stays blocking, so a write may wait for room, but not for a whole frame.
constexpr size_t blocking_piece = 512;

bool input_is_terminal = false;
bool output_is_terminal = false;
termios saved_modes;
termios keys_modes;
volatile sig_atomic_t have_saved_modes = 0;
volatile sig_atomic_t in_keys_mode = 0;

std::atomic<int> picture_fd{-1};   // while the picture is shown; -1 otherwise
bool own_fd = false;               // picture_fd was opened here (non-blocking), not stdout
std::atomic<bool> quiet{false};    // a handler has the terminal: the picture writes nothing
std::atomic<bool> writing{false};  // the presenter thread is inside write(2)
std::atomic<bool> lost{false};
std::atomic<bool> resized{false};
std::atomic<bool> repaint_wanted{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Writes it all, waiting up to wait_ms in all (or until_taken) for a terminal that is not
// taking bytes. Each write follows a poll that found room, so that a blocking descriptor does
// not hold us either.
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

void write_leave(int fd) {
  switch (terminal_picture(picture_kind.load())) {
    case terminal_picture::kitty:
      write_waiting(fd, leave_kitty_picture, sizeof leave_kitty_picture - 1, leave_wait_ms);
      break;
    case terminal_picture::sixel:
      write_waiting(fd, leave_sixel_picture, sizeof leave_sixel_picture - 1, leave_wait_ms);
      break;
    case terminal_picture::text:
      write_waiting(fd, leave_picture, sizeof leave_picture - 1, leave_wait_ms);
      break;
  }
  if (replay_console.load()) {
    write_waiting(fd, clear_screen, sizeof clear_screen - 1, leave_wait_ms);
    write_waiting(fd, console_text, console_text_length.load(), leave_wait_ms);
  }
}

// The question and what came of it. The lock is held while the question waits for its answer
// and while the key watch looks at the input, so that the watch never counts an answer as a
// key: while the question is out it counts only the keys kept here.
std::mutex input_lock;
bool asked = false;                 // under input_lock, as are the three below
bool answer_outstanding = false;    // the wait ended before the last answer came
int64_t late_answers_until = 0;
terminal_abilities abilities;
answer_reader reader;
std::string kept_keys;              // keys read while looking for answers
std::atomic<int> kept_count{0};

// Reads what waits on standard input now, without waiting (FIONREAD bytes are there to read,
// whether the descriptor blocks or not), into the answers and the kept keys.
void read_waiting_input() {
  int waiting = 0;
  while (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0) {
    char buffer[256];
    ssize_t n = read(STDIN_FILENO, buffer, std::min(sizeof buffer, size_t(waiting)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) reader.take(buffer[i], abilities, kept_keys);
  }
  if (abilities.answered) answer_outstanding = false;
  kept_count.store(int(kept_keys.size()));
}

// After the question's wait: reads the input only when as many bytes wait as the shortest
// answer has (ESC [ ? 1 c), so that a key typed alone stays on the input, where the shell finds
// it after the run, rather than being read here and put back.
void read_late_answers() {
  constexpr int shortest_answer = 5;
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting >= shortest_answer)
    read_waiting_input();
}

bool term_is(const char* name) {
  const char* term = std::getenv("TERM");
  return term && std::strcmp(term, name) == 0;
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

void restore_modes() {
  if (have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}
}  // namespace

void terminal_open() {
  input_is_terminal = isatty(STDIN_FILENO);
  output_is_terminal = isatty(STDOUT_FILENO);
  if (input_is_terminal && tcgetattr(STDIN_FILENO, &saved_modes) == 0) {
    have_saved_modes = 1;
    std::atexit(restore_modes);
  }
}

bool terminal_input_is_terminal() { return input_is_terminal; }
bool terminal_output_is_terminal() { return output_is_terminal; }

void terminal_keys_mode() {
  if (!have_saved_modes) return;
  keys_modes = saved_modes;
  keys_modes.c_lflag &= ~tcflag_t(ICANON | ECHO);  // ISIG stays: Ctrl-C still works
  keys_modes.c_cc[VMIN] = 1;
  keys_modes.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &keys_modes) == 0) in_keys_mode = 1;
}

void terminal_line_mode() {
  {
    // Answers that came after the question's wait are not left for the shell.
    std::lock_guard<std::mutex> held(input_lock);
    if (answer_outstanding && in_keys_mode) read_late_answers();
    answer_outstanding = false;
    reader.finish(kept_keys);
    // Keys read with the answers go back on the input, where the shell finds them as it finds
    // the key that ended any other run. Where the kernel refuses (TIOCSTI off), they are gone.
    for (char c : kept_keys) ioctl(STDIN_FILENO, TIOCSTI, &c);
    kept_keys.clear();
    kept_count.store(0);
  }
  in_keys_mode = 0;
  restore_modes();
}

bool terminal_is_dumb() {
  const char* term = std::getenv("TERM");
  return !term || !*term || std::strcmp(term, "dumb") == 0;
}

bool terminal_is_linux_console() { return term_is("linux"); }

// Once full, the rest is not kept: the banner and a few answers fit many times over.
void terminal_note_text(const char* data, size_t length) {
  size_t have = console_text_length.load();
  length = std::min(length, sizeof console_text - have);
  std::memcpy(console_text + have, data, length);
  console_text_length.store(have + length);
}

void terminal_note_clear() { console_text_length.store(0); }

terminal_abilities terminal_ask() {
  std::lock_guard<std::mutex> held(input_lock);
  if (asked) return abilities;
  asked = true;
  // Only in keys mode: the answers are then neither echoed nor held back for a whole line.
  if (!input_is_terminal || !output_is_terminal || !in_keys_mode || terminal_is_dumb() ||
      terminal_is_linux_console())
    return abilities;
  write_waiting(STDOUT_FILENO, terminal_question.data(), terminal_question.size(), leave_wait_ms);
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  answer_outstanding = true;
  for (;;) {
    read_waiting_input();
    if (abilities.answered) break;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int left = question_wait_ms - int((now.tv_sec - start.tv_sec) * 1000 +
                                      (now.tv_nsec - start.tv_nsec) / 1'000'000);
    if (left <= 0) break;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&p, 1, left);
    if (ready < 0 && errno != EINTR) break;
    int waiting = 0;
    if (ready > 0 && (!(p.revents & POLLIN) || ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 ||
                      waiting == 0))
      break;  // hung up, or at its end
  }
  late_answers_until = monotonic_now_ns() + late_answer_ns;
  kept_count.store(int(kept_keys.size()));
  return abilities;
}

int terminal_input_waiting() {
  std::unique_lock<std::mutex> held(input_lock, std::try_to_lock);
  if (!held.owns_lock()) return kept_count.load();  // the question is out: what comes is its answer
  if (answer_outstanding) {
    if (monotonic_now_ns() < late_answers_until) {
      read_late_answers();
    } else {
      answer_outstanding = false;
      reader.finish(kept_keys);  // an Escape typed alone is a key
      kept_count.store(int(kept_keys.size()));
    }
  }
  const int kept = int(kept_keys.size());
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return kept;
  int waiting = 0;
  if ((p.revents & POLLIN) && ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0)
    return kept + waiting;
  return kept > 0 ? kept : -1;
}

bool terminal_enter_picture(terminal_picture kind) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) || terminal_is_dumb()) return false;
  picture_kind.store(int(kind));
  replay_console.store(terminal_is_linux_console());
  // A descriptor of our own, non-blocking, so that a terminal that takes nothing (Ctrl-S, a
  // stalled connection) never holds the presenter thread in a frame and standard output stays
  // as the shell left it. Failing that (the terminal is another user's, after su), standard
  // output in small pieces, each after a poll; never O_NONBLOCK on the shell's own file
  // description.
  char name[256];
  int fd = -1;
  if (ttyname_r(STDOUT_FILENO, name, sizeof name) == 0)
    fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  own_fd = fd >= 0;
  if (!own_fd) fd = STDOUT_FILENO;
  quiet.store(false);
  lost.store(false);
  resized.store(false);
  repaint_wanted.store(false);
  picture_fd.store(fd);
  write_waiting(fd, enter_picture, sizeof enter_picture - 1, until_taken);
  return true;
}

void terminal_leave_picture() {
  int fd = picture_fd.exchange(-1);  // from here on the handlers leave the terminal alone
  if (fd < 0) return;
  writing.store(true);
  if (!quiet.load()) write_leave(fd);
  writing.store(false);
  if (own_fd) close(fd);
  own_fd = false;
}

size_t terminal_send(const char* data, size_t length) {
  const int fd = picture_fd.load();
  size_t sent = 0;
  while (fd >= 0 && sent < length && !lost.load()) {
    size_t piece = length - sent;
    if (!own_fd) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLOUT)) break;
      piece = std::min(piece, blocking_piece);
    }
    writing.store(true);
    if (quiet.load()) {
      writing.store(false);
      break;
    }
    ssize_t n = write(fd, data + sent, piece);
    writing.store(false);
    if (n > 0)
      sent += size_t(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      break;
    else
      lost.store(true);  // EIO after a hang-up: the terminal is gone
  }
  return sent;
}

bool terminal_lost() {
  if (lost.load()) return true;
  if (picture_fd.load() < 0) return false;
  pollfd p{STDIN_FILENO, 0, 0};  // POLLHUP is reported whatever is asked for
  if (poll(&p, 1, 0) == 1 && (p.revents & POLLHUP)) lost.store(true);
  return lost.load();
}

terminal_size terminal_get_size() {
  terminal_size size;
  winsize w{};
  int fd = picture_fd.load();
  if (ioctl(fd >= 0 ? fd : STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0 && w.ws_row > 0) {
    size.cols = w.ws_col;
    size.rows = w.ws_row;
    size.width_px = w.ws_xpixel;
    size.height_px = w.ws_ypixel;
  }
  return size;
}

bool terminal_take_resize() { return resized.exchange(false); }
bool terminal_take_repaint() { return repaint_wanted.exchange(false); }

void terminal_signal_restore() {
  int fd = picture_fd.load();
  if (fd >= 0) {
    take_over();
    write_leave(fd);
  }
  restore_modes();
}

void terminal_signal_stop() {
  int fd = picture_fd.load();
  if (fd >= 0) {
    take_over();
    write_leave(fd);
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
  fd = picture_fd.load();
  if (fd >= 0) {
    write_waiting(fd, enter_picture, sizeof enter_picture - 1, leave_wait_ms);
    repaint_wanted.store(true);
    quiet.store(false);
  }
}

// After Ctrl-Z and fg the shell has put its own modes back, and may have written on the screen.
void terminal_signal_continue() {
  if (in_keys_mode) tcsetattr(STDIN_FILENO, TCSANOW, &keys_modes);
  if (picture_fd.load() >= 0) repaint_wanted.store(true);
}

void terminal_signal_resize() { resized.store(true); }
