// mirvane-paper's library: the stream reader, the distinct-line store, the SVG and the HP-GL
// writers. The program around them is tested end to end in e2e/test_paper.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "paper/hpgl.h"
#include "paper/line_store.h"
#include "paper/stream.h"
#include "paper/svg.h"

namespace {

// The commands a reader handed on, one string each: "start-up" or "x1,y1,x2,y2".
struct recorder final : command_sink {
  std::vector<std::string> got;
  void start_up() override { got.push_back("start-up"); }
  void line(plot_line l) override {
    got.push_back(std::to_string(l.x1) + "," + std::to_string(l.y1) + "," +
                  std::to_string(l.x2) + "," + std::to_string(l.y2));
  }
};

struct read_result {
  bool good;
  bool cut_short;
  std::string message;
  std::vector<std::string> commands;
};

// The whole input, fed in pieces of `piece` bytes (0: all at once).
read_result read_all(const std::string& input, size_t piece = 0) {
  stream_reader reader;
  recorder sink;
  bool good = true;
  if (piece == 0) piece = input.size() + 1;
  for (size_t at = 0; good && at < input.size(); at += piece)
    good = reader.feed(input.data() + at, std::min(piece, input.size() - at), sink);
  if (good) good = reader.finish();
  return {good, reader.cut_short(), reader.message(), sink.got};
}

const std::string seed_square =
    "LN 1246,915,1254,915;\r\nLN 1254,915,1254,923;\r\nLN 1254,923,1246,923;\r\n"
    "LN 1246,923,1246,915;\r\n";

}  // namespace

TEST(PaperStream, ReadsEachCommandAndRefusesEverythingElse) {
  struct Case {
    std::string line;  // without its line end
    std::string command;  // what reaches the sink, or "" for a bad line
  };
  const Case cases[] = {
      {"RE;", "start-up"},
      {"HO;", "start-up"},
      {"LN 1246,915,1254,915;", "1246,915,1254,915"},
      {"LN 0,0,65535,10;", "0,0,65535,10"},
      {"LN 65531,915,3,915;", "65531,915,3,915"},  // a wrapped offset is still a command
      {"LN 1,2,3,65536;", ""},
      {"LN 1,2,3,99999;", ""},
      {"LN 1,2,3,100000;", ""},
      {"LN 01,2,3,4;", ""},
      {"LN 00,2,3,4;", ""},
      {"LN 1,2,3;", ""},
      {"LN 1,2,3,4,5;", ""},
      {"LN 1,2,3,4", ""},
      {"LN 1,2,,4;", ""},
      {"LN -1,2,3,4;", ""},
      {"LN +1,2,3,4;", ""},
      {"LN 1, 2,3,4;", ""},
      {"LN  1,2,3,4;", ""},
      {"LN1,2,3,4;", ""},
      {"ln 1,2,3,4;", ""},
      {"LN 1,2,3,4; ", ""},
      {"LN 1,2,3,4;;", ""},
      {" RE;", ""},
      {"RE", ""},
      {"RE;HO;", ""},
      {"re;", ""},
      {"IN;", ""},
      {"", ""},
      {"LN 1,2\r,3,4;", ""},
      {"LN 1,2,3,4;\r\r", ""},  // one carriage return is part of the line end, two are not
  };
  for (const auto& c : cases) {
    for (const char* end : {"\r\n", "\n"}) {
      SCOPED_TRACE(c.line + " ended by " + (end[0] == '\r' ? "CR LF" : "LF"));
      const read_result r = read_all("RE;\r\n" + c.line + end + "HO;\r\n");
      if (c.command.empty()) {
        EXPECT_FALSE(r.good);
        EXPECT_EQ(r.commands, std::vector<std::string>{"start-up"});  // nothing after it
        EXPECT_EQ(r.message.rfind("line 2: not a plotter command: \"", 0), 0u) << r.message;
      } else {
        EXPECT_TRUE(r.good) << r.message;
        EXPECT_EQ(r.commands, (std::vector<std::string>{"start-up", c.command, "start-up"}));
      }
    }
  }
}

