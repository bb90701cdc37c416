#include "platform/console_lines.h"

#include "platform/platform.h"

void console_writeln(std::string_view TEXT) {
  console_write(TEXT);
  console_write("\n");
}

bool KEYPRESSED() { return graph_key_waiting(); }

void NOSOUND() {}
