// The presenter thread and the hand-over of snapshots to it.
//
// The drawing thread owns SCREEN. About 60 times a second FRAME_TICK copies it into the pending
// snapshot under a lock (some 20 microseconds); the presenter thread swaps that with its own
// and shows it at leisure, so the walk never waits for a window or a terminal. The same thread
// keeps the key flag, from the presenter's events and from bytes waiting on the watched input.
#include <poll.h>
#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <future>
#include <mutex>
#include <thread>

#include "display/presenter.h"

int32_t FRAME_COUNTDOWN = 0;

namespace {
// Drawing work between two looks at the clock: a few tens of microseconds of walking.
constexpr int32_t WORK_PER_TICK = 1 << 14;
constexpr int32_t WORK_PER_KEY_POLL = 64;
constexpr int64_t FRAME_NS = 1'000'000'000 / 60;
constexpr auto IDLE_WAIT = std::chrono::milliseconds(10);

std::mutex lock;
std::condition_variable wake;
FRAME frames[2];
FRAME* pending = &frames[0];  // filled by the drawing thread
FRAME* front = &frames[1];    // shown by the presenter thread
bool pending_ready = false;
bool stopping = false;
bool running = false;  // drawing thread only
std::thread presenter_thread;
int64_t next_frame_ns = 0;  // drawing thread only

std::atomic<bool> key_waiting{false};
std::atomic<int> watched_fd{-1};

// Bytes waiting on the watched input count as a key; they are never read. An input that can
// hold no key (a pipe at its end, /dev/null) is no longer watched.
void watch_input() {
  int fd = watched_fd.load(std::memory_order_relaxed);
  if (fd < 0 || key_waiting.load(std::memory_order_relaxed)) return;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;
  int waiting = 0;
  if ((p.revents & POLLIN) && ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
    key_waiting.store(true, std::memory_order_relaxed);
  else
    watched_fd.store(-1, std::memory_order_relaxed);
}

void present_loop(std::unique_ptr<Presenter> presenter) {
  for (;;) {
    std::unique_lock<std::mutex> held(lock);
    wake.wait_for(held, IDLE_WAIT, [] { return pending_ready || stopping; });
    if (stopping) break;
    bool fresh = pending_ready;
    if (fresh) {
      std::swap(pending, front);
      pending_ready = false;
    }
    held.unlock();
    if (fresh) presenter->show(*front);
    if (presenter->poll_keys()) key_waiting.store(true, std::memory_order_relaxed);
    watch_input();
  }
  // The presenter closes here, on the thread that opened it.
}
}  // namespace

bool FRAMES_START(std::vector<std::unique_ptr<Presenter>> candidates) {
  FRAMES_STOP();
  key_waiting.store(false);
  watched_fd.store(-1);
  stopping = false;
  pending_ready = false;
  std::promise<bool> opened;
  auto result = opened.get_future();
  // The promise moves into the thread, which may still be inside set_value when we go on.
  presenter_thread = std::thread([opened = std::move(opened), list = std::move(candidates)]() mutable {
    for (auto& candidate : list) {
      if (candidate && candidate->open()) {
        opened.set_value(true);
        present_loop(std::move(candidate));
        return;
      }
      candidate.reset();
    }
    opened.set_value(false);
  });
  running = result.get();
  if (!running) presenter_thread.join();
  next_frame_ns = 0;
  FRAME_COUNTDOWN = 0;
  return running;
}

void FRAMES_STOP() {
  if (!running) return;
  {
    std::lock_guard<std::mutex> held(lock);
    stopping = true;
  }
  wake.notify_one();
  presenter_thread.join();
  running = false;
}

int64_t MONOTONIC_NS() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void FRAMES_HAND_OVER() {
  const char* top_text = GRAPH_TOP_TEXT_NOW();
  if (!running) return;
  {
    std::lock_guard<std::mutex> held(lock);
    std::memcpy(pending->PIXELS, SCREEN, sizeof SCREEN);
    std::strncpy(pending->TOP_TEXT, top_text, sizeof pending->TOP_TEXT - 1);
    pending->TOP_TEXT[sizeof pending->TOP_TEXT - 1] = '\0';
    pending_ready = true;
  }
  wake.notify_one();
}

// The driver polls once a pass, between particles: a snapshot taken here never catches the
// status line half painted, as one taken inside OUTTEXT would (once every particle sticks at
// once, the line is repainted every pass).
bool GRAPH_KEY_WAITING() {
  FRAME_SPEND(WORK_PER_KEY_POLL);
  return key_waiting.load(std::memory_order_relaxed);
}
void GRAPH_WATCH_INPUT(int fd) { watched_fd.store(fd, std::memory_order_relaxed); }
void GRAPH_PRESS_KEY() { key_waiting.store(true, std::memory_order_relaxed); }

// Called by the drawing calls when FRAME_COUNTDOWN runs out.
void FRAME_TICK() {
  FRAME_COUNTDOWN = WORK_PER_TICK;
  if (!running) return;
  int64_t now = MONOTONIC_NS();
  if (now < next_frame_ns) return;
  next_frame_ns = now + FRAME_NS;
  FRAMES_HAND_OVER();
}
