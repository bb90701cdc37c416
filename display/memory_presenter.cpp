// The memory presenter: shows nothing, keeps a count of the snapshots it was handed and a copy
// of the newest, so tests can watch the hand-over.
#include <cstring>
#include <mutex>

#include "display/presenter.h"

namespace {
std::mutex record_lock;
int64_t frames_shown = 0;
std::vector<uint8_t> last_frame;

class MemoryPresenter final : public Presenter {
 public:
  bool open() override { return true; }
  void show(const FRAME& frame) override {
    std::lock_guard<std::mutex> held(record_lock);
    const auto* pixels = &frame.PIXELS[0][0];
    last_frame.assign(pixels, pixels + sizeof frame.PIXELS);
    ++frames_shown;
  }
  bool poll_keys() override { return false; }
};
}  // namespace

std::unique_ptr<Presenter> make_memory_presenter() { return std::make_unique<MemoryPresenter>(); }

int64_t MEMORY_FRAMES_SHOWN() {
  std::lock_guard<std::mutex> held(record_lock);
  return frames_shown;
}

std::vector<uint8_t> MEMORY_LAST_FRAME() {
  std::lock_guard<std::mutex> held(record_lock);
  return last_frame;
}
