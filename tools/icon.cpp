#include "tools/icon.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "raster/raster.h"

namespace tools {

namespace {

// The name as the title screen's box spells it.
constexpr std::string_view kName = "D R E V A   K O S H";

// The first row and column at which the screen shows the text.
bool find_text(const console::Console& screen, std::string_view text, int& row, int& column) {
  const int last_start = console::kColumns - static_cast<int>(text.size()) + 1;
  for (int r = 1; r <= console::kRows; ++r) {
    for (int c = 1; c <= last_start; ++c) {
      bool match = true;
      for (std::size_t i = 0; i < text.size() && match; ++i) {
        match = screen.at(r, c + static_cast<int>(i)).glyph == static_cast<std::uint8_t>(text[i]);
      }
      if (match) {
        row = r;
        column = c;
        return true;
      }
    }
  }
  return false;
}

// The weights of the source pixels [first, first + weights.size()) that
// one destination pixel covers, scale source pixels per destination pixel.
struct Span {
  int first = 0;
  std::vector<double> weights;
};

std::vector<Span> spans(int source, int destination) {
  std::vector<Span> out(static_cast<std::size_t>(destination));
  const double scale = static_cast<double>(source) / destination;
  for (int d = 0; d < destination; ++d) {
    const double from = d * scale;
    const double to = (d + 1) * scale;
    Span& span = out[static_cast<std::size_t>(d)];
    span.first = static_cast<int>(from);
    for (int s = span.first; s < source && s < to; ++s) {
      const double covered = std::min<double>(s + 1, to) - std::max<double>(s, from);
      span.weights.push_back(covered / scale);
    }
  }
  return out;
}

std::uint8_t channel(double value) { return static_cast<std::uint8_t>(std::clamp(value + 0.5, 0.0, 255.0)); }

}  // namespace

raster::Image title_icon_square(const console::Console& title_screen) {
  int row = 0;
  int column = 0;
  if (!find_text(title_screen, kName, row, column)) throw std::runtime_error("the title screen shows no name");
  const raster::Image picture = raster::render_screen(title_screen, console::BlinkPhase::kVisible);
  const int centre = raster::cell_x(column) + static_cast<int>(kName.size()) * raster::kCellWidth / 2;
  const int left = std::clamp(centre - kIconSource / 2, 0, picture.width() - kIconSource);
  const int top = raster::kBorderPixels;
  raster::Image square(kIconSource, kIconSource);
  for (int y = 0; y < kIconSource; ++y) {
    for (int x = 0; x < kIconSource; ++x) square.at(x, y) = picture.at(left + x, top + y);
  }
  return square;
}

raster::Image scale_area_average(const raster::Image& image, int width, int height) {
  const std::vector<Span> across = spans(image.width(), width);
  const std::vector<Span> down = spans(image.height(), height);
  raster::Image out(width, height);
  for (int y = 0; y < height; ++y) {
    const Span& v = down[static_cast<std::size_t>(y)];
    for (int x = 0; x < width; ++x) {
      const Span& h = across[static_cast<std::size_t>(x)];
      double r = 0, g = 0, b = 0;
      for (std::size_t j = 0; j < v.weights.size(); ++j) {
        for (std::size_t i = 0; i < h.weights.size(); ++i) {
          const raster::Rgb& p = image.at(h.first + static_cast<int>(i), v.first + static_cast<int>(j));
          const double w = v.weights[j] * h.weights[i];
          r += w * p.r;
          g += w * p.g;
          b += w * p.b;
        }
      }
      out.at(x, y) = {channel(r), channel(g), channel(b)};
    }
  }
  return out;
}

}  // namespace tools
