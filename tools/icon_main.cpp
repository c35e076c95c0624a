// drevakosh-icon: writes the program's icons, drawn by the raster from the
// title screen, into a folder laid out as an icon theme:
// FOLDER/<size>x<size>/apps/drevakosh.png for each of the usual sizes.
#include <filesystem>
#include <iostream>
#include <string>

#include "headless/run.h"
#include "script/script.h"
#include "tools/icon.h"
#include "png/png_writer.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]).starts_with("-")) {
    std::cerr << "Usage: drevakosh-icon FOLDER\n";
    return 2;
  }
  try {
    headless::RunSettings settings;
    settings.keep_wait = [](int wait) { return wait == 1; };
    const headless::RunResult run = headless::run_headless(script::run, settings);
    if (run.waits.empty()) throw std::runtime_error("the title screen never came");
    const raster::Image square = tools::title_icon_square(run.waits.front().screen);
    for (const int size : tools::kIconSizes) {
      const std::string name = std::to_string(size) + "x" + std::to_string(size);
      const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
      std::filesystem::create_directories(folder);
      png::write_png((folder / "drevakosh.png").string(), tools::scale_area_average(square, size, size));
    }
  } catch (const std::exception& e) {
    std::cerr << "drevakosh-icon: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
