// libFuzzer target for mirvane-paper's stream reader and its writers: every input is read
// twice, at once and in small pieces, into the SVG's line store and into the HP-GL writer.
// Besides what ASan and UBSan catch, it stops on any difference the pieces make (a line split
// between reads must read as it does whole) and on a document that does not end as it must.
// Built and run by `make fuzz` (and briefly by `make test`), seeded from paper/fuzz/seeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "paper/hpgl.h"
#include "paper/line_store.h"
#include "paper/stream.h"
#include "paper/svg.h"

namespace {

struct bytes final : byte_sink {
  std::string got;
  void write(const char* data, size_t size) override { got.append(data, size); }
};

// Both writers at once, as one sink.
struct both final : command_sink {
  line_store lines;
  line_collector collector{lines};
  bytes hpgl_out;
  hpgl_writer hpgl{hpgl_out};
  void start_up() override {
    collector.start_up();
    hpgl.start_up();
  }
  void line(plot_line l) override {
    collector.line(l);
    hpgl.line(l);
  }
};

struct outcome {
  bool good, cut_short;
  uint64_t lines;
  std::string message, svg, hpgl;
  bool operator==(const outcome&) const = default;
};

outcome convert(const uint8_t* data, size_t size, size_t piece, const svg_options& options) {
  stream_reader reader;
  both sink;
  const char* text = reinterpret_cast<const char*>(data);
  bool good = true;
  for (size_t at = 0; good && at < size; at += piece)
    good = reader.feed(text + at, std::min(piece, size - at), sink);
  if (good) good = reader.finish();
  sink.hpgl.finish();
  outcome o{good, reader.cut_short(), reader.lines(), reader.message(), "", sink.hpgl_out.got};
  if (good) write_svg(sink.lines, options, o.svg);
  return o;
}

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The options and the size of the pieces come from the input's length, so that the bytes
  // themselves stay a stream as mirvane writes it.
  svg_options options;
  options.age = size & 1;
  options.animate_seconds = size & 2 ? 0.1 + double(size % 37) : 0;
  options.units_per_mm = size & 4 ? 1e6 : 0.001 + double(size % 101);
  const size_t piece = 1 + size % 23;

  const outcome whole = convert(data, size, size + 1, options);
  const outcome pieces = convert(data, size, piece, options);
  check(whole == pieces);
  check(whole.good || !whole.message.empty());
  check(whole.hpgl.empty() || whole.hpgl.ends_with("PU;SP0;"));
  if (whole.good) {
    check(whole.svg.starts_with("<?xml ") && whole.svg.ends_with("</g>\n</svg>\n"));
    for (unsigned char c : whole.svg) check(c == '\n' || (c >= 0x20 && c < 0x7f));
  }
  for (unsigned char c : whole.message) check(c >= 0x20 && c < 0x7f);
  return 0;
}
