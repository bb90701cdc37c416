// The program in the browser: the system's driver, shown on the page's canvas. The page starts
// it and shows its exit code, returned or given to exit() (web/shell.html).
#include "platform/graph.h"
#include "system/driver.h"
#include "web/canvas_presenter.h"

int main() {
  graph_use_presenters([] {
    presenter_list list;
    list.push_back(make_canvas_presenter());
    return list;
  });
  return MIRVANE_MAIN();
}
