// This tool walks particles over the screen and never opens graphics mode, so it shows
// nothing: it is linked without the window layer (which is built after it, since the window
// shows the icon drawn here) and names an empty list for INITGRAPH's DETECT.
#include "display/presenter.h"

presenter_list detect_presenters() { return {}; }
