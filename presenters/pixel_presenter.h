// What the sixel and kitty presenters share: asking the terminal, fitting the screen to its
// pixels, and sending only the tiles that changed, from the newest snapshot, once the terminal
// has taken the last frame. Each of the two only encodes a row of tiles its own way.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/presenter.h"
#include "platform/terminal.h"
#include "presenters/frame_changes.h"
#include "presenters/pixel_layout.h"

class pixel_presenter : public presenter {
 public:
  ~pixel_presenter() override;
  bool open() override;
  void show(const snapshot& frame) override;
  void continue_output() override;
  presenter_event poll_events() override;

 protected:
  pixel_presenter(terminal_picture kind, int spare_lines) : kind_(kind), spare_lines_(spare_lines) {}
  virtual bool can_show(const terminal_abilities& abilities) const = 0;
  // Appends what draws tiles FIRST to END - 1 of tile row ROW of FRAME, the cursor anywhere.
  virtual void encode_run(const snapshot& frame, int row, int first, int end, std::string& out) = 0;
  // Appends what clears everything drawn before a picture drawn afresh.
  virtual void encode_clear(std::string& out) = 0;
  // Appends what ends an image the terminal was given only part of.
  virtual void encode_abort(std::string& out) = 0;
  // Appends the cursor's move to the cell of tile TX, TY.
  void put_tile_cursor(int tx, int ty, std::string& out) const;
  // The terminal pixels of a run of tiles, clipped to the picture, into pixels_.
  void render_run(const snapshot& frame, int row, int first, int end, int& width, int& height);

  pixel_layout layout_;
  std::vector<uint8_t> pixels_;

 private:
  void draw_latest();
  void refit();
  void flush();

  const terminal_picture kind_;
  const int spare_lines_;
  terminal_abilities abilities_;
  bool opened_ = false;
  std::unique_ptr<snapshot> latest_ = std::make_unique<snapshot>();  // the newest handed over
  bool latest_waiting_ = false;                                      // and not drawn yet
  struct screen_copy {
    uint8_t pixels[screen_height][screen_width];
  };
  std::unique_ptr<screen_copy> shown_ = std::make_unique<screen_copy>();  // what was last encoded
  std::vector<pixel_rect> rects_;
  std::vector<uint8_t> dirty_;  // tiles to send, row by row
  std::string out_;
  size_t sent_ = 0;
  bool repaint_ = true;
  int64_t last_draw_ns_ = 0;
};
