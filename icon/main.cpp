// mirvane_icon: run by the build (icon/CMakeLists.txt), never installed. Grows the icon's
// aggregate with the program's own walk and writes the menu's icon and the window's:
//   mirvane_icon ICON.svg WINDOW_ICON.h
// The seed is fixed, so two builds write the same bytes.
#include <cstdio>
#include <exception>
#include <string>

#include "icon/picture.h"

namespace {

// Chosen by eye among the first few: five arms, round enough to fill the square.
constexpr uint64_t icon_seed = 10;
// Small enough that a branch one pixel wide still shows in a menu 48 pixels high.
constexpr int icon_reach = 30;
constexpr int window_icon_side = 64;

// Through a file beside the target, so a failed run leaves no half-written file behind that
// the build would take for up to date.
bool write_file(const std::string& path, const std::string& text) {
  const std::string partial = path + ".part";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  written = std::fclose(file) == 0 && written;
  return written && std::rename(partial.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: mirvane_icon ICON.svg WINDOW_ICON.h\n", stderr);
    return 2;
  }
  try {
    icon_picture picture = lay_out_icon(grow_icon_aggregate(icon_seed, icon_reach));
    for (auto [path, text] : {std::pair{argv[1], icon_svg(picture)},
                              std::pair{argv[2], window_icon_header(picture, window_icon_side)}})
      if (!write_file(path, text)) {
        std::perror(path);
        return 1;
      }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mirvane_icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
