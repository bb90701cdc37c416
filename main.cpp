// The program: the system's driver, shown by the first presenter that opens.
#include <sys/mman.h>

#include <cstddef>

#include "presenters/braille.h"
#include "presenters/window.h"
#include "system/driver.h"

namespace {
// A window's libraries, short of memory while they open, crash rather than fail (libX11's
// locale set-up reads the string it could not allocate), so the window is tried only where
// this much address space is still free; it needs about half of it to open. Under a tight
// limit (ulimit -v) the terminal is the display.
constexpr size_t window_room = size_t(32) << 20;

bool address_space_free(size_t bytes) {
  void* probe = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, bytes);
  return true;
}
}  // namespace

int main() {
  // A window where a display is reachable and there is room for one, else the terminal itself.
  graph_use_presenters([] {
    presenter_list list;
    if (address_space_free(window_room)) list.push_back(make_window_presenter());
    list.push_back(make_braille_presenter());
    return list;
  });
  return MIRVANE_MAIN();
}
