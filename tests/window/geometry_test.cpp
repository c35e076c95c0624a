#include "window/geometry.h"

#include <gtest/gtest.h>

#include <optional>

namespace window {
namespace {

constexpr Size kPicture{752, 432};

// The window's size comes from the same rule as the picture's place in it
// (and on the whole screen): the picture at the largest scale that fits.
TEST(Geometry, TheWindowIsThePictureAtTheScaleThatFits) {
  struct Case {
    Size desktop;  // usable area; {0, 0}: not known
    int scale;     // --scale; 0: the default
    bool aspect;
    bool limit;    // false: full screen
    ScaledSize window;
  };
  const Case cases[] = {
      // The default: within 80 % of the desktop's height and its width.
      {{1920, 1080}, 0, false, true, {{1504, 864}, 2}},  // 864 <= 864
      {{1920, 1079}, 0, false, true, {{752, 432}, 1}},
      {{2560, 1440}, 0, false, true, {{1504, 864}, 2}},  // 1296 > 1152
      {{3840, 2160}, 0, false, true, {{3008, 1728}, 4}},
      {{800, 600}, 0, false, true, {{752, 432}, 1}},     // never below 1
      {{1400, 2160}, 0, false, true, {{752, 432}, 1}},   // the width decides: 1504 > 1400
      {{0, 0}, 0, false, true, {{752, 432}, 1}},
      // The 4:3 shape, sharp in one direction: twice the rows on Full HD,
      // twice the columns where that fits, the rows again beyond.
      {{1920, 1080}, 0, true, true, {{1114, 864}, 2}},
      {{1920, 1200}, 0, true, true, {{1114, 864}, 2}},
      {{1920, 1460}, 0, true, true, {{1504, 1166}, 2}},
      {{3840, 2160}, 0, true, true, {{2228, 1728}, 4}},
      {{1280, 720}, 0, true, true, {{752, 583}, 1}},
      {{0, 0}, 0, true, true, {{752, 583}, 1}},
      // A scale asked for: the rows' form where the columns' does not fit,
      // lowered only where neither does.
      {{1920, 1050}, 2, true, true, {{1114, 864}, 2}},
      {{2560, 1400}, 2, true, true, {{1504, 1166}, 2}},
      {{1920, 1050}, 3, true, true, {{1114, 864}, 2}},
      {{1920, 1050}, 3, false, true, {{1504, 864}, 2}},
      {{1920, 1050}, 1, true, true, {{752, 583}, 1}},
      {{1920, 1050}, 3, false, false, {{2256, 1296}, 3}},  // full screen: not lowered
      {{0, 0}, 3, true, true, {{2256, 1750}, 3}},
  };
  for (const Case& c : cases) {
    const std::optional<Size> desktop = c.desktop.width > 0 ? std::optional<Size>(c.desktop) : std::nullopt;
    const ScaledSize got = window_size(kPicture, c.scale, c.aspect, desktop, c.limit);
    EXPECT_EQ(got, c.window) << c.desktop.width << "x" << c.desktop.height << " --scale " << c.scale
                             << (c.aspect ? " --aspect" : "") << (c.limit ? "" : " full screen") << ": "
                             << got.size.width << "x" << got.size.height << " at " << got.scale;
    if (c.aspect) {
      // The window is filled: the picture placed in it is the window's size.
      const Placement placed = place_shaped_picture(kPicture, got.size);
      EXPECT_EQ(placed.rect, (Rect{0, 0, got.size.width, got.size.height}))
          << got.size.width << "x" << got.size.height;
    }
  }
}

TEST(Geometry, LargestPictureKeepsTheWholePictureWithinTheArea) {
  struct Case {
    Size area;
    bool aspect;
    ScaledSize largest;
  };
  const Case cases[] = {
      {{1920, 1050}, true, {{1114, 864}, 2}},   // twice the rows
      {{1920, 1166}, true, {{1504, 1166}, 2}},  // twice the columns
      {{1920, 1296}, true, {{1671, 1296}, 3}},  // three times the rows
      {{2600, 1760}, true, {{2256, 1750}, 3}},  // three times the columns: larger than four times the rows
      {{2600, 1749}, true, {{2228, 1728}, 4}},
      {{1920, 1050}, false, {{1504, 864}, 2}},
      {{1503, 2000}, false, {{752, 432}, 1}},
      {{600, 300}, false, {{752, 432}, 1}},     // never below 1
      {{3840, 2100}, false, {{3008, 1728}, 4}},
  };
  for (const Case& c : cases) {
    const ScaledSize got = largest_picture(kPicture, c.area, c.aspect);
    EXPECT_EQ(got, c.largest) << c.area.width << "x" << c.area.height << (c.aspect ? " aspect" : "") << ": "
                              << got.size.width << "x" << got.size.height << " at " << got.scale;
  }
}

TEST(Geometry, ShapedPictureIsTheLargestSharpInOneDirection) {
  struct Case {
    Size output;
    Placement placement;
  };
  const Case cases[] = {
      // Exactly the window of --aspect --scale 1: columns 1:1, rows
      // enlarged twice, then smoothed down to 583.
      {{752, 583}, {{0, 0, 752, 583}, 1, 2}},
      {{1504, 1166}, {{0, 0, 1504, 1166}, 2, 3}},
      // Full HD: 2 x 752 columns is too high at 4:3, but twice the rows
      // (864) fits: as high as without --aspect, and wider.
      {{1920, 1080}, {{403, 108, 1114, 864}, 2, 2}},
      {{1600, 1165}, {{243, 150, 1114, 864}, 2, 2}},
      {{1920, 1200}, {{208, 17, 1504, 1166}, 2, 3}},
      {{3840, 2160}, {{527, 0, 2785, 2160}, 4, 5}},
      {{1503, 1166}, {{194, 151, 1114, 864}, 2, 2}},
      {{900, 600}, {{74, 8, 752, 583}, 1, 2}},
      // Smaller than the picture: shrunk smoothly to fit, keeping the shape.
      {{376, 400}, {{0, 54, 376, 292}, 1, 1}},
  };
  for (const Case& c : cases) {
    const Placement got = place_shaped_picture(kPicture, c.output);
    EXPECT_EQ(got, c.placement) << c.output.width << "x" << c.output.height << ": " << got.rect.x << ","
                                << got.rect.y << " " << got.rect.width << "x" << got.rect.height << " prescale "
                                << got.prescale_x << "x" << got.prescale_y;
  }
}

}  // namespace
}  // namespace window
