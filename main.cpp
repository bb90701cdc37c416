// The program: the system's driver, shown by the first presenter that opens.
#include <sys/mman.h>

#include <cstddef>

#include "presenters/braille.h"
#include "presenters/kitty.h"
#include "presenters/sixel.h"
#include "presenters/window.h"
#include "system/driver.h"

namespace {
// A window's libraries, short of memory while they open, crash rather than fail (libX11's
// locale set-up reads the string it could not allocate): seen with 10 to 15 MB of address
// space left here, as graphics mode starts, where a window sometimes opens too. So the window
// is tried only where twice that is still free; under a tighter limit (ulimit -v) the
// terminal is the display.
constexpr size_t window_room = size_t(32) << 20;

// Reserves nothing and commits nothing: only the limit on the address space can refuse it.
bool address_space_free(size_t bytes) {
  void* probe =
      mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, bytes);
  return true;
}
}  // namespace

int main() {
  // A window where a display is reachable and there is room for one, else the terminal itself:
  // in pixels where it says it can show them, in braille otherwise.
  graph_use_presenters([] {
    presenter_list list;
    if (address_space_free(window_room)) list.push_back(make_window_presenter());
    list.push_back(make_kitty_presenter());
    list.push_back(make_sixel_presenter());
    list.push_back(make_braille_presenter());
    return list;
  });
  return MIRVANE_MAIN();
}
