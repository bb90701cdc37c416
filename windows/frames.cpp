// The presenter thread on Windows and the hand-over of snapshots to it, as on Linux: the
// drawing thread owns screen and, about 60 times a second, copies it into the pending snapshot
// under a lock; the presenter thread (the GDI window's, which owns the window and its message
// queue) swaps that with its own and shows it at leisure. The window's keys come from the
// presenter thread; the drawing thread looks at the console's input itself every few
// milliseconds, so a key typed there ends the run whatever the window does.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <new>
#include <thread>

#include "platform/frame_pace.h"
#include "platform/graph.h"
#include "platform/platform.h"
#include "platform/presenter.h"
#include "windows/console_keys.h"

namespace {
constexpr int64_t key_watch_ns = 5'000'000;
constexpr auto idle_wait = std::chrono::milliseconds(10);
constexpr auto open_watch = std::chrono::milliseconds(5);
// A window closes in milliseconds; one that does not is left behind as on Linux.
constexpr auto stop_wait = std::chrono::milliseconds(250);

std::mutex lock;
std::condition_variable wake;
snapshot frames[2];
snapshot* pending = &frames[0];  // filled by the drawing thread
snapshot* front = &frames[1];    // shown by the presenter thread
bool pending_ready = false;
int generation = 0;  // a presenter thread presents while it is the one of its number
bool running = false;  // drawing thread only
std::thread presenter_thread;
std::future<void> presenter_done;
int64_t next_frame_ns = 0;  // drawing thread only

bool watching_input = false;  // drawing thread only
int64_t next_key_watch_ns = 0;

std::atomic<bool> key_waiting{false};

bool over(int mine) {
  std::lock_guard<std::mutex> held(lock);
  return generation != mine;
}

void note_event(presenter_event event) {
  if (event != presenter_event::none) key_waiting.store(true, std::memory_order_relaxed);
}

void present_loop(presenter& shown_by, int mine) {
  for (;;) {
    std::unique_lock<std::mutex> held(lock);
    wake.wait_for(held, idle_wait, [&] { return pending_ready || generation != mine; });
    if (generation != mine) return;
    bool fresh = pending_ready;
    if (fresh) {
      std::swap(pending, front);
      pending_ready = false;
    }
    held.unlock();
    if (fresh && !key_waiting.load(std::memory_order_relaxed)) shown_by.show(*front);
    note_event(shown_by.poll_events());
  }
}

// The cleared screen, the first frame every presenter shows before INITGRAPH returns.
void prepare_first_frame() {
  std::memset(frames, 0, sizeof frames);
  std::memcpy(pending->pixels, screen, sizeof screen);
  graph_copy_top_text(*pending);
  pending_ready = true;
}

void show_first_frame(presenter& shown_by) {
  {
    std::lock_guard<std::mutex> held(lock);
    std::swap(pending, front);
    pending_ready = false;
  }
  shown_by.show(*front);
  note_event(shown_by.poll_events());
}

// The first candidate that opens presents until it is stopped, and closes on this thread,
// the one that opened it (a window belongs to the thread that made it).
void run_presenters(presenter_list& candidates, std::promise<bool>& opened, int mine) {
  for (auto& candidate : candidates) {
    if (over(mine)) break;
    try {
      if (candidate && candidate->open()) {
        show_first_frame(*candidate);
        opened.set_value(true);
        present_loop(*candidate, mine);
        candidate.reset();
        return;
      }
    } catch (const std::bad_alloc&) {
    }
    candidate.reset();
  }
  opened.set_value(false);
}

int input_keys() { return watching_input ? console_keys_waiting() : -1; }

void watch_input(int64_t now) {
  if (!watching_input || now < next_key_watch_ns) return;
  next_key_watch_ns = now + key_watch_ns;
  int keys = console_keys_waiting();
  if (keys > 0) key_waiting.store(true, std::memory_order_relaxed);
  if (keys < 0) watching_input = false;  // an input that can hold no key
}

// A key typed on the console while the window opens ends the wait as a success, as on Linux.
bool wait_for_open(std::future<bool>& opened) {
  const int before = input_keys();
  for (;;) {
    if (opened.wait_for(open_watch) == std::future_status::ready) return opened.get();
    if (before >= 0 && input_keys() > before) {
      key_waiting.store(true);
      return true;
    }
  }
}

void end_presenter_thread() {
  if (presenter_done.wait_for(stop_wait) == std::future_status::ready) {
    presenter_thread.join();
    return;
  }
  presenter_thread.detach();
}

void keep_up() {
  if (!running) return;
  int64_t now = monotonic_ns();
  watch_input(now);
  if (now < next_frame_ns) return;
  next_frame_ns = now + frame_ns;
  frames_hand_over();
}
}  // namespace

bool frames_start(presenter_list candidates) {
  frames_stop();
  key_waiting.store(false);
  int mine;
  {
    std::lock_guard<std::mutex> held(lock);
    mine = generation;
    prepare_first_frame();
  }
  std::promise<bool> opened;
  auto result = opened.get_future();
  std::promise<void> done;
  presenter_done = done.get_future();
  try {
    presenter_thread = std::thread([opened = std::move(opened), done = std::move(done),
                                    list = std::move(candidates), mine]() mutable {
      run_presenters(list, opened, mine);
      done.set_value();
    });
  } catch (const std::exception&) {
    return false;
  }
  running = wait_for_open(result);
  if (!running) end_presenter_thread();
  next_frame_ns = 0;
  next_key_watch_ns = 0;
  frame_countdown = 0;
  return running;
}

void frames_stop() {
  if (!running) return;
  running = false;
  {
    std::lock_guard<std::mutex> held(lock);
    ++generation;
  }
  wake.notify_one();
  end_presenter_thread();
}

// A Windows desktop does not go away under a running program.
bool frames_display_lost() { return false; }

void frames_hand_over() {
  if (!running) return;
  {
    std::lock_guard<std::mutex> held(lock);
    std::memcpy(pending->pixels, screen, sizeof screen);
    graph_copy_top_text(*pending);
    pending_ready = true;
  }
  wake.notify_one();
}

bool graph_key_waiting() {
  frame_spend(work_per_key_poll);
  return key_waiting.load(std::memory_order_relaxed);
}

void watch_console_keys(bool on) {
  watching_input = on;
  next_key_watch_ns = 0;
}

void frame_tick() {
  frame_countdown = work_per_tick;
  keep_up();
}

bool frames_keep_up() {
  keep_up();
  return running && key_waiting.load(std::memory_order_relaxed);
}
