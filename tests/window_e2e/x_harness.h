// The window's pictures in the end-to-end tests: the capture tool's
// pictures to compare with, and waiting for the window to show one.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "raster/image.h"
#include "xvfb/x_server.h"

namespace window_e2e {

using xvfb::build_dir;
using xvfb::make_temporary_directory;
using xvfb::run;
using xvfb::WindowProgram;
using xvfb::XServer;

// The picture drevakosh-capture writes for its arguments (without -o).
raster::Image capture(const std::vector<std::string>& args);

// Reads an RGB PNG file.
raster::Image read_png(const std::string& path);

// Where a picture of `expected` is looked for in a window picture: its
// top-left corner and the size of one picture pixel.
struct Placement {
  int x = 0, y = 0, scale = 1;
};

// How a window picture differs from the expected one: the number of
// picture pixels that differ, the first few positions, and the pixels
// outside the picture that are not `surround` (none given: not checked).
struct Difference {
  long pixels = 0;
  long outside = 0;
  std::string where;
  bool none() const { return pixels == 0 && outside == 0; }
};
Difference compare(const raster::Image& window, const raster::Image& expected, Placement placement,
                   std::optional<raster::Rgb> surround = std::nullopt);

// Grabs the window until it shows one of the expected pictures (returns its
// index) or the time runs out (returns -1, after saving the last grab and
// the first expected picture under the name and printing how they differ).
int wait_for_picture(WindowProgram& program, const std::vector<raster::Image>& expected, Placement placement,
                     const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                     std::optional<raster::Rgb> surround = std::nullopt);

}  // namespace window_e2e
