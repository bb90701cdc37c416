// An X display for the window row: the one DISPLAY names, or else an Xvfb of the bench's own,
// started for the run and stopped at its end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench/bench.h"

extern char** environ;

namespace {
pid_t server = -1;
}

bool ensure_display(std::string& note) {
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    note = std::string("on DISPLAY ") + display;
    return true;
  }
  // Xvfb picks a free display itself and writes its number to the pipe once it is ready.
  int ready[2];
  if (pipe(ready) != 0) return false;
  std::string fd = std::to_string(ready[1]);
  const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                        "-nolisten", "tcp", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  int failed = posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(ready[1]);
  if (failed) {
    server = -1;
    close(ready[0]);
    note = "no DISPLAY, and no Xvfb to start";
    return false;
  }
  std::string number;
  pollfd p{ready[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 10'000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (number.empty()) {
    release_display();
    note = "no DISPLAY, and Xvfb did not start";
    return false;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  note = "under an Xvfb started for the run";
  return true;
}

void release_display() {
  if (server < 0) return;
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  server = -1;
  unsetenv("DISPLAY");
}
