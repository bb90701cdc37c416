// mirvane-paper's read loop (paper/main.cpp) on Windows, which has no poll for pipes and files:
// there a read waits by itself, and the output never queues (windows/paper_output.cpp writes
// all it is given before it returns), so every end the loop asks about is ready. Found by the
// include path of mirvane-paper.exe alone.
#pragma once
#include <fcntl.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT  // the same promise: no child process inherits the file
#endif

struct pollfd {
  int fd;
  short events, revents;
};
constexpr short POLLIN = 0x1, POLLOUT = 0x4;

inline int poll(pollfd* ends, unsigned count, int /*timeout*/) {
  for (unsigned i = 0; i < count; ++i) ends[i].revents = ends[i].fd >= 0 ? ends[i].events : 0;
  return int(count);
}
