#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "display/graph.h"
#include "display/graph_testing.h"
#include "display/presenter.h"

namespace {

// A presenter that shows nothing and keeps a record of what it was asked, and says a key was
// pressed at the poll given.
struct Record {
  std::mutex lock;
  std::vector<std::string> calls;
  int shows = 0, polls = 0, key_at_poll = -1, shows_at_key = -1;
};
Record record;

class recording_presenter final : public presenter {
 public:
  bool open() override {
    note("open");
    return true;
  }
  // Noted once it is done, and a slow display takes its time.
  void show(const snapshot& frame) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bool blank = std::all_of(&frame.pixels[0][0], &frame.pixels[0][0] + sizeof frame.pixels, [](uint8_t p) { return p == 0; });
    std::lock_guard<std::mutex> held(record.lock);
    record.calls.push_back(blank ? "show blank" : "show");
    ++record.shows;
  }
  presenter_event poll_events() override {
    std::lock_guard<std::mutex> held(record.lock);
    if (record.calls.back() != "poll") record.calls.push_back("poll");
    if (++record.polls != record.key_at_poll) return presenter_event::none;
    record.shows_at_key = record.shows;
    return presenter_event::key;
  }

 private:
  void note(const char* call) {
    std::lock_guard<std::mutex> held(record.lock);
    record.calls.push_back(call);
  }
};

void use_recording_presenter(int key_at_poll) {
  {
    std::lock_guard<std::mutex> held(record.lock);
    record.calls.clear();
    record.shows = record.polls = 0;
    record.key_at_poll = key_at_poll;
    record.shows_at_key = -1;
  }
  graph_use_presenters([] {
    presenter_list list;
    list.push_back(std::make_unique<recording_presenter>());
    return list;
  });
}

// INITGRAPH comes back only once the presenter has shown the cleared screen through its usual
// path and handled its events, so that none of that falls on the growth.
TEST(FrameHandover, GraphicsOpenOnceTheFirstFrameIsShown) {
  use_recording_presenter(-1);
  graph_reset_screen();
  PUTPIXEL(10, 10, 3);  // INITGRAPH clears it
  int16_t driver = DETECT, mode = 0;
  INITGRAPH(driver, mode, "");
  ASSERT_EQ(GRAPHRESULT(), GROK);
  {
    std::lock_guard<std::mutex> held(record.lock);
    ASSERT_GE(record.calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(record.calls.begin(), record.calls.begin() + 3),
              (std::vector<std::string>{"open", "show blank", "poll"}));
  }
  CLOSEGRAPH();
  graph_use_memory_presenter();
}

// Once the presenter has seen a key the run is ending: it shows no more frames, which over a
// slow link would only hold the end up.
TEST(FrameHandover, NoFrameIsShownOnceAKeyIsSeen) {
  use_recording_presenter(3);
  int16_t driver = DETECT, mode = 0;
  INITGRAPH(driver, mode, "");
  ASSERT_EQ(GRAPHRESULT(), GROK);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (int i = 0; !graph_key_waiting() && std::chrono::steady_clock::now() < deadline; ++i) {
    PUTPIXEL(1, 1, uint16_t(1 + i % 3));
    graph_force_frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(graph_key_waiting());
  for (int i = 0; i < 20; ++i) {
    PUTPIXEL(2, 2, uint16_t(1 + i % 3));
    graph_force_frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  CLOSEGRAPH();
  std::lock_guard<std::mutex> held(record.lock);
  EXPECT_EQ(record.shows, record.shows_at_key);
  graph_use_memory_presenter();
}

// The drawing thread keeps drawing while the presenter thread copies; run under
// ThreadSanitizer, this is the test of the hand-over. The last frame handed over is shown.
TEST(FrameHandover, SnapshotsReachThePresenterWhole) {
  graph_use_memory_presenter();
  int16_t driver = DETECT, mode = 0;
  INITGRAPH(driver, mode, "");
  ASSERT_EQ(GRAPHRESULT(), GROK);
  int64_t before = memory_frames_shown();
  for (int i = 0; i < 200000; ++i) PUTPIXEL(int16_t(i % 640), int16_t((i / 640) % 480), uint16_t(1 + i % 15));
  for (int round = 0; round < 20; ++round) {
    for (int x = 0; x < 640; ++x) PUTPIXEL(int16_t(x), int16_t(round), 2);
    graph_force_frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  graph_force_frame();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::vector<uint8_t> expected(&screen[0][0], &screen[0][0] + sizeof screen);
  while (memory_last_frame() != expected && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(memory_last_frame(), expected);
  EXPECT_GT(memory_frames_shown(), before);
  CLOSEGRAPH();
}

}  // namespace
