// Runs the program named by its arguments in this console, as cmd.exe would, and says on its
// output what the console's input modes were before and after, and the program's exit code:
// on Windows the console and its modes outlive the program, so whoever runs next in it finds
// them as the program left them. Ctrl-C and Ctrl-Break reach every process of the console;
// this one takes them as handled, as a shell does, and waits for its child.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
BOOL WINAPI handled(DWORD) { return TRUE; }
}  // namespace

int main(int argc, char** argv) {
  SetConsoleCtrlHandler(handled, TRUE);
  std::string command;
  for (int i = 1; i < argc; ++i) (command += i > 1 ? " " : "") += std::string("\"") + argv[i] + "\"";
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD before = 0, after = 0, code = 0;
  GetConsoleMode(input, &before);
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION child = {};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                      &child))
    return 100;
  WaitForSingleObject(child.hProcess, INFINITE);
  GetExitCodeProcess(child.hProcess, &code);
  GetConsoleMode(input, &after);
  std::printf("\r\nmodes before %lx after %lx exit code %lx\r\n", before, after, code);
  std::fflush(stdout);
  return 0;
}