TEST(PaperStream, NamesTheBadLineSafely) {
  struct Case {
    std::string input, message;
  };
  const Case cases[] = {
      {"RE;\r\nHO;\r\n" + seed_square + "LN 1,2,3;\r\n",
       "line 7: not a plotter command: \"LN 1,2,3;\""},
      {"\r\n", "line 1: not a plotter command: \"\""},
      {"LN 1,2\r,3,4;\r\n", "line 1: not a plotter command: \"LN 1,2\\r,3,4;\""},
      // Control bytes and non-ASCII never reach the terminal as they are.
      {"\x1b[2J\"\\\t\xc3\xa9\n",
       "line 1: not a plotter command: \"\\x1b[2J\\\"\\\\\\t\\xc3\\xa9\""},
      {std::string(100, 'x') + "\n",
       "line 1: not a plotter command: \"" + std::string(64, 'x') + "\"..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const read_result r = read_all(c.input);
    EXPECT_FALSE(r.good);
    EXPECT_EQ(r.message, c.message);
  }
}

TEST(PaperStream, ChunksSplitAnywhereReadTheSame) {
  const std::string good =
      "RE;\r\nHO;\r\n" + seed_square + "LN 0,65535,7,8;\nLN 346,15,354,15;\r\n";
  const std::string bad = "RE;\r\n" + seed_square + "LN 1246,915,1254,91x;\r\n" + seed_square;
  const std::string cut = "RE;\r\n" + seed_square + "LN 1246,91";
  const read_result whole_good = read_all(good), whole_bad = read_all(bad),
                    whole_cut = read_all(cut);
  ASSERT_TRUE(whole_good.good);
  ASSERT_EQ(whole_good.commands.size(), 8u);
  ASSERT_FALSE(whole_bad.good);
  ASSERT_EQ(whole_bad.message, "line 6: not a plotter command: \"LN 1246,915,1254,91x;\"");
  ASSERT_TRUE(whole_cut.good && whole_cut.cut_short);
  for (size_t piece = 1; piece <= good.size(); ++piece) {
    SCOPED_TRACE(piece);
    for (const auto& [input, whole] : {std::pair{&good, &whole_good}, {&bad, &whole_bad},
                                       {&cut, &whole_cut}}) {
      const read_result r = read_all(*input, piece);
      EXPECT_EQ(r.good, whole->good);
      EXPECT_EQ(r.cut_short, whole->cut_short);
      EXPECT_EQ(r.message, whole->message);
      EXPECT_EQ(r.commands, whole->commands);
    }
  }
}

TEST(PaperStream, ALastLineWithoutItsLineEndIsSkippedOnlyWhenItCouldBeACommand) {
  struct Case {
    std::string tail;
    bool cut_short;  // else: a bad line
  };
  const Case cases[] = {
      {"L", true},          {"LN", true},          {"LN ", true},
      {"LN 1246,9", true},  {"LN 1246,", true},    {"LN 65535", true},
      {"LN 1,2,3,4", true}, {"LN 1,2,3,4;", true}, {"LN 1,2,3,4;\r", true},
      {"R", true},          {"RE;", true},         {"HO;\r", true},
      {"LN 0", true},
      {"X", false},         {"LN 65536", false},   {"LN 01", false},
      {"LN 1,,", false},    {"LN 123456", false},  {"RE;;", false},
      {"LN 1,2,3,4;x", false}, {"LN 1,2,3,4;\r\r", false}, {"ln", false},
      {"LN 1,2,3,4,", false},  {"\r", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const read_result r = read_all("RE;\r\nHO;\r\n" + c.tail);
    EXPECT_EQ(r.commands, (std::vector<std::string>{"start-up", "start-up"}));
    if (c.cut_short) {
      EXPECT_TRUE(r.good);
      EXPECT_TRUE(r.cut_short);
      EXPECT_EQ(r.message.rfind("line 3: cut short, skipped: \"", 0), 0u) << r.message;
    } else {
      EXPECT_FALSE(r.good);
      EXPECT_EQ(r.message.rfind("line 3: not a plotter command: \"", 0), 0u) << r.message;
    }
  }
  const read_result complete = read_all("RE;\r\n");
  EXPECT_TRUE(complete.good && !complete.cut_short && complete.message.empty());
}

TEST(PaperStream, AnOverlongLineFailsWithoutWaitingForItsEnd) {
  // A FIFO sending garbage without line feeds is stopped as soon as no command can fit.
  stream_reader reader;
  recorder sink;
  const std::string junk(79, 'x');
  EXPECT_TRUE(reader.feed("RE;\r\n", 5, sink));
  EXPECT_TRUE(reader.feed(junk.data(), 40, sink));
  EXPECT_FALSE(reader.feed(junk.data(), junk.size(), sink));
  EXPECT_EQ(reader.message().rfind("line 2: not a plotter command: \"xxx", 0), 0u);
  EXPECT_FALSE(reader.feed("HO;\r\n", 5, sink));
  EXPECT_FALSE(reader.finish());
  EXPECT_EQ(sink.got, std::vector<std::string>{"start-up"});
}

TEST(PaperLineStore, KeepsEachLineOnceInEitherDirectionAsFirstDrawn) {
  line_store lines;
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(lines.max_x(), 0);
  EXPECT_TRUE(lines.add({1, 2, 3, 4}));
  EXPECT_FALSE(lines.add({1, 2, 3, 4}));
  EXPECT_FALSE(lines.add({3, 4, 1, 2}));
  EXPECT_TRUE(lines.add({1, 2, 4, 3}));  // same numbers, another line
  EXPECT_TRUE(lines.add({2, 1, 3, 4}));
  // The corners of the coordinate range, where a careless empty-slot key would collide.
  EXPECT_TRUE(lines.add({0, 0, 0, 0}));
  EXPECT_TRUE(lines.add({65535, 65535, 65535, 65535}));
  EXPECT_TRUE(lines.add({65535, 0, 0, 0}));
  EXPECT_FALSE(lines.add({0, 0, 65535, 0}));
  EXPECT_FALSE(lines.add({0, 0, 0, 0}));
  EXPECT_EQ(lines.lines(), (std::vector<plot_line>{{1, 2, 3, 4}, {1, 2, 4, 3}, {2, 1, 3, 4},
                                                   {0, 0, 0, 0}, {65535, 65535, 65535, 65535},
                                                   {65535, 0, 0, 0}}));
  EXPECT_EQ(lines.max_x(), 65535);
  EXPECT_EQ(lines.max_y(), 65535);
}

// The sheet reaches the farthest end on each axis, whichever end of a line it is.
TEST(PaperLineStore, TheSheetReachesTheFarthestEndOnEachAxis) {
  line_store lines;
  lines.add({0, 0, 5, 7});
  EXPECT_EQ(lines.max_x(), 5);
  EXPECT_EQ(lines.max_y(), 7);
  lines.add({9, 8, 1, 2});
  EXPECT_EQ(lines.max_x(), 9);
  EXPECT_EQ(lines.max_y(), 8);
}

TEST(PaperLineStore, StaysRightAsItGrows) {
  // Through many doublings of the table: every line found again, in both directions.
  line_store lines;
  std::vector<plot_line> all;
  for (uint16_t x = 0; x < 400; ++x)
    for (uint16_t y = 0; y < 400; y += 3) all.push_back({x, y, uint16_t(x + 8), y});
  for (const plot_line& l : all) ASSERT_TRUE(lines.add(l));
  for (const plot_line& l : all) {
    ASSERT_FALSE(lines.add(l));
    ASSERT_FALSE(lines.add({l.x2, l.y2, l.x1, l.y1}));
  }
  EXPECT_EQ(lines.lines(), all);
  EXPECT_EQ(lines.max_x(), 399 + 8);
  EXPECT_EQ(lines.max_y(), 399);
}

TEST(PaperSvg, DrawsTheSheetFromTheOriginWithAMargin) {
  line_store lines;
  for (plot_line l : {plot_line{1246, 915, 1254, 915}, {1254, 915, 1254, 923},
                      {1254, 923, 1246, 923}, {1246, 923, 1246, 915}})
    lines.add(l);
  lines.add({10, 20, 30, 50});  // apart, slanted
  lines.add({30, 50, 30, 60});  // joining it
  std::string out;
  write_svg(lines, 40, out);
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"32.35mm\" "
            "height=\"24.075mm\" viewBox=\"0 0 1294 963\">\n"
            "<g fill=\"none\" stroke=\"#000\" stroke-width=\"1\" stroke-linecap=\"square\">\n"
            "<path d=\"M1246 915H1254V923H1246V915M10 20L30 50V60\"/>\n"
            "</g>\n</svg>\n");

  const line_store empty;
  std::string sheet;
  write_svg(empty, 4, sheet);
  EXPECT_NE(sheet.find("width=\"10mm\" height=\"10mm\" viewBox=\"0 0 40 40\">\n"),
            std::string::npos);
  EXPECT_EQ(sheet.find("<path"), std::string::npos);
  std::string odd;
  write_svg(lines, 39.37, odd);  // a thousand units to the inch: seven significant digits
  EXPECT_NE(odd.find("width=\"32.86767mm\" height=\"24.46025mm\""), std::string::npos) << odd;
}

namespace {
// The width and height attributes of a document, in millimetres.
std::pair<double, double> size_of(const std::string& svg) {
  auto attribute = [&](const char* name) {
    const size_t at = svg.find(name) + std::strlen(name);
    return std::stod(svg.substr(at, svg.find("mm\"", at) - at));
  };
  return {attribute(" width=\""), attribute(" height=\"")};
}
}  // namespace

TEST(PaperSvg, SizesKeepTheirDigitsAcrossTheWholeRangeOfScales) {
  line_store seed, widest;
  seed.add({1246, 915, 1254, 915});
  seed.add({1246, 915, 1246, 923});
  widest.add({0, 0, 65535, 0});
  widest.add({65535, 0, 65535, 3});
  struct Case {
    const line_store* lines;
    double units_per_mm;
    const char* size;  // as written
  };
  const line_store empty;
  const Case cases[] = {
      {&empty, 1e6, "width=\"0.00004mm\" height=\"0.00004mm\""},
      {&seed, 1e6, "width=\"0.001294mm\" height=\"0.000963mm\""},
      {&seed, 40, "width=\"32.35mm\" height=\"24.075mm\""},
      {&seed, 3, "width=\"431.3333mm\" height=\"321mm\""},
      {&seed, 0.001, "width=\"1294000mm\" height=\"963000mm\""},
      {&widest, 0.001, "width=\"65575000mm\" height=\"43000mm\""},
      {&widest, 1e6, "width=\"0.065575mm\" height=\"0.000043mm\""},
  };
  for (const Case& c : cases) {
    std::string out;
    write_svg(*c.lines, c.units_per_mm, out);
    EXPECT_NE(out.find(c.size), std::string::npos) << c.units_per_mm << ": " << out.substr(0, 200);
    // The page keeps the viewBox's aspect to a millionth, whatever the scale.
    const auto [width, height] = size_of(out);
    const double w = c.lines->max_x() + svg_margin, h = c.lines->max_y() + svg_margin;
    EXPECT_NEAR(width / height, w / h, w / h * 1e-6) << c.size;
    EXPECT_NEAR(width * c.units_per_mm, w, w * 1e-6) << c.size;
  }
}

TEST(PaperSvg, SplitsManyLinesOverPathsThatEachStartAfresh) {
  line_store lines;
  for (uint16_t i = 0; i < 2500; ++i) lines.add({i, 0, uint16_t(i + 1), 0});  // one long run
  std::string out;
  write_svg(lines, 40, out);
  std::vector<std::string> paths;
  const std::string open = "<path d=\"";
  for (size_t at = out.find(open); at != std::string::npos; at = out.find(open, at + 1))
    paths.push_back(out.substr(at + 9, out.find('"', at + 9) - at - 9));
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0].rfind("M0 0H1H2H3", 0), 0u);
  EXPECT_EQ(paths[1].rfind("M1000 0H1001H1002", 0), 0u);
  EXPECT_EQ(paths[2].rfind("M2000 0H2001", 0), 0u);
  EXPECT_NE(paths[2].find("H2500"), std::string::npos);
}

