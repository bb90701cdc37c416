// The graphics library names the window presenter in INITGRAPH, which this tool never calls:
// it only walks particles over SCREEN. The real window presenter is built after this tool,
// because it shows the icon the tool draws; this stands in for it at link time.
#include "display/presenter.h"

std::unique_ptr<Presenter> make_window_presenter() { return nullptr; }
