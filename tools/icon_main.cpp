// drevakosh-icon: writes the program's icons, drawn with the raster's font
// and palette, into a folder laid out as an icon theme:
// FOLDER/<size>x<size>/apps/drevakosh.png for each of the usual sizes.
#include <filesystem>
#include <iostream>
#include <string>

#include "png/png_writer.h"
#include "tools/icon.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).starts_with("-")) {
    std::cerr << "Usage: drevakosh-icon FOLDER\n";
    return 2;
  }
  try {
    for (const int size : tools::kIconSizes) {
      const std::string name = std::to_string(size) + "x" + std::to_string(size);
      const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
      std::filesystem::create_directories(folder);
      png::write_png((folder / "drevakosh.png").string(), tools::draw_icon(size));
    }
  } catch (const std::exception& e) {
    std::cerr << "drevakosh-icon: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