namespace {
// Each write the HP-GL writer makes, as it makes it.
struct writes final : byte_sink {
  std::vector<std::string> got;
  void write(const char* data, size_t size) override { got.emplace_back(data, size); }
};
}  // namespace

TEST(PaperHpgl, WritesEachSquareAsItsLastLineArrives) {
  writes out;
  hpgl_writer plotter(out);
  EXPECT_FALSE(plotter.begun());
  plotter.start_up();
  EXPECT_EQ(out.got, std::vector<std::string>{"IN;SP1;"});
  plotter.start_up();  // the second start-up command adds nothing
  plotter.line({1246, 915, 1254, 915});
  plotter.line({1254, 915, 1254, 923});
  plotter.line({1254, 923, 1246, 923});
  EXPECT_EQ(out.got.size(), 1u);  // three lines of four: held
  plotter.line({1246, 923, 1246, 915});
  ASSERT_EQ(out.got.size(), 2u);
  EXPECT_EQ(out.got[1], "PU1246,923;PD1254,923,1254,915,1246,915,1246,923;");
  // The same square again, in the other direction too: nothing.
  plotter.line({1254, 915, 1246, 915});
  plotter.line({1246, 915, 1246, 923});
  EXPECT_EQ(out.got.size(), 2u);
  // An open chain goes out when a line does not join it; y past the seed's mirror is negative.
  plotter.line({10, 1838, 20, 1838});
  plotter.line({20, 1838, 20, 1900});
  EXPECT_EQ(out.got.size(), 2u);
  plotter.line({0, 0, 5, 5});
  ASSERT_EQ(out.got.size(), 3u);
  EXPECT_EQ(out.got[2], "PU10,0;PD20,0,20,-62;");
  plotter.finish();
  ASSERT_EQ(out.got.size(), 4u);
  EXPECT_EQ(out.got[3], "PU0,1838;PD5,1833;PU;SP0;");
}

