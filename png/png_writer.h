// The PNG file of an RGB picture.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "raster/image.h"

namespace png {

using raster::Image;
using raster::Rgb;

class PngError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The picture as the bytes of an 8-bit RGB PNG file.
std::string encode_png(const Image& image);
// Writes the picture as an 8-bit RGB PNG; throws PngError saying why not.
void write_png(const std::string& path, const Image& image);

}  // namespace png
