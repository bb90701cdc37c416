// The presenter thread and the hand-over of snapshots to it.
//
// The drawing thread owns screen. About 60 times a second frame_tick copies it into the pending
// snapshot under a lock (some 20 microseconds); the presenter thread swaps that with its own
// and shows it at leisure, so the walk never waits for a window or a terminal. The same thread
// keeps the key flag, from the presenter's events and from bytes waiting on the watched input.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <future>
#include <mutex>
#include <thread>

#include "display/frames.h"

int32_t frame_countdown = 0;

namespace {
// Drawing work between two looks at the clock: a few tens of microseconds of walking.
constexpr int32_t work_per_tick = 1 << 14;
constexpr int32_t work_per_key_poll = 64;
constexpr int64_t frame_ns = 1'000'000'000 / 60;
constexpr auto idle_wait = std::chrono::milliseconds(10);

std::mutex lock;
std::condition_variable wake;
snapshot frames[2];
snapshot* pending = &frames[0];  // filled by the drawing thread
snapshot* front = &frames[1];    // shown by the presenter thread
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

// The presenter thread, once the presenter has shown its first frame.
void present_loop(std::unique_ptr<presenter> shown_by) {
  for (;;) {
    std::unique_lock<std::mutex> held(lock);
    wake.wait_for(held, idle_wait, [] { return pending_ready || stopping; });
    if (stopping) break;
    bool fresh = pending_ready;
    if (fresh) {
      std::swap(pending, front);
      pending_ready = false;
    }
    held.unlock();
    // Once a key is seen the run is ending: a frame begun now, over a slow link, would only
    // keep the window from closing.
    if (fresh && !key_waiting.load(std::memory_order_relaxed)) shown_by->show(*front);
    shown_by->continue_output();
    if (shown_by->poll_events() == presenter_event::key)
      key_waiting.store(true, std::memory_order_relaxed);
    watch_input();
  }
  // The presenter closes here, on the thread that opened it.
}

// Before INITGRAPH returns, the presenter shows its first full frame through the path of every
// later frame, and handles what its display sent meanwhile (the window's first expose). The
// frame is the screen just cleared; both snapshot buffers are touched here, so that none of
// that work (page faults, a first upload) falls on the growth's first frames, where the
// presenter would compete with the walk for the machine.
void prepare_first_frame() {
  std::memset(frames, 0, sizeof frames);
  std::memcpy(pending->pixels, screen, sizeof screen);
  std::strncpy(pending->top_text, graph_top_text_now(), sizeof pending->top_text - 1);
  pending_ready = true;
}

void show_first_frame(presenter& shown_by) {
  {
    std::lock_guard<std::mutex> held(lock);
    std::swap(pending, front);
    pending_ready = false;
  }
  shown_by.show(*front);
  if (shown_by.poll_events() == presenter_event::key) key_waiting.store(true, std::memory_order_relaxed);
}

// Every asynchronous signal goes to the drawing thread: its handlers put the terminal back,
// and the terminal presenter's frames must never be cut by one halfway. Signals the kernel
// sends to the thread that caused them (a fault, a broken pipe, the file-size limit) stay open.
sigset_t asynchronous_signals() {
  sigset_t set;
  sigfillset(&set);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE, SIGXFSZ})
    sigdelset(&set, sig);
  return set;
}
}  // namespace

bool frames_start(presenter_list candidates) {
  frames_stop();
  key_waiting.store(false);
  watched_fd.store(-1);
  stopping = false;
  prepare_first_frame();
  std::promise<bool> opened;
  auto result = opened.get_future();
  // The new thread takes the mask it starts with from this one.
  sigset_t blocked = asynchronous_signals(), ours;
  pthread_sigmask(SIG_BLOCK, &blocked, &ours);
  // The promise moves into the thread, which may still be inside set_value when we go on.
  presenter_thread = std::thread([opened = std::move(opened), list = std::move(candidates)]() mutable {
    for (auto& candidate : list) {
      if (candidate && candidate->open()) {
        show_first_frame(*candidate);
        opened.set_value(true);
        present_loop(std::move(candidate));
        return;
      }
      candidate.reset();
    }
    opened.set_value(false);
  });
  pthread_sigmask(SIG_SETMASK, &ours, nullptr);
  running = result.get();
  if (!running) presenter_thread.join();
  next_frame_ns = 0;
  frame_countdown = 0;
  return running;
}

void frames_stop() {
  if (!running) return;
  {
    std::lock_guard<std::mutex> held(lock);
    stopping = true;
  }
  wake.notify_one();
  presenter_thread.join();
  running = false;
}

int64_t monotonic_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void frames_hand_over() {
  const char* top_text = graph_top_text_now();
  if (!running) return;
  {
    std::lock_guard<std::mutex> held(lock);
    std::memcpy(pending->pixels, screen, sizeof screen);
    std::strncpy(pending->top_text, top_text, sizeof pending->top_text - 1);
    pending->top_text[sizeof pending->top_text - 1] = '\0';
    pending_ready = true;
  }
  wake.notify_one();
}

// The driver polls once a pass, between particles: a snapshot taken here never catches the
// status line half painted, as one taken inside OUTTEXT would (once every particle sticks at
// once, the line is repainted every pass).
bool graph_key_waiting() {
  frame_spend(work_per_key_poll);
  return key_waiting.load(std::memory_order_relaxed);
}
void graph_watch_input(int fd) { watched_fd.store(fd, std::memory_order_relaxed); }
void graph_press_key() { key_waiting.store(true, std::memory_order_relaxed); }

// Called by the drawing calls when frame_countdown runs out.
void frame_tick() {
  frame_countdown = work_per_tick;
  if (!running) return;
  int64_t now = monotonic_ns();
  if (now < next_frame_ns) return;
  next_frame_ns = now + frame_ns;
  frames_hand_over();
}
