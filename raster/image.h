// An RGB picture in memory.
#pragma once

#include <cstddef>
#include <vector>

#include "raster/palette.h"

namespace raster {

// Pixels row by row from the top left; (x, y) are 0-based.
class Image {
 public:
  Image(int width, int height, Rgb fill = {})
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb& at(int x, int y) { return pixels_[index(x, y)]; }
  const Rgb& at(int x, int y) const { return pixels_[index(x, y)]; }
  // The pixels as width * height RGB triples, 3 bytes each.
  const Rgb* data() const { return pixels_.data(); }
  void fill_rect(int x, int y, int w, int h, Rgb colour) {
    for (int row = y; row < y + h; ++row) {
      for (int column = x; column < x + w; ++column) at(column, row) = colour;
    }
  }
  friend bool operator==(const Image&, const Image&) = default;

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x); }
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

static_assert(sizeof(Rgb) == 3, "Image::data() hands out packed RGB triples");

}  // namespace raster
