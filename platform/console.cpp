// The text console: standard output, the answer read from standard input, the key poll, and
// the input terminal's modes, which are put back on every way out of the program.
#include "driver/console.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "display/graph.h"

namespace {
bool input_is_terminal = false;
bool output_is_terminal = false;
termios saved_modes;
termios keys_modes;
volatile sig_atomic_t have_saved_modes = 0;
volatile sig_atomic_t in_keys_mode = 0;
bool first_poll_done = false;  // of this growth: console_keys_mode starts a growth

// Every signal whose default action ends the program, bar the two that cannot be caught and
// the two we ignore (below); and every real-time signal.
constexpr int fatal_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP,   SIGABRT,
                                 SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2,   SIGALRM,
                                 SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
                                 SIGPWR,  SIGSYS};
// A closed reader of the output or the port is a failed write, not the end of the program; so
// is a capture that reaches the file-size limit (ulimit -f).
constexpr int ignored_signals[] = {SIGPIPE, SIGXFSZ};

void write_all(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a failed write changes nothing for the caller
    text += n;
    length -= size_t(n);
  }
}

// Never a flush: keys that wait stay for the shell.
void restore_modes() {
  if (have_saved_modes) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

void on_fatal_signal(int sig) {
  graph_signal_restore();
  restore_modes();
  signal(sig, SIG_DFL);
  raise(sig);
}

// After Ctrl-Z and fg the shell has put its own modes back.
void on_continue(int) {
  int saved_errno = errno;  // the interrupted code may be about to read it
  if (in_keys_mode) tcsetattr(STDIN_FILENO, TCSANOW, &keys_modes);
  graph_signal_continue();  // and the shell may have written on the picture
  errno = saved_errno;
}

bool input_has_bytes() {
  int waiting = 0;
  return ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0;
}

// A descriptor 0, 1 or 2 closed at start would be the next one opened: the port or a display
// connection would take it, and the banner, the prompt or an error message would go there.
void open_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = open("/dev/null", O_RDWR);  // the lowest free descriptor, so this one
    if (null > fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

// A signal the program was started with ignored (nohup, a background job) stays ignored.
void on_fatal(int sig, const struct sigaction& action) {
  struct sigaction was;
  if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) return;
  sigaction(sig, &action, nullptr);
}
}  // namespace

void console_open() {
  open_closed_standard_descriptors();
  input_is_terminal = isatty(STDIN_FILENO);
  output_is_terminal = isatty(STDOUT_FILENO);
  if (input_is_terminal && tcgetattr(STDIN_FILENO, &saved_modes) == 0) have_saved_modes = 1;
  for (int sig : ignored_signals) signal(sig, SIG_IGN);
  struct sigaction action = {};
  sigfillset(&action.sa_mask);  // the first signal is the one the program dies of
  action.sa_handler = on_fatal_signal;
  for (int sig : fatal_signals) on_fatal(sig, action);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) on_fatal(sig, action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_continue;
  action.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &action, nullptr);
  std::atexit(restore_modes);
}

void CLRSCR() {
  if (output_is_terminal) console_write("\033[H\033[2J");
}

void console_write(std::string_view TEXT) { write_all(STDOUT_FILENO, TEXT.data(), TEXT.size()); }

void console_writeln(std::string_view TEXT) {
  console_write(TEXT);
  console_write("\n");
}

// Byte by byte, so that nothing after the line is taken from the input: a key typed after the
// answer must still be waiting when the growth begins.
bool console_readln_first(char& FIRST) {
  size_t length = 0;
  for (;;) {
    char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of input, or an input that cannot be read
    if (c == '\n') {
      if (length == 0) FIRST = '\0';
      // A terminal echoes the Enter; for other inputs start the next line ourselves.
      if (!input_is_terminal) console_write("\n");
      return true;
    }
    if (length++ == 0) FIRST = c;
  }
  console_write("\n");
  return length > 0;  // a last line without its line end still counts
}

bool KEYPRESSED() {
  if (graph_key_waiting()) return true;
  // The presenter thread keeps the flag; the first poll of the growth looks itself, so that a
  // key typed before the growth ends it after one particle.
  if (!first_poll_done) {
    first_poll_done = true;
    return input_has_bytes();
  }
  return false;
}

// The program never sounds the speaker, so there is nothing to stop.
void NOSOUND() {}

void console_keys_mode() {
  first_poll_done = false;
  if (have_saved_modes) {
    keys_modes = saved_modes;
    keys_modes.c_lflag &= ~tcflag_t(ICANON | ECHO);  // ISIG stays: Ctrl-C still works
    keys_modes.c_cc[VMIN] = 1;
    keys_modes.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys_modes) == 0) in_keys_mode = 1;
  }
  graph_watch_input(STDIN_FILENO);
}

void console_line_mode() {
  graph_watch_input(-1);
  in_keys_mode = 0;
  restore_modes();
}
