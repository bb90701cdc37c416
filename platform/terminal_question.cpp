// The terminal owner's question round: the presenters' questions and the device attributes,
// asked once a run on the presenter thread in keys mode, and every read of the answers. The key watch asks here for the keys waiting, so
// that an answer never counts as a key; keys typed while the question was out are kept and go
// back on the input at the end of graphics mode.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

#include "platform/frames.h"
#include "platform/terminal.h"
#include "platform/terminal_answers.h"
#include "platform/terminal_io.h"

namespace {
// How long the question waits for the terminal's last answer. A terminal answers in a few
// milliseconds, over ssh in a round trip; one that never answers costs this once.
constexpr int question_wait_ms = 300;
// After the wait, answers still on their way (a slow link) are looked for this long; later
// bytes are keys.
constexpr int64_t late_answer_ns = 1'000'000'000;


// The question and what came of it. The lock is held while the question waits for its answer
// and while the key watch looks at the input, so that the watch never counts an answer as a
// key: while the question is out it counts only the keys kept here.
std::mutex input_lock;
// The presenters' questions, then the last one; the bytes are the presenters' constants.
constexpr size_t most_questions = 8;
terminal_question questions[most_questions + 1];
size_t question_count = 0;
bool asked = false;                 // under input_lock, as are the four below and the questions
bool answer_outstanding = false;    // the wait ended before the last answer came
int64_t late_answers_until = 0;
terminal_answers answers;
answer_reader reader;
std::string kept_keys;              // keys read while looking for answers
std::atomic<int> kept_count{0};

// Reads what waits on standard input now, without waiting (FIONREAD bytes are there to read,
// whether the descriptor blocks or not), into the answers and the kept keys.
void read_waiting_input() {
  int waiting = 0;
  while (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0) {
    char buffer[256];
    ssize_t n = read(STDIN_FILENO, buffer, std::min(sizeof buffer, size_t(waiting)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) reader.take(buffer[i], answers, kept_keys);
  }
  if (answers.complete) answer_outstanding = false;
  kept_count.store(int(kept_keys.size()));
}

// After the question's wait: reads the input only when as many bytes wait as the shortest
// answer has (ESC [ ? 1 c), so that a key typed alone stays on the input, where the shell finds
// it after the run, rather than being read here and put back.
void read_late_answers() {
  constexpr int shortest_answer = 5;
  int waiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting >= shortest_answer)
    read_waiting_input();
}

}  // namespace

void terminal_add_question(const terminal_question& question) {
  std::lock_guard<std::mutex> held(input_lock);
  if (asked || question_count == most_questions) return;
  for (size_t i = 0; i < question_count; ++i)
    if (questions[i].ask == question.ask) return;  // two presenters asking the same
  questions[question_count++] = question;
}

terminal_answers terminal_ask() {
  std::lock_guard<std::mutex> held(input_lock);
  if (asked) return answers;
  asked = true;
  questions[question_count] = terminal_last_question;
  reader.expect(questions, question_count + 1);
  // Only in keys mode: the answers are then neither echoed nor held back for a whole line.
  if (!terminal_input_is_terminal() || !terminal_output_is_terminal() ||
      !terminal_in_keys_mode() || terminal_is_dumb() ||
      terminal_is_linux_console())
    return answers;
  // The round as one write.
  char round[512];
  size_t length = 0;
  for (size_t i = 0; i <= question_count; ++i) {
    std::string_view ask = questions[i].ask.substr(0, sizeof round - length);
    ask.copy(round + length, ask.size());
    length += ask.size();
  }
  terminal_write_waiting(STDOUT_FILENO, round, length, terminal_short_wait_ms);
  const int64_t start = monotonic_ns();
  answer_outstanding = true;
  for (;;) {
    read_waiting_input();
    if (answers.complete) break;
    int left = question_wait_ms - int((monotonic_ns() - start) / 1'000'000);
    if (left <= 0) break;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&p, 1, left);
    if (ready < 0 && errno != EINTR) break;
    int waiting = 0;
    if (ready > 0 && (!(p.revents & POLLIN) || ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 ||
                      waiting == 0))
      break;  // hung up, or at its end
  }
  late_answers_until = monotonic_ns() + late_answer_ns;
  kept_count.store(int(kept_keys.size()));
  return answers;
}

int terminal_input_waiting() {
  std::unique_lock<std::mutex> held(input_lock, std::try_to_lock);
  if (!held.owns_lock()) return kept_count.load();  // the question is out: what comes is its answer
  if (answer_outstanding) {
    if (monotonic_ns() < late_answers_until) {
      read_late_answers();
    } else {
      answer_outstanding = false;
      reader.finish(kept_keys);  // an Escape typed alone is a key
      kept_count.store(int(kept_keys.size()));
    }
  }
  const int kept = int(kept_keys.size());
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return kept;
  int waiting = 0;
  if ((p.revents & POLLIN) && ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0)
    return kept + waiting;
  return kept > 0 ? kept : -1;
}

void terminal_question_end() {
  // Answers that came after the question's wait are not left for the shell.
  std::lock_guard<std::mutex> held(input_lock);
  if (answer_outstanding && terminal_in_keys_mode()) read_late_answers();
  answer_outstanding = false;
  reader.finish(kept_keys);
  // Keys read with the answers go back on the input, where the shell finds them as it finds
  // the key that ended any other run. Where the kernel refuses (TIOCSTI off), they are gone.
  for (char c : kept_keys) ioctl(STDIN_FILENO, TIOCSTI, &c);
  kept_keys.clear();
  kept_count.store(0);
}
