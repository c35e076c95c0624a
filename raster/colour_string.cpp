/*
 * Parses the two colour string forms, a "#" run of hex digits split into three equal channels or
 * an "rgb:"/"rgba:" list of "/"-separated channels, into an 8-bit Rgb, and finds the nearest of
 * the 16 palette colours. Both parse paths share the hex helpers and return nullopt on any
 * character or length they do not accept.
 */
#include "raster/colour_string.h"

#include <limits>

namespace raster {

namespace {

// One character's value, or -1 for anything outside 0-9, a-f and A-F.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A run of hex digits as a number, or -1.
long hex_value(std::string_view digits) {
  long value = 0;
  for (const char c : digits) {
    const int digit = hex_digit(c);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

std::optional<Rgb> parse_colour_string(std::string_view text) {
  int channels[3] = {0, 0, 0};
  if (text.starts_with('#')) {
    text.remove_prefix(1);
    // Accepts 3 to 12 digits that split into three equal channels, so each channel has 1 to 4
    // digits and its value fits a long.
    if (text.empty() || text.size() % 3 != 0 || text.size() > 12) return std::nullopt;
    const std::size_t width = text.size() / 3;
    for (std::size_t i = 0; i < 3; ++i) {
      // For example, "#fff" has width 1 and gives 15 << 4 = 240 per channel, while "#123456789abc"
      // has width 4 and gives 0x1234 >> 8 = 0x12 for red.
      const long value = hex_value(text.substr(i * width, width));
      if (value < 0) return std::nullopt;
      // One digit is the high nibble; more keep their high byte.
      channels[i] = width == 1 ? static_cast<int>(value << 4) : static_cast<int>(value >> (4 * (width - 2)));
    }
    return Rgb{static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
               static_cast<std::uint8_t>(channels[2])};
  }
  std::size_t count = 0;
  if (text.starts_with("rgb:")) {
    count = 3;
    text.remove_prefix(4);
  } else if (text.starts_with("rgba:")) {
    count = 4;
    text.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Every channel but the last ends at the next "/"; the last takes all that is left, so any
    // trailing characters make it fail.
    const std::size_t end = i + 1 < count ? text.find('/') : text.size();
    if (end == std::string_view::npos || end == 0 || end > 4) return std::nullopt;
    const long value = hex_value(text.substr(0, end));
    if (value < 0) return std::nullopt;
    // Scales by rounding to the nearest 8-bit value: "a" has end 1 and max 15, giving (10 * 255 +
    // 7) / 15 = 170 = 0xaa.
    const long max = (1L << (4 * end)) - 1;
    if (i < 3) channels[i] = static_cast<int>((value * 255 + max / 2) / max);
    // Drops the channel and its "/" separator; the fourth channel is only checked.
    text.remove_prefix(i + 1 < count ? end + 1 : end);
  }
  return Rgb{static_cast<std::uint8_t>(channels[0]), static_cast<std::uint8_t>(channels[1]),
             static_cast<std::uint8_t>(channels[2])};
}

// Uses the squared RGB distance; on a tie, the strict comparison keeps the lower code.
int nearest_palette_colour(Rgb colour) {
  int best = 0;
  long best_distance = std::numeric_limits<long>::max();
  for (int code = 0; code < 16; ++code) {
    const Rgb rgb = palette_colour(code);
    const long dr = colour.r - rgb.r, dg = colour.g - rgb.g, db = colour.b - rgb.b;
    const long distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = code;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace raster
