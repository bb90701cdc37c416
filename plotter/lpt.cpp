// The printer channel LST, bound to "LPT1". Each line goes to the device whole and at once;
// the first refusal fails the channel for the rest of the run, and nobody is told.
//
// "LPT1" is ./LPT1 when that is a device or a FIFO (directly or through a link), or a regular
// file of the user's own that is not a link; otherwise the first parallel port. Anything else
// at ./LPT1 is a port that cannot be opened. A link may lead to a plotter but never into a
// file: a link planted in a shared folder must not make us write into somebody's file.
#include "plotter/lpt.h"
#include "plotter/lpt_testing.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int open_flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int fd = -1;                        // the device, kept until the program ends
bool failed = true;                 // everything written is dropped
int timeout_ms = 10000;             // a device that takes nothing this long has refused
std::string fallback = "/dev/lp0";  // the first parallel port
int64_t write_calls = 0;

bool is_port(const struct stat& st) { return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode); }

// Follows links, and keeps what it opened only when it is a device or a FIFO. Opening a
// regular file write-only without O_TRUNC leaves it as it was.
int open_port(const char* path) {
  int port = open(path, open_flags);
  if (port < 0) return -1;
  struct stat st;
  if (fstat(port, &st) != 0 || !is_port(st)) {
    close(port);
    return -1;
  }
  return port;
}

int open_lpt1() {
  int port = open("LPT1", open_flags | O_NOFOLLOW);
  if (port < 0) {
    if (errno == ELOOP) return open_port("LPT1");  // a link, dangling ones included
    if (errno == ENOENT) return open_port(fallback.c_str());
    return -1;  // there but not usable: a FIFO without a reader, a directory, no permission
  }
  struct stat st;
  if (fstat(port, &st) == 0) {
    if (is_port(st)) return port;
    // A capture file; emptied only now that we know it is the user's own.
    if (S_ISREG(st.st_mode) && st.st_uid == geteuid() && ftruncate(port, 0) == 0) return port;
  }
  close(port);
  return -1;
}

// The descriptor stays open: closing a serial port can wait half a minute for output that
// will never drain, and the device is not addressed again either way.
void fail() { failed = true; }

void release() {
  if (fd >= 0) close(fd);
  fd = -1;
  failed = true;
}

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Hands the bytes over, continuing after a partial write and waiting while the device is
// busy; the wait starts again whenever the device takes something.
void send(const char* data, size_t size) {
  size_t done = 0;
  int64_t last_progress = now_ms();
  while (done < size) {
    ++write_calls;
    ssize_t n = write(fd, data + done, size - done);
    if (n > 0) {
      done += size_t(n);
      last_progress = now_ms();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int64_t left = timeout_ms - (now_ms() - last_progress);
      if (left <= 0) return fail();
      struct pollfd p = {fd, POLLOUT, 0};
      int ready = poll(&p, 1, int(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return fail();
      continue;
    }
    return fail();  // an error, or a device that says it took nothing
  }
}

}  // namespace

void lst_open() {
  // A reader that goes away must be a refused transfer, not the end of the program.
  signal(SIGPIPE, SIG_IGN);
  release();
  fd = open_lpt1();
  failed = fd < 0;
}

void lst_writeln(std::string_view LINE) {
  if (failed) return;
  // Plotter commands are short; a longer line takes the heap rather than being cut.
  char small[64];
  std::string large;
  char* line = small;
  const size_t size = LINE.size() + 2;
  if (size > sizeof small) {
    large.resize(size);
    line = large.data();
  }
  std::copy(LINE.begin(), LINE.end(), line);
  line[size - 2] = '\r';
  line[size - 1] = '\n';
  send(line, size);
}

void lst_set_timeout_ms(int MS) { timeout_ms = MS; }
void lst_set_fallback_path(const char* PATH) { fallback = PATH; }
bool lst_failed() { return failed; }
int64_t lst_write_calls() { return write_calls; }
void lst_close() { release(); }
