// The printer channel on the page: every line goes to the sheet (web/sheet.cpp), which keeps
// the stream and draws it. A line the page cannot hold fails the channel for the rest of the
// run, as a refusing device does natively; nobody is told.
#include "platform/platform.h"

#include <string>

#include "web/sheet.h"

namespace {
bool failed = false;
}  // namespace

void lst_open() { failed = false; }

void lst_writeln(std::string_view LINE) {
  if (failed) return;
  std::string line(LINE);
  line += "\r\n";
  if (!sheet_take(line)) failed = true;
}
