#include "window/geometry.h"

#include <algorithm>
#include <cmath>

namespace window {

bool fits(Size size, Size area) { return size.width <= area.width && size.height <= area.height; }

Size picture_size(Size picture, int scale, bool aspect, Size area) {
  if (!aspect) return {picture.width * scale, picture.height * scale};
  const double shaped_height = picture.height * kAspectRowHeight;
  const Size columns{picture.width * scale, static_cast<int>(std::lround(shaped_height * scale))};
  if (scale < 2 || fits(columns, area)) return columns;
  const int height = picture.height * scale;
  return {static_cast<int>(std::lround(height * picture.width / shaped_height)), height};
}

ScaledSize largest_picture(Size picture, Size area, bool aspect) {
  ScaledSize best{picture_size(picture, 1, aspect, area), 1};
  // Every size at a scale is at least the picture's height that many times
  // high; no screen holds it a thousand times.
  for (int scale = 2; scale <= 1000 && picture.height * scale <= area.height; ++scale) {
    const Size size = picture_size(picture, scale, aspect, area);
    if (fits(size, area) && size.height > best.size.height) best = {size, scale};
  }
  return best;
}

ScaledSize window_size(Size picture, int scale, bool aspect, std::optional<Size> desktop, bool limit) {
  if (scale == 0) {
    if (!desktop) return {picture_size(picture, 1, aspect), 1};
    const Size area{desktop->width, static_cast<int>(desktop->height * kDesktopShare)};
    return largest_picture(picture, area, aspect);
  }
  if (!desktop || !limit) return {picture_size(picture, scale, aspect), scale};
  while (scale > 1 && !fits(picture_size(picture, scale, aspect, *desktop), *desktop)) --scale;
  return {picture_size(picture, scale, aspect, *desktop), scale};
}

Placement place_shaped_picture(Size picture, Size output) {
  Size best = picture_size(picture, 1, true);
  if (fits(best, output)) {
    best = largest_picture(picture, output, true).size;
  } else {
    // Smaller than the picture: shrunk smoothly to fit, keeping the shape.
    const double shaped_height = picture.height * kAspectRowHeight;
    const double scale = std::min(static_cast<double>(output.width) / picture.width, output.height / shaped_height);
    best = {std::max(1, static_cast<int>(std::lround(picture.width * scale))),
            std::max(1, static_cast<int>(std::lround(shaped_height * scale)))};
  }
  Placement placement;
  placement.rect = {(output.width - best.width) / 2, (output.height - best.height) / 2, best.width, best.height};
  // Enlarged sharp to at least the size shown (exactly, in the whole-number
  // direction), then smoothed down to it.
  placement.prescale_x = std::max(1, (best.width + picture.width - 1) / picture.width);
  placement.prescale_y = std::max(1, (best.height + picture.height - 1) / picture.height);
  return placement;
}

}  // namespace window
