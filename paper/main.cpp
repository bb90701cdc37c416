// mirvane-paper: the options, the reading and the writing. The conversion itself is in the
// library beside this file (stream reader, line store, SVG and HP-GL writers).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "paper/hpgl.h"
#include "paper/line_store.h"
#include "paper/stream.h"
#include "paper/svg.h"

namespace {

constexpr const char* usage = "usage: mirvane-paper [--svg | --hpgl] [--units-per-mm N] [FILE]\n";
constexpr const char* help =
    "Reads the plotter stream that mirvane writes to LPT1 (RE;, HO; and LN lines) from FILE,\n"
    "or from standard input when there is no FILE or it is -, and writes to standard output:\n"
    "  --svg             the sheet as an SVG picture, once the input has ended (the default)\n"
    "  --hpgl            HP-GL for a pen plotter, each square as soon as it is complete\n"
    "  --units-per-mm N  plotter units to the millimetre for the SVG's size (40; from\n"
    "                    0.001 to 1000000)\n"
    "  --help            this text\n"
    "Exit status: 0 when done, 2 on a bad line, an unreadable FILE or a bad option.\n";

enum class format { svg, hpgl };

struct options {
  format output = format::svg;
  double units_per_mm = 40;
  const char* file = nullptr;  // standard input
};

[[noreturn]] void bad_usage() {
  std::fputs(usage, stderr);
  std::exit(2);
}

[[noreturn]] void system_error(const char* what, int error) {
  std::fprintf(stderr, "mirvane-paper: %s: %s\n", what, std::strerror(error));
  std::exit(2);
}

bool parse_units(const char* text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return *text && end && *end == '\0' && errno == 0 && value >= 0.001 && value <= 1e6;
}

options parse_options(int argc, char** argv) {
  options o;
  bool chosen = false, files_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (files_only || arg == "-" || arg.empty() || arg[0] != '-') {
      if (o.file) bad_usage();
      o.file = argv[i];
    } else if (arg == "--") {
      files_only = true;
    } else if (arg == "--help") {
      std::fputs(usage, stdout);
      std::fputs(help, stdout);
      std::exit(std::fflush(stdout) == 0 ? 0 : 2);
    } else if (arg == "--svg" || arg == "--hpgl") {
      const format f = arg == "--svg" ? format::svg : format::hpgl;
      if (chosen && f != o.output) bad_usage();
      o.output = f;
      chosen = true;
    } else if (arg == "--units-per-mm" || arg.starts_with("--units-per-mm=")) {
      const char* value = arg.size() > 14 ? argv[i] + 15 : (i + 1 < argc ? argv[++i] : nullptr);
      if (!value) bad_usage();
      if (!parse_units(value, o.units_per_mm)) {
        std::fprintf(stderr, "mirvane-paper: --units-per-mm wants a number from 0.001 to 1000000\n");
        std::exit(2);
      }
    } else {
      bad_usage();
    }
  }
  return o;
}

// Everything to standard output, or the end: a reader gone away ends the program as SIGPIPE
// would have, quietly, even when the parent left SIGPIPE ignored.
void write_all(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n > 0) {
      data += n;
      size -= size_t(n);
    } else if (n < 0 && errno == EPIPE) {
      std::signal(SIGPIPE, SIG_DFL);
      std::raise(SIGPIPE);
      std::_Exit(2);  // SIGPIPE blocked: still quiet
    } else if (n < 0 && errno != EINTR) {
      system_error("standard output", errno);
    }
  }
}

class stdout_sink final : public byte_sink {
 public:
  void write(const char* data, size_t size) override { write_all(data, size); }
};

}  // namespace

int main(int argc, char** argv) {
  const options o = parse_options(argc, argv);
  const char* name = o.file ? o.file : "standard input";
  int in = STDIN_FILENO;
  if (o.file && std::string_view(o.file) != "-") {
    in = ::open(o.file, O_RDONLY | O_CLOEXEC);
    if (in < 0) system_error(name, errno);
  }

  line_store lines;
  line_collector collector(lines);
  stdout_sink out;
  hpgl_writer plotter(out);
  command_sink& sink = o.output == format::svg ? static_cast<command_sink&>(collector) : plotter;

  // Large reads for files; a FIFO hands over whatever has arrived, so it streams.
  std::vector<char> buffer(1 << 20);
  stream_reader reader;
  int read_error = 0;
  bool good = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      read_error = errno;
      break;
    }
    if (!(good = reader.feed(buffer.data(), size_t(n), sink))) break;
  }
  if (good && !read_error) good = reader.finish();

  // On a failure the pen is lifted and put away first, if it was ever taken; the SVG is not
  // written at all.
  if (o.output == format::hpgl && (plotter.begun() || (good && !read_error))) plotter.finish();
  if (read_error) system_error(name, read_error);
  if (!good) {
    std::fprintf(stderr, "mirvane-paper: %s\n", reader.message().c_str());
    return 2;
  }
  if (reader.cut_short()) std::fprintf(stderr, "mirvane-paper: warning: %s\n", reader.message().c_str());
  if (o.output == format::svg) {
    std::string document;
    write_svg(lines, o.units_per_mm, document);
    write_all(document.data(), document.size());
  }
  return 0;
}
