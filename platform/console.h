// The text console on standard input and output.
#pragma once
#include <string_view>

// Makes the console ready, first of all: closed standard descriptors opened on /dev/null, the
// terminal's modes saved (platform/terminal.h), the signal dispositions set.
void console_open();
void CLRSCR();
void console_write(std::string_view TEXT);     // no line end; shown at once
void console_writeln(std::string_view TEXT);
// Reads one line and gives its first character ('\0' for an empty line); the rest of the line
// is read and dropped, nothing after it. False at the end of input before any character.
bool console_readln_first(char& FIRST);
bool KEYPRESSED();
void NOSOUND();
// Graphics mode: a terminal on input reads keys one by one, without echo; and back.
void console_keys_mode();
void console_line_mode();
