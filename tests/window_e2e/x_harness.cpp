/*
 * Gives the window tests their picture checks. read_png decodes a PNG into 8-bit RGB, and capture
 * runs drevakosh-capture with the given arguments in a temporary directory and reads the picture
 * it writes. compare checks the window against an expected picture placed at an offset and scale,
 * and can also check the colour around it. wait_for_picture grabs the window again and again until
 * one of the expected pictures matches. If none does, it reports the differences and saves the
 * pictures.
 */
#include "tests/window_e2e/x_harness.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "png/png_writer.h"

namespace window_e2e {

namespace {

using Clock = std::chrono::steady_clock;
using raster::Image;
using raster::Rgb;

std::string hex(Rgb c) {
  char text[8];
  // Six hex digits plus NUL fit in 8 bytes; {255, 0, 16} gives "FF0010".
  std::snprintf(text, sizeof text, "%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

}  // namespace

Image read_png(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
    throw std::runtime_error("cannot read " + path + ": " + png.message);
  }
  // The format is set after begin has read the header, so finish converts any stored format to
  // packed RGB.
  png.format = PNG_FORMAT_RGB;
  Image image(static_cast<int>(png.width), static_cast<int>(png.height));
  if (png_image_finish_read(&png, nullptr, const_cast<Rgb*>(image.data()), 0, nullptr) == 0) {
    throw std::runtime_error("cannot read " + path + ": " + png.message);
  }
  return image;
}

Image capture(const std::vector<std::string>& args) {
  const std::string directory = make_temporary_directory();
  const std::string path = directory + "/capture.png";
  std::vector<std::string> argv = {build_dir() + "/drevakosh-capture"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"-o", path});
  const int status = run(argv, {"PATH=/usr/bin:/bin"});
  // A non-zero status throws before any file is read.
  if (status != 0) throw std::runtime_error("drevakosh-capture failed with status " + std::to_string(status));
  Image image = read_png(path);
  std::filesystem::remove_all(directory);
  return image;
}

Difference compare(const Image& window, const Image& expected, Placement placement, std::optional<Rgb> surround) {
  Difference difference;
  std::ostringstream where;
  const int width = expected.width() * placement.scale;
  const int height = expected.height() * placement.scale;
  // A placement that does not fit counts every picture pixel as differing and skips the pixel
  // checks. For example, a 752 x 432 picture at scale 2 covers 1504 x 864, so at x 48 it needs a
  // window at least 1552 wide.
  if (placement.x < 0 || placement.y < 0 || placement.x + width > window.width() ||
      placement.y + height > window.height()) {
    difference.pixels = static_cast<long>(expected.width()) * expected.height();
    where << "the window (" << window.width() << "x" << window.height() << ") cannot hold the picture at "
          << placement.x << "," << placement.y << " scale " << placement.scale;
    difference.where = where.str();
    return difference;
  }
  // The bounding box starts inverted, so the first difference sets all four sides.
  int left = expected.width(), top = expected.height(), right = -1, bottom = -1;
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      const Rgb want = expected.at(x, y);
      bool differs = false;
      Rgb got = want;
      // Each picture pixel covers a scale x scale block. The first mismatch stops both loops and
      // leaves got holding the pixel to report.
      for (int dy = 0; dy < placement.scale && !differs; ++dy) {
        for (int dx = 0; dx < placement.scale && !differs; ++dx) {
          got = window.at(placement.x + x * placement.scale + dx, placement.y + y * placement.scale + dy);
          differs = got != want;
        }
      }
      if (!differs) continue;
      // Only the first five differing pixels are described; all of them are counted.
      if (difference.pixels < 5) where << " (" << x << "," << y << ") " << hex(got) << " not " << hex(want) << ";";
      ++difference.pixels;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  if (difference.pixels > 0) {
    where << " within " << left << "," << top << " - " << right << "," << bottom;
  }
  if (surround) {
    for (int y = 0; y < window.height(); ++y) {
      for (int x = 0; x < window.width(); ++x) {
        // Pixels outside the placed block must all be the surround colour. The first three that
        // are not are described.
        const bool inside = x >= placement.x && x < placement.x + width && y >= placement.y && y < placement.y + height;
        if (inside || window.at(x, y) == *surround) continue;
        if (difference.outside < 3) where << " outside (" << x << "," << y << ") " << hex(window.at(x, y)) << ";";
        ++difference.outside;
      }
    }
  }
  difference.where = where.str();
  return difference;
}

// Returns the index of the first expected picture that matches, so the order of the list decides
// ties. A failure is non-fatal (ADD_FAILURE) and returns -1.
int wait_for_picture(WindowProgram& program, const std::vector<Image>& expected, Placement placement,
                     const std::string& name, std::chrono::milliseconds timeout, std::optional<Rgb> surround) {
  const auto deadline = Clock::now() + timeout;
  Image last(0, 0);
  for (;;) {
    last = program.grab();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (compare(last, expected[i], placement, surround).none()) return static_cast<int>(i);
    }
    // The deadline is checked after comparing, so a grab made at the deadline still counts. A
    // program that has ended stops the wait early.
    if (Clock::now() >= deadline || !program.running()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  const std::string folder = build_dir() + "/window_e2e_failures";
  std::filesystem::create_directories(folder);
  std::ostringstream message;
  message << name << ": the window never showed the expected picture";
  if (!program.running()) {
    // A zero wait only collects an exit status already there; -1 stands for none.
    message << " (the program ended with status " << program.wait_exit(std::chrono::milliseconds(0)).value_or(-1)
            << ")";
  }
  if (const std::string errors = program.error_output(); !errors.empty()) message << "\n  its errors: " << errors;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Compares again against the last grab so the report shows the differences of the picture that
    // was actually seen.
    const Difference difference = compare(last, expected[i], placement, surround);
    message << "\n  against expected picture " << i << ": " << difference.pixels << " picture pixels differ, "
            << difference.outside << " pixels outside;" << difference.where;
    // Nothing is saved when the last grab came back empty.
    if (last.width() > 0) png::write_png(folder + "/" + name + "-expected-" + std::to_string(i) + ".png", expected[i]);
  }
  if (last.width() > 0) png::write_png(folder + "/" + name + "-window.png", last);
  message << "\n  pictures saved in " << folder;
  ADD_FAILURE() << message.str();
  return -1;
}

}  // namespace window_e2e
