// The canvas: the page turns each snapshot's colour indices into the palette's colours and
// scales the canvas by the largest whole factor that fits, with no smoothing.
#include "web/canvas_presenter.h"

#include <emscripten.h>

#include "platform/palette.h"
#include "web/page.h"

namespace {
class canvas_presenter final : public presenter {
 public:
  ~canvas_presenter() override {
    if (opened_) page_close_screen();
  }
  bool open() override { return opened_ = page_open_screen(); }
  void show(const snapshot& frame) override { page_show_screen(&frame.pixels[0][0], frame.top_text); }

 private:
  bool opened_ = false;
};
}  // namespace

std::unique_ptr<presenter> make_canvas_presenter() { return std::make_unique<canvas_presenter>(); }

// The colours, for the page's script: 0xRRGGBB each.
extern "C" EMSCRIPTEN_KEEPALIVE const uint32_t* web_palette() { return palette; }