TEST(PaperHpgl, BeginsWithTheFirstLineWhenThereIsNoStartUp) {
  writes out;
  hpgl_writer plotter(out);
  plotter.line({1, 1, 1, 1});  // a dot: a chain closed at once
  ASSERT_EQ(out.got.size(), 1u);
  EXPECT_EQ(out.got[0], "IN;SP1;PU1,1837;PD1,1837;");
  plotter.finish();
  EXPECT_EQ(out.got.back(), "PU;SP0;");
}

TEST(PaperHpgl, AChainThatNeverClosesStillGoesOutInPieces) {
  writes out;
  hpgl_writer plotter(out);
  for (uint16_t i = 0; i < 2000; ++i) plotter.line({i, 0, uint16_t(i + 1), 0});
  ASSERT_GE(out.got.size(), 2u);  // not all held until the end
  plotter.finish();
  std::string all;
  for (const auto& w : out.got) all += w;
  EXPECT_EQ(all.rfind("IN;SP1;PU0,1838;PD1,1838,2,1838,", 0), 0u);
  EXPECT_TRUE(all.ends_with(",1999,1838,2000,1838;PU;SP0;")) << all.substr(all.size() - 40);
}

namespace {
// Mirvane's four lines for the pixel at (x, y) from the seed.
void add_square(line_store& lines, int x, int y) {
  const uint16_t l = uint16_t(1246 + 9 * x), t = uint16_t(915 + 9 * y);
  const uint16_t r = uint16_t(l + 8), b = uint16_t(t + 8);
  for (plot_line line : {plot_line{l, t, r, t}, {r, t, r, b}, {r, b, l, b}, {l, b, l, t}})
    lines.add(line);
}

// One group of squares of an age or time-lapse document: when it appears (0 without a
// <set>), its colour ("" without), and the first point of each of its squares.
struct group {
  double appears = 0;
  std::string colour;
  std::vector<std::pair<int, int>> squares;
};

std::vector<group> groups_of(const std::string& svg) {
  std::vector<group> found;
  const std::string outer = "stroke-linecap=\"square\">\n";
  for (size_t at = svg.find(outer) + outer.size();
       svg.compare(at, 3, "<g>") == 0 || svg.compare(at, 8, "<g fill=") == 0;) {
    const size_t end = svg.find("</g>\n", at);
    const std::string body = svg.substr(at, end - at);
    group g;
    if (body.starts_with("<g fill=\"")) g.colour = body.substr(9, 7);
    if (const size_t set = body.find("<set "); set != std::string::npos) {
      const size_t t = body.find("end=\"", set) + 5;
      g.appears = std::stod(body.substr(t, body.find('s', t) - t));
    }
    for (size_t m = body.find('M'); m != std::string::npos; m = body.find('M', m + 1)) {
      int x = 0, y = 0;
      std::sscanf(body.c_str() + m, "M%d %d", &x, &y);
      g.squares.push_back({x, y});
    }
    found.push_back(g);
    at = end + 5;
  }
  return found;
}

// CIE L* of an sRGB colour "#rrggbb", 0 to 100.
double lightness(const std::string& colour) {
  double y = 0;
  const double weight[] = {0.2126, 0.7152, 0.0722};
  for (int c = 0; c < 3; ++c) {
    const double v = std::stoi(colour.substr(1 + 2 * c, 2), nullptr, 16) / 255.0;
    y += weight[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return y > 216.0 / 24389 ? 116 * std::cbrt(y) - 16 : y * 24389.0 / 27;
}

// Squares in a known order that is not the order of their places: a spiral out of the seed.
std::vector<std::pair<int, int>> spiral(int count) {
  std::vector<std::pair<int, int>> at{{0, 0}};
  int x = 0, y = 0, dx = 1, dy = 0, run = 1;
  while (int(at.size()) < count) {
    for (int twice = 0; twice < 2; ++twice) {
      for (int i = 0; i < run && int(at.size()) < count; ++i) at.push_back({x += dx, y += dy});
      std::swap(dx, dy);
      dx = -dx;
    }
    ++run;
  }
  return at;
}
}  // namespace

TEST(PaperSvg, ATimeLapseShowsEachSquareInTurnThenTheWholeSheet) {
  line_store lines;
  const auto order = spiral(25);
  for (auto [x, y] : order) add_square(lines, x, y);
  add_square(lines, 0, 0);  // again: still once, at its first place
  std::string out;
  write_svg(lines, svg_options{40, false, 6}, out);
  const std::vector<group> groups = groups_of(out);
  ASSERT_EQ(groups.size(), order.size()) << out;
  for (size_t k = 0; k < order.size(); ++k) {
    ASSERT_EQ(groups[k].squares.size(), 1u);
    EXPECT_EQ(groups[k].squares[0],
              std::make_pair(1246 + 9 * order[k].first, 915 + 9 * order[k].second));
    // Evenly by arrival, to the millisecond: the seed at once, the last at 6 s.
    EXPECT_NEAR(groups[k].appears, 6.0 * double(k) / 24, 0.0005) << k;
    EXPECT_EQ(groups[k].colour, "");
  }
  EXPECT_EQ(out.find("<set", out.find("<path")), out.find("<set"));  // the seed has none
  EXPECT_NE(out.find("<set attributeName=\"visibility\" to=\"hidden\" end=\"6s\"/>"),
            std::string::npos);

  // More squares than steps: groups of consecutive arrivals, evenly over the time.
  line_store many;
  const auto more = spiral(1000);
  for (auto [x, y] : more) add_square(many, x, y);
  std::string lapse;
  write_svg(many, svg_options{40, false, 2}, lapse);
  const std::vector<group> steps = groups_of(lapse);
  ASSERT_EQ(steps.size(), 60u);
  size_t next = 0;
  for (size_t g = 0; g < steps.size(); ++g) {
    if (g > 0) {
      EXPECT_NEAR(steps[g].appears - steps[g - 1].appears, 2.0 / 59, 0.002) << g;
    }
    for (auto at : steps[g].squares) {
      EXPECT_EQ(at, std::make_pair(1246 + 9 * more[next].first, 915 + 9 * more[next].second));
      ++next;
    }
  }
  EXPECT_EQ(next, more.size());
  EXPECT_EQ(steps.back().appears, 2.0);
}

TEST(PaperSvg, AgeColoursRunAlongTheMapFromFirstToLast) {
  // The map itself: viridis' first colour, and lightness rising all the way, in clear steps
  // and with no fall but the eight-bit channels' rounding, far below the unit of L* that the
  // eye just tells apart.
  constexpr double rounding = 0.3;
  EXPECT_EQ(svg_age_colour(0), "#440154");
  EXPECT_EQ(svg_age_colour(-1), "#440154");
  EXPECT_EQ(svg_age_colour(1), svg_age_colour(2));
  for (int i = 1; i <= 1000; ++i)
    EXPECT_GE(lightness(svg_age_colour(i / 1000.0)),
              lightness(svg_age_colour((i - 1) / 1000.0)) - rounding) << i;
  for (int i = 1; i <= 20; ++i)
    EXPECT_GT(lightness(svg_age_colour(i / 20.0)), lightness(svg_age_colour((i - 1) / 20.0)) + 2)
        << i;
  EXPECT_GT(lightness(svg_age_colour(1)) - lightness(svg_age_colour(0)), 60);
  EXPECT_LT(lightness(svg_age_colour(1)), 85);  // still dark enough to see on white

  for (double seconds : {0.0, 3.0}) {
    line_store lines;
    const auto order = spiral(600);
    for (auto [x, y] : order) add_square(lines, x, y);
    std::string out;
    write_svg(lines, svg_options{40, true, seconds}, out);
    const std::vector<group> groups = groups_of(out);
    ASSERT_EQ(groups.size(), 256u) << seconds;
    size_t next = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
      EXPECT_EQ(groups[g].colour.size(), 7u);
      // Each group its colour at its middle square's place in the order.
      const size_t first = g * 600 / 256, end = (g + 1) * 600 / 256;
      EXPECT_EQ(groups[g].colour, svg_age_colour((first + end - 1) / 2.0 / 599)) << g;
      if (g > 0) {
        EXPECT_GE(lightness(groups[g].colour), lightness(groups[g - 1].colour) - rounding) << g;
      }
      if (g > 0 && seconds > 0) {
        EXPECT_GE(groups[g].appears, groups[g - 1].appears);
      }
      if (seconds == 0) {
        EXPECT_EQ(groups[g].appears, 0);
      }
      for (auto at : groups[g].squares) {
        EXPECT_EQ(at, std::make_pair(1246 + 9 * order[next].first, 915 + 9 * order[next].second));
        ++next;
      }
    }
    EXPECT_EQ(next, order.size());
    EXPECT_GT(lightness(groups.back().colour) - lightness(groups.front().colour), 60);
    EXPECT_NE(out.find(">first</text>"), std::string::npos);
    EXPECT_NE(out.find(">last</text>"), std::string::npos);
  }
}

TEST(PaperSvg, LinesThatAreNoSquareAppearChainByChain) {
  line_store lines;
  lines.add({10, 10, 20, 10});  // an open chain of two
  lines.add({20, 10, 20, 30});
  lines.add({50, 50, 60, 60});  // a lone slanted line
  lines.add({5, 5, 5, 5});      // a dot: closed at once
  lines.add({5, 5, 7, 5});      // from the dot: a chain of its own
  std::string out;
  write_svg(lines, svg_options{40, false, 1}, out);
  const std::vector<group> groups = groups_of(out);
  ASSERT_EQ(groups.size(), 4u) << out;
  EXPECT_EQ(groups[0].squares, (std::vector<std::pair<int, int>>{{10, 10}}));
  EXPECT_EQ(groups[1].squares, (std::vector<std::pair<int, int>>{{50, 50}}));
  EXPECT_EQ(groups[2].squares, (std::vector<std::pair<int, int>>{{5, 5}}));
  EXPECT_EQ(groups[3].squares, (std::vector<std::pair<int, int>>{{5, 5}}));
  EXPECT_NE(out.find("<path d=\"M10 10H20V30\"/>"), std::string::npos);
  // Nothing at all to animate: the empty sheet.
  std::string empty;
  write_svg(line_store(), svg_options{40, true, 10}, empty);
  EXPECT_TRUE(groups_of(empty).empty());
  EXPECT_TRUE(empty.ends_with("<g fill=\"none\" stroke=\"#000\" stroke-width=\"1\" "
                              "stroke-linecap=\"square\">\n</g>\n</svg>\n"));
}
