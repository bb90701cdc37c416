// Reading the plotter command stream that mirvane sends to LPT1: "RE;" and "HO;" at start-up,
// then "LN x1,y1,x2,y2;" lines with numbers 0 to 65535 written as the plotter wants them (no
// sign, no leading zeros, no blanks). mirvane-paper feeds it what read(2) gives, in chunks of
// any size, so a FIFO streams through it.
//
// A line ends at a line feed; a carriage return just before it is dropped, so CR LF (what the
// port carries) and a bare LF both end a line. Anything else, a stray CR included, makes the
// line "not a plotter command". Bytes after the last line feed at the end of input are a line
// cut short when they are the beginning of a command (a capture ended by a full disk or a
// killed run); the reader skips them and says so. Anything else there is a bad line too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "paper/line_store.h"

// Where the commands go, one call per line, in stream order.
class command_sink {
 public:
  virtual void start_up() = 0;  // "RE;" or "HO;"
  virtual void line(plot_line line) = 0;

 protected:
  ~command_sink() = default;
};

class stream_reader {
 public:
  // Hands the commands of every line the chunk completes to `sink` and keeps an unfinished
  // last line for the next chunk. False at the first line that is not a plotter command
  // (message() names it); nothing after it reaches the sink, and later calls return false.
  bool feed(const char* data, size_t size, command_sink& sink);

  // End of input. False when the bytes after the last line end are not the beginning of a
  // command (message() names them); true otherwise, with cut_short() telling whether such
  // a beginning was skipped (message() then names it, as a warning).
  bool finish();

  bool cut_short() const { return cut_short_; }
  // "line N: not a plotter command: "TEXT"" or "line N: cut short, skipped: "TEXT"", with N
  // counted from 1 and TEXT the line without its line end, in C-style escapes where a byte is
  // not printable ASCII, cut at 64 bytes ("..." after the quote then). Empty when all is well.
  const std::string& message() const { return message_; }
  // Lines read whole so far, a bad one included.
  uint64_t lines() const { return lines_; }

 private:
  static constexpr size_t tail_room = 80;  // more than any command's line, with room to show

  const char* parse(const char* at, const char* end, command_sink& sink);
  bool fail(const char* at, size_t size, const char* what);

  char tail_[tail_room];
  size_t tail_size_ = 0;
  uint64_t lines_ = 0;
  bool failed_ = false;
  bool cut_short_ = false;
  std::string message_;
};

// The sink that only keeps the distinct lines: what the SVG is drawn from.
class line_collector final : public command_sink {
 public:
  explicit line_collector(line_store& lines) : lines_(lines) {}
  void start_up() override {}
  void line(plot_line line) override { lines_.add(line); }

 private:
  line_store& lines_;
};
