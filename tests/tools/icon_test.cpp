// The icons: a square cut from the title screen's picture, and the area
// average that scales it down.
#include <gtest/gtest.h>

#include "headless/run.h"
#include "raster/raster.h"
#include "script/script.h"
#include "tools/icon.h"

namespace tools {
namespace {

using raster::Image;
using raster::Rgb;

TEST(Icon, IsASquareOfTheTitlePictureHoldingTheWholeName) {
  headless::RunSettings settings;
  settings.keep_wait = [](int wait) { return wait == 1; };
  const headless::RunResult run = headless::run_headless(script::run, settings);
  ASSERT_EQ(run.waits.size(), 1u);
  const console::Console& title = run.waits.front().screen;
  const Image square = title_icon_square(title);
  ASSERT_EQ(square.width(), kIconSource);
  ASSERT_EQ(square.height(), kIconSource);

  // Where in the picture the square was cut: the one offset on the top row
  // of the text area at which every pixel matches.
  const Image picture = raster::render_screen(title, console::BlinkPhase::kVisible);
  int found = -1;
  for (int left = 0; left + kIconSource <= picture.width() && found < 0; ++left) {
    bool same = true;
    for (int y = 0; y < kIconSource && same; ++y) {
      for (int x = 0; x < kIconSource && same; ++x) same = square.at(x, y) == picture.at(left + x, raster::kBorderPixels + y);
    }
    if (same) found = left;
  }
  ASSERT_GE(found, 0) << "the icon is not a square of the title screen";
  // The name's cells, found on the screen, lie inside it.
  int names = 0;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns - 1; ++column) {
      if (title.at(row, column).glyph == 'D' && title.at(row, column + 2).glyph == 'R') {
        ++names;
        EXPECT_GE(raster::cell_x(column), found);
        EXPECT_LE(raster::cell_x(column + 18) + raster::kCellWidth, found + kIconSource);
        EXPECT_LE(raster::cell_y(row) + raster::kCellHeight, raster::kBorderPixels + kIconSource);
      }
    }
  }
  EXPECT_EQ(names, 1);
}

TEST(Icon, ScalingAveragesTheAreaEachPixelCovers) {
  Image checks(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) checks.at(x, y) = (x + y) % 2 == 0 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
  }
  const Image half = scale_area_average(checks, 2, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(half.at(x, y), (Rgb{128, 128, 128}));
  }
  EXPECT_EQ(scale_area_average(checks, 4, 4), checks);

  // Three pixels into two: the middle one is shared half and half.
  Image row(3, 1);
  row.at(0, 0) = {90, 0, 0};
  row.at(1, 0) = {0, 90, 0};
  row.at(2, 0) = {0, 0, 90};
  const Image two = scale_area_average(row, 2, 1);
  EXPECT_EQ(two.at(0, 0), (Rgb{60, 30, 0}));
  EXPECT_EQ(two.at(1, 0), (Rgb{0, 30, 60}));
}

}  // namespace
}  // namespace tools
