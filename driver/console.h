// The text console on standard input and output.
#pragma once
#include <string_view>

// Makes the console ready: notes whether input and output are terminals, saves the input
// terminal's modes and installs the handlers that put them back on every way out.
void CONSOLE_OPEN();
void CLRSCR();
void WRITE(std::string_view TEXT);     // no line end; shown at once
void WRITELN(std::string_view TEXT);
// Reads one line and gives its first character ('\0' for an empty line); the rest of the line
// is read and dropped, nothing after it. False at the end of input before any character.
bool READLN_FIRST(char& FIRST);
bool KEYPRESSED();
void NOSOUND();
// Graphics mode: a terminal on input reads keys one by one, without echo; and back.
void CONSOLE_KEYS_MODE();
void CONSOLE_LINE_MODE();
