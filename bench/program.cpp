// The built program, started by the benchmark as a user would start it: in a folder of its
// own, its answer on standard input, its output thrown away.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench.h"

extern char** environ;

std::string built_program(std::string& note) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    note = "cannot find the program";
    return "";
  }
  self[n] = '\0';
  std::string program = std::filesystem::path(self).parent_path() / "mirvane";
  if (access(program.c_str(), X_OK) != 0) {
    note = "no program built next to the benchmark";
    return "";
  }
  return program;
}

pid_t start_program(const std::string& program, const std::string& folder, int input,
                    const cpu_set_t* cpus, const std::string& display) {
  // Everything the child needs is made before fork: between fork and exec a threaded parent's
  // child may only make async-signal-safe calls.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
  env.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const char* argv[] = {program.c_str(), nullptr};
  pid_t child = fork();
  if (child != 0) return child;
  if (cpus) sched_setaffinity(0, sizeof *cpus, cpus);
  dup2(input, STDIN_FILENO);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  // As a shell would start it: the bench's own dispositions are not the program's.
  signal(SIGPIPE, SIG_DFL);
  signal(SIGXFSZ, SIG_DFL);
  if (chdir(folder.c_str()) == 0) execve(argv[0], const_cast<char**>(argv), envp.data());
  _exit(127);
}
