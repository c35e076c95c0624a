// An RGB picture in memory and its PNG file.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Pixels row by row from the top left; (x, y) are 0-based.
class Image {
 public:
  Image(int width, int height, Rgb fill = {})
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb& at(int x, int y) { return pixels_[index(x, y)]; }
  const Rgb& at(int x, int y) const { return pixels_[index(x, y)]; }
  void fill_rect(int x, int y, int w, int h, Rgb colour);

 private:
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x); }
  int width_;
  int height_;
  std::vector<Rgb> pixels_;
};

class PngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The picture as the bytes of an 8-bit RGB PNG file.
std::string encode_png(const Image& image);
// Writes the picture as an 8-bit RGB PNG; throws PngError saying why not.
void write_png(const std::string& path, const Image& image);

}  // namespace tools
