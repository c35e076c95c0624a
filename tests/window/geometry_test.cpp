#include "window/geometry.h"

#include <gtest/gtest.h>

namespace window {
namespace {

constexpr Size kPicture{752, 432};

TEST(Geometry, DefaultScaleFitsEightyPercentOfTheDesktopHeight) {
  struct Case {
    Size desktop;
    bool aspect;
    int scale;
  };
  const Case cases[] = {
      {{1920, 1080}, false, 2},  // 864 <= 864
      {{1920, 1079}, false, 1},
      {{2560, 1440}, false, 2},  // 1296 > 1152
      {{3840, 2160}, false, 4},
      {{1280, 720}, false, 1},
      {{800, 600}, false, 1},    // never below 1
      {{1400, 2160}, false, 1},  // the width decides: 1504 > 1400
      {{1920, 1200}, true, 1},   // 4:3: 1166 > 960
      {{3840, 2160}, true, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(default_scale(kPicture, c.desktop, c.aspect), c.scale)
        << c.desktop.width << "x" << c.desktop.height << (c.aspect ? " aspect" : "");
  }
}

TEST(Geometry, PictureSize) {
  EXPECT_EQ(picture_size(kPicture, 1, false), (Size{752, 432}));
  EXPECT_EQ(picture_size(kPicture, 3, false), (Size{2256, 1296}));
  // The text area of 720 x 400 becomes 720 x 540, the border with it.
  EXPECT_EQ(picture_size(kPicture, 1, true), (Size{752, 583}));
  EXPECT_EQ(picture_size(kPicture, 2, true), (Size{1504, 1166}));
}

TEST(Geometry, FittingScaleKeepsTheWholeWindowWithinTheArea) {
  struct Case {
    Size area;
    bool aspect;
    int scale;
  };
  const Case cases[] = {
      {{1920, 1050}, true, 1},   // --scale 2 --aspect would be 1166 tall
      {{1920, 1166}, true, 2},
      {{1920, 1050}, false, 2},  // 864
      {{1503, 2000}, false, 1},
      {{600, 300}, false, 1},    // never below 1
      {{3840, 2100}, false, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitting_scale(kPicture, c.area, c.aspect), c.scale)
        << c.area.width << "x" << c.area.height << (c.aspect ? " aspect" : "");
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
