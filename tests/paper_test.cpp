// mirvane-paper's library: the stream reader, the distinct-line store, the SVG and the HP-GL
// writers. The program around them is tested end to end in e2e/test_paper.py.
#include <gtest/gtest.h>

#include <string>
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
  write_svg(lines, 39.37, odd);  // a thousand units to the inch: four decimals of a mm
  EXPECT_NE(odd.find("width=\"32.8677mm\" height=\"24.4602mm\""), std::string::npos) << odd;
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
