// Picking the terminal's answers out of its input.
#include "platform/terminal_answers.h"

#include <algorithm>
#include <charconv>

const terminal_question terminal_last_question = {"\033[c", "\033[?", "c"};

namespace {
// Longer than any answer: a sequence this long is not one, and is keys.
constexpr size_t longest_answer = 96;
// The answers are outside input: a terminal that answers again and again is not given memory
// for each.
constexpr size_t most_answers = 16;
// More than a terminal's input queue holds: keys beyond these could not be put back anyway.
constexpr size_t most_keys = 4096;

void add_keys(std::string& keys, std::string_view bytes) {
  keys.append(bytes.substr(0, most_keys - std::min(most_keys, keys.size())));
}

bool shaped_as(std::string_view sequence, const terminal_question& question) {
  return sequence.size() >= question.answer_start.size() + question.answer_end.size() &&
         sequence.starts_with(question.answer_start) && sequence.ends_with(question.answer_end);
}
}  // namespace

std::string_view terminal_answers::find(const terminal_question& question) const {
  for (const std::string& answer : got)
    if (shaped_as(answer, question)) return answer;
  return {};
}

std::vector<int> answer_numbers(std::string_view answer, const terminal_question& question) {
  std::vector<int> list;
  if (!shaped_as(answer, question)) return list;
  std::string_view text = answer.substr(question.answer_start.size(),
      answer.size() - question.answer_start.size() - question.answer_end.size());
  while (!text.empty() && list.size() < longest_answer) {
    int value = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    list.push_back(error == std::errc() && end != text.data() ? value : -1);
    size_t next = text.find(';', size_t(end - text.data()));
    if (next == std::string_view::npos) break;
    text.remove_prefix(next + 1);
  }
  return list;
}

void answer_reader::expect(const terminal_question* questions, size_t count) {
  questions_ = questions;
  question_count_ = count;
}

void answer_reader::take(char byte, terminal_answers& answers, std::string& keys) {
  const unsigned char c = static_cast<unsigned char>(byte);
  switch (state_) {
    case state::ground:
      if (c == 0x1b) {
        sequence_.assign(1, byte);
        state_ = state::escape;
      } else {
        add_keys(keys, std::string_view(&byte, 1));
      }
      return;
    case state::escape:
      if (c == 0x1b) {  // an Escape typed, then the ESC of what follows
        add_keys(keys, sequence_);
        return;
      }
      sequence_ += byte;
      if (c == '[') {
        state_ = state::csi;
      } else if (c == 'P' || c == 'X' || c == ']' || c == '^' || c == '_') {
        state_ = state::string;  // a string, ended by ESC backslash
      } else {
        give_up(keys);  // Alt with a key, or Escape and then a key
      }
      return;
    case state::csi:
      if (c == 0x1b) {  // no byte of a control sequence: what came was typed, and this begins anew
        give_up(keys);
        sequence_.assign(1, byte);
        state_ = state::escape;
        return;
      }
      sequence_ += byte;
      if (c >= 0x40 && c <= 0x7e)
        end_sequence(answers, keys);
      else if (c < 0x20 || c > 0x7e)
        give_up(keys);
      break;
    case state::string:
      sequence_ += byte;
      if (c == 0x1b) state_ = state::string_escape;
      break;
    case state::string_escape:
      if (c == '\\') {
        sequence_ += byte;
        end_sequence(answers, keys);
        return;
      }
      // ESC and anything else begins a new sequence: the string so far was typed.
      sequence_.pop_back();
      give_up(keys);
      sequence_.assign(1, '\033');
      state_ = state::escape;
      take(byte, answers, keys);
      return;
  }
  if (state_ != state::ground && sequence_.size() > longest_answer) give_up(keys);
}

// What stopped after an answer's own beginning is the rest of an answer that never came whole:
// dropped, not keys.
void answer_reader::finish(std::string& keys) {
  for (size_t i = 0; i < question_count_; ++i)
    if (sequence_.starts_with(questions_[i].answer_start)) sequence_.clear();
  give_up(keys);
}

void answer_reader::give_up(std::string& keys) {
  add_keys(keys, sequence_);
  sequence_.clear();
  state_ = state::ground;
}

// A whole sequence: ESC [ ... final, or ESC and a string introducer ... ESC backslash.
void answer_reader::end_sequence(terminal_answers& answers, std::string& keys) {
  for (size_t i = 0; i < question_count_; ++i) {
    if (!shaped_as(sequence_, questions_[i])) continue;
    if (answers.got.size() < most_answers) answers.got.push_back(sequence_);
    if (i + 1 == question_count_) answers.complete = true;
    sequence_.clear();
    state_ = state::ground;
    return;
  }
  give_up(keys);
}
