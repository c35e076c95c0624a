// Where the picture goes in the window: whole-number scales, centred.
#pragma once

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
// With --aspect each picture row is this many square pixels high: the
// 720 x 400 text area on a 4:3 shape, 720 x 540.
inline constexpr double kAspectRowHeight = 540.0 / 400.0;

// The picture's size on a square-pixel screen at a whole-number scale.
Size picture_size(Size picture, int scale, bool aspect);

// The largest whole-number scale (at least 1) at which the window fits
// within kDesktopShare of the desktop's height and within its width.
int default_scale(Size picture, Size desktop, bool aspect);

// The largest whole-number scale (at least 1) at which the whole window
// fits the area.
int fitting_scale(Size picture, Size area, bool aspect);

// How the picture is drawn with --aspect: first enlarged by whole numbers
// (sharp), then smoothly to `rect`, the largest 4:3-shaped area centred in
// the output whose width is a whole multiple of the picture's (columns
// exact) or whose height is (rows exact). Smaller outputs than the picture
// get it shrunk to fit.
struct Placement {
  Rect rect;
  int prescale_x = 1;
  int prescale_y = 1;
  friend bool operator==(const Placement&, const Placement&) = default;
};

Placement place_shaped_picture(Size picture, Size output);

}  // namespace window
