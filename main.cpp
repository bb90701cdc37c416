// The program: the system's driver, shown by the first presenter that opens.
#include "platform/graph.h"
#include "presenters/braille.h"
#include "presenters/kitty.h"
#include "presenters/sixel.h"
#include "presenters/window.h"
#include "system/driver.h"

int main() {
  // A window where a display is reachable, else the terminal itself: in pixels where it says
  // it can show them, in braille otherwise.
  graph_use_presenters([] {
    presenter_list list;
    list.push_back(make_window_presenter());
    list.push_back(make_kitty_presenter());
    list.push_back(make_sixel_presenter());
    list.push_back(make_braille_presenter());
    return list;
  });
  return MIRVANE_MAIN();
}
