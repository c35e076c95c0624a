// A PNG file's pixels, read back with libpng, for comparing pictures.
#pragma once

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/palette.h"

namespace tools {

// Holds a picture as 8-bit RGB triples, row by row, with no padding between rows, so each row
// takes exactly width * 3 bytes.
struct DecodedPng {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  raster::Rgb at(int x, int y) const {
    // Callers keep x and y inside the picture. For example, with width 4, pixel (1, 2) starts at
    // byte (2 * 4 + 1) * 3 = 27.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

inline DecodedPng decode_png(const std::string& file_bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  DecodedPng out;
  // If the bytes are not a PNG, the test is marked failed and the result stays 0 by 0 with no
  // pixels.
  if (!png_image_begin_read_from_memory(&image, file_bytes.data(), file_bytes.size())) {
    ADD_FAILURE() << "not a PNG: " << image.message;
    return out;
  }
  // The format is set before PNG_IMAGE_SIZE reads it, so the buffer is sized for the RGB
  // conversion, and a stride of 0 packs the rows tightly.
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) ADD_FAILURE() << image.message;
  return out;
}

}  // namespace tools
