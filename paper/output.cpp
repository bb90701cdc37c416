// The queued, non-blocking standard output. A write error ends the program here: quietly when
// the reader has gone (as SIGPIPE would, even if the parent left it ignored), with the
// system's message otherwise.
#include "paper/output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int out_fd = STDOUT_FILENO;
int restore_flags = -1;  // standard output's own flags, when we set O_NONBLOCK on them
std::string queued;
size_t queued_at = 0;

[[noreturn]] void write_failed(int error) {
  if (error == EPIPE) {
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    std::_Exit(2);  // SIGPIPE blocked: still quiet
  }
  if (restore_flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, restore_flags);
  std::fprintf(stderr, "mirvane-paper: standard output: %s\n", std::strerror(error));
  std::exit(2);
}

}  // namespace

void output_open() {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0 || S_ISREG(st.st_mode)) return;
  // A description of our own, so the flag cannot reach whoever shares standard output (the
  // shell's terminal, say). Devices that allow one open at a time (printer ports) refuse; their
  // descriptor came from our own redirection, so it takes the flag itself, unless a terminal.
  int fd = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    out_fd = fd;
    return;
  }
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags >= 0 && !isatty(STDOUT_FILENO) && !(flags & O_NONBLOCK) &&
      fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0)
    restore_flags = flags;
}

void output_some() {
  while (queued_at < queued.size()) {
    const ssize_t n = ::write(out_fd, queued.data() + queued_at, queued.size() - queued_at);
    if (n > 0) {
      queued_at += size_t(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else if (n < 0 && errno != EINTR) {
      write_failed(errno);
    }
  }
  if (queued_at == queued.size()) {
    queued.clear();
    queued_at = 0;
  } else if (queued_at >= (size_t(1) << 20)) {
    queued.erase(0, queued_at);
    queued_at = 0;
  }
}

void output_send(const char* data, size_t size) {
  queued.append(data, size);
  output_some();
}

bool output_waiting() { return queued_at < queued.size(); }

int output_poll_fd() { return output_waiting() ? out_fd : -1; }

void output_close() {
  while (output_waiting()) {
    struct pollfd p = {out_fd, POLLOUT, 0};
    if (poll(&p, 1, -1) < 0 && errno != EINTR) write_failed(errno);
    output_some();
  }
  if (restore_flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, restore_flags);
  restore_flags = -1;
}
