#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "display/graph.h"
#include "display/graph_testing.h"

namespace {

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
