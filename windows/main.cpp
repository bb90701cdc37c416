// The program on Windows: the system's driver, shown in a GDI window.
#include "platform/graph.h"
#include "system/driver.h"
#include "windows/gdi_window.h"

int main() {
  graph_use_presenters([] {
    presenter_list list;
    list.push_back(make_gdi_window_presenter());
    return list;
  });
  return MIRVANE_MAIN();
}
