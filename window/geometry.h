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

// How the picture is drawn into an output area: first enlarged by whole
// numbers (sharp), then, only with --aspect, smoothly to `rect`.
struct Placement {
  Rect rect;           // where it lands, centred
  int prescale_x = 1;  // the whole-number enlargement before that
  int prescale_y = 1;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// Without aspect: the largest whole-number scale that fits (1 when none
// does), centred, so that every picture pixel is a square block. With it:
// the largest size of the 4:3 shape that fits, at a whole-number width
// scale when one fits, and the enlargement before the smooth step that
// keeps columns exact and rows sharp.
Placement place_picture(Size picture, Size output, bool aspect);

}  // namespace window
