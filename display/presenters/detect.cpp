// The presenters DETECT tries: a window where a display is reachable, else the terminal when
// standard input and output are both terminals.
#include "display/presenter.h"

presenter_list detect_presenters() {
  presenter_list list;
  list.push_back(make_window_presenter());
  list.push_back(make_terminal_presenter());
  return list;
}
