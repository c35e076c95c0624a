// Where the picture goes in the window: whole-number scales, centred.
#pragma once

#include <limits>
#include <optional>

namespace window {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The share of the desktop's height the window takes at most by default.
inline constexpr double kDesktopShare = 0.8;
// With --aspect each picture row is this many times as high as a column is
// wide: the 720 x 400 text area on a 4:3 shape, 720 x 540.
inline constexpr double kAspectRowHeight = 540.0 / 400.0;

// No bound: an area every size fits.
inline constexpr Size kAnyArea{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};

bool fits(Size size, Size area);

// The sizes the picture is shown at, the one rule for the window's size
// and for the picture's place in the window or on the whole screen.
//
// picture_size: the picture at a whole-number scale. Square pixels: the
// picture `scale` times. With aspect, the text area on a 4:3 shape (720 x
// 400 as 720 x 540, the border with it), sharp in one direction: its
// columns `scale` times, the rows smoothed to the shape, where that fits
// `area`; otherwise its rows `scale` times, the columns smoothed (smaller;
// from scale 2, as at 1 it would narrow the columns).
Size picture_size(Size picture, int scale, bool aspect, Size area = kAnyArea);

// The largest picture_size, at any scale, that fits the area (the one at
// scale 1 where none does). With aspect the larger scale is not always the
// larger size: three times the columns is larger than four times the rows.
struct ScaledSize {
  Size size;
  int scale = 1;
  friend bool operator==(const ScaledSize&, const ScaledSize&) = default;
};
ScaledSize largest_picture(Size picture, Size area, bool aspect);

// The window's picture for --scale (0: the default) on a desktop of this
// usable size (none: not known). The default is largest_picture within the
// desktop's width and kDesktopShare of its height; a scale asked for is
// lowered to the largest that fits the desktop, unless `limit` is false
// (full screen). The scale returned is lower than the one asked for only
// when that did not fit.
ScaledSize window_size(Size picture, int scale, bool aspect, std::optional<Size> desktop, bool limit = true);

// How the picture is drawn with --aspect: first enlarged by whole numbers
// (sharp), then smoothly to `rect`, centred in the output: largest_picture,
// so a window of the size window_size gave is filled. Smaller outputs than
// the picture at scale 1 get it shrunk to fit, keeping the shape.
struct Placement {
  Rect rect;
  int prescale_x = 1;
  int prescale_y = 1;
  friend bool operator==(const Placement&, const Placement&) = default;
};

Placement place_shaped_picture(Size picture, Size output);

}  // namespace window
