// Test seam of the terminal presenters' pacing; the program itself never calls this. While a
// fake is set, every terminal presenter hands its bytes to the fake instead of the terminal
// owner and reads the fake's clock, so that a test can play a terminal that takes a few bytes
// at a time and step through the frames one by one.
#pragma once
#include <cstddef>
#include <cstdint>

class pacing_terminal {
 public:
  virtual ~pacing_terminal() = default;
  virtual size_t send(const char* data, size_t length) = 0;  // the bytes taken now
  virtual bool lost() = 0;
  virtual bool take_resize() = 0;   // each true once after it happened
  virtual bool take_repaint() = 0;
  virtual int64_t now_ns() = 0;
};

// Null again for the terminal owner and the monotonic clock.
void terminal_presenter_use_fake(pacing_terminal* fake);
