// The terminal's answers to the terminal owner's question (what it can show, and how large a
// character cell is in pixels), picked out of the bytes on its input, where the user's keys
// arrive too. No terminal here, so the tests can feed any bytes.
#pragma once
#include <string>
#include <string_view>

// The question, as one write: the kitty graphics query (an image of one pixel that is never
// stored), the cell and text-area sizes in pixels, and the primary device attributes last. Every
// terminal answers the last; one that knows the others answers them first, so the answer to
// the device attributes ends the wait.
extern const std::string_view terminal_question;

struct terminal_abilities {
  bool answered = false;  // the device attributes came back: every answer is in
  bool kitty = false;     // the kitty graphics query was answered OK
  bool sixel = false;     // the device attributes list 4
  int cell_width_px = 0, cell_height_px = 0;  // from the cell size report, 0 when none came
  int text_width_px = 0, text_height_px = 0;  // from the text area report, 0 when none came
};

// Reads the input byte by byte. Answers are taken into ABILITIES; every other byte (a key,
// an escape sequence that answers nothing) is appended to KEYS, in the order typed.
class answer_reader {
 public:
  void take(char byte, terminal_abilities& abilities, std::string& keys);
  // The input stopped in the middle of a sequence (an Escape key pressed alone): what was
  // gathered is keys.
  void finish(std::string& keys);

 private:
  void end_sequence(terminal_abilities& abilities, std::string& keys);
  enum class state { ground, escape, csi, apc, apc_escape } state_ = state::ground;
  std::string sequence_;  // the bytes of the sequence under way, its introducer included
};
