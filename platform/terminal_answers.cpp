// Picking the terminal's answers out of its input.
#include "platform/terminal_answers.h"

#include <charconv>
#include <vector>

const std::string_view terminal_question =
    "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\"  // kitty graphics: can you take an image?
    "\033[16t"                                    // the cell size in pixels
    "\033[14t"                                    // the text area in pixels
    "\033[c";                                     // primary device attributes

namespace {
// Longer than any answer: a sequence this long is not one, and is keys.
constexpr size_t longest_answer = 96;

std::vector<int> numbers(std::string_view text) {
  std::vector<int> list;
  while (!text.empty()) {
    int value = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    list.push_back(error == std::errc() ? value : -1);
    size_t next = text.find(';', size_t(end - text.data()));
    if (next == std::string_view::npos) break;
    text.remove_prefix(next + 1);
  }
  return list;
}
}  // namespace

void answer_reader::take(char byte, terminal_abilities& abilities, std::string& keys) {
  const unsigned char c = static_cast<unsigned char>(byte);
  switch (state_) {
    case state::ground:
      if (c == 0x1b) {
        sequence_.assign(1, byte);
        state_ = state::escape;
      } else {
        keys += byte;
      }
      return;
    case state::escape:
      sequence_ += byte;
      if (c == '[') {
        state_ = state::csi;
      } else if (c == '_') {
        state_ = state::apc;
      } else {
        keys += sequence_;  // Alt with a key, or Escape and then a key
        sequence_.clear();
        state_ = state::ground;
      }
      return;
    case state::csi:
      sequence_ += byte;
      if (c >= 0x40 && c <= 0x7e) end_sequence(abilities, keys);
      break;
    case state::apc:
      sequence_ += byte;
      if (c == 0x1b) state_ = state::apc_escape;
      break;
    case state::apc_escape:
      sequence_ += byte;
      if (c == '\\') end_sequence(abilities, keys);
      else state_ = state::apc;
      break;
  }
  if (state_ != state::ground && sequence_.size() > longest_answer) {
    keys += sequence_;
    sequence_.clear();
    state_ = state::ground;
  }
}

void answer_reader::finish(std::string& keys) {
  keys += sequence_;
  sequence_.clear();
  state_ = state::ground;
}

// A whole sequence: ESC [ ... final, or ESC _ ... ESC backslash.
void answer_reader::end_sequence(terminal_abilities& abilities, std::string& keys) {
  std::string_view s = sequence_;
  bool answer = false;
  if (s[1] == '_' && s.size() >= 5 && s[2] == 'G') {
    std::string_view body = s.substr(3, s.size() - 5);
    if (body.substr(0, 5) == "i=31;") {
      answer = true;
      abilities.kitty = body.substr(5) == "OK";
    }
  } else if (s[1] == '[' && s.back() == 'c' && s.size() >= 4 && s[2] == '?') {
    answer = true;
    abilities.answered = true;
    auto list = numbers(s.substr(3, s.size() - 4));
    for (size_t i = 1; i < list.size(); ++i)  // the first is the terminal's class
      if (list[i] == 4) abilities.sixel = true;
  } else if (s[1] == '[' && s.back() == 't') {
    auto list = numbers(s.substr(2, s.size() - 3));
    if (list.size() == 3 && (list[0] == 6 || list[0] == 4) && list[1] > 0 && list[2] > 0) {
      answer = true;
      (list[0] == 6 ? abilities.cell_height_px : abilities.text_height_px) = list[1];
      (list[0] == 6 ? abilities.cell_width_px : abilities.text_width_px) = list[2];
    }
  }
  if (!answer) keys += sequence_;
  sequence_.clear();
  state_ = state::ground;
}
