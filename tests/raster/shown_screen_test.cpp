// Drawing only what changed: after any sequence of screens, phases,
// borders and cursors, the pixels hold exactly render_screen's picture,
// enlarged, every pixel that changed lies in the area reported, and
// nothing outside the picture is touched.
#include "raster/shown_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "raster/pixels.h"
#include "raster/raster.h"

namespace raster {
namespace {

using console::BlinkPhase;
using console::Console;

// Its top byte is 0x12 while packed always sets 0xFF, so this fill can never equal a drawn pixel.
constexpr std::uint32_t kUntouched = 0x12345678;
constexpr int kMargin = 3;  // pixels around the picture that must stay as they were

// A window's pixels: the enlarged picture in the middle of a wider buffer.
class Pixels {
 public:
  // Each row gets kMargin on both sides plus 5 spare pixels, so the pitch differs from the picture
  // width and any stride error shows up.
  explicit Pixels(int scale)
      : scale_(scale),
        pitch_(kImageWidth * scale + 2 * kMargin + 5),
        pixels_(static_cast<std::size_t>(pitch_) * static_cast<std::size_t>(kImageHeight * scale + 2 * kMargin),
                kUntouched) {}
  PixelTarget target() {
    // The target starts at the first picture pixel, kMargin rows down and kMargin pixels in.
    return {pixels_.data() + kMargin * pitch_ + kMargin, pitch_, scale_, packed_colours(0xFF)};
  }
  std::uint32_t at(int x, int y) const {  // enlarged picture's pixels, 0-based
    return pixels_[static_cast<std::size_t>((y + kMargin) * pitch_ + x + kMargin)];
  }
  // Returns a copy, so show_and_check can compare snapshots taken before and after show.
  std::vector<std::uint32_t> all() const { return pixels_; }
  int scale() const { return scale_; }
  std::ptrdiff_t pitch() const { return pitch_; }

 private:
  int scale_;
  std::ptrdiff_t pitch_;
  std::vector<std::uint32_t> pixels_;
};

// Opaque packed pixel: alpha 0xFF in the top byte, then red, green and blue, e.g. light grey AA AA
// AA becomes 0xFFAAAAAA.
std::uint32_t packed(Rgb rgb) {
  return 0xFF000000u | std::uint32_t{rgb.r} << 16 | std::uint32_t{rgb.g} << 8 | rgb.b;
}

// Shows the screen and checks the pixels against the whole picture drawn
// afresh, and that every pixel that changed lies in the area reported.
std::optional<PictureArea> show_and_check(ShownScreen& shown, Pixels& pixels, const Console& screen,
                                          BlinkPhase phase, const std::string& step) {
  // Snapshot taken before show so that every pixel it changes can be checked against the reported
  // area.
  const std::vector<std::uint32_t> before = pixels.all();
  const std::optional<PictureArea> area = shown.show(screen, phase, pixels.target());
  const std::vector<std::uint32_t> after = pixels.all();
  const Image want = render_screen(screen, phase);
  const int s = pixels.scale();
  int wrong = 0, outside = 0;
  // The scan covers the margin as well, where every pixel must still hold kUntouched.
  for (int y = -kMargin; y < kImageHeight * s + kMargin; ++y) {
    for (int x = -kMargin; x < kImageWidth * s + kMargin; ++x) {
      const auto i = static_cast<std::size_t>((y + kMargin) * pixels.pitch() + x + kMargin);
      const bool in_picture = x >= 0 && y >= 0 && x < kImageWidth * s && y < kImageHeight * s;
      // Enlarged pixel (x, y) shows picture pixel (x / s, y / s); at scale 3, pixels 0 to 2 all
      // show picture pixel 0.
      const std::uint32_t expected = in_picture ? packed(want.at(x / s, y / s)) : kUntouched;
      if (after[i] != expected && ++wrong <= 3) {
        ADD_FAILURE() << step << ", scale " << s << ": pixel " << x << "," << y << " is " << std::hex << after[i]
                      << ", want " << expected;
      }
      // The area is in picture pixels and is scaled here; with no area reported, any changed pixel
      // counts as outside.
      const bool in_area = area && x >= area->x * s && y >= area->y * s && x < (area->x + area->width) * s &&
                           y < (area->y + area->height) * s;
      if (after[i] != before[i] && !in_area && ++outside <= 3) {
        ADD_FAILURE() << step << ", scale " << s << ": pixel " << x << "," << y << " changed outside the area";
      }
    }
  }
  return area;
}

// Area covered by a block of cells starting at a 1-based row and column, sized in cells.
PictureArea cell_area(int row, int column, int rows = 1, int columns = 1) {
  return {cell_x(column), cell_y(row), columns * kCellWidth, rows * kCellHeight};
}

TEST(ShownScreen, DrawsOnlyTheCellsThatLookDifferent) {
  for (int scale = 1; scale <= 3; ++scale) {
    Pixels pixels(scale);
    ShownScreen shown;
    Console screen;
    screen.at(3, 10) = {'A', 0x1E};
    screen.at(3, 11) = {'B', 0x9E};  // blinking yellow on blue
    screen.at(20, 70) = {201, 0x8C};  // a blinking line-drawing corner
    screen.at(12, 40) = {' ', 0xC4};  // a blinking blank: the same in both phases
    struct Step {
      std::string what;
      void (*change)(Console&);
      BlinkPhase phase;
      std::optional<PictureArea> area;  // what must be drawn
    };
    // Each area is the box around the cells that look different from the previous step, e.g. the
    // hidden phase changes the blinking cells at (3,11) and (20,70), giving 60 columns by 18 rows,
    // while the blinking blank and the unblinking 'A' at (3,10) stay out; the cursor shows only in
    // the visible phase, so showing it in the hidden phase draws nothing.
    const Step steps[] = {
        {"the first picture", [](Console&) {}, BlinkPhase::kVisible,
         PictureArea{0, 0, kImageWidth, kImageHeight}},
        {"the same again", [](Console&) {}, BlinkPhase::kVisible, std::nullopt},
        {"the hidden phase", [](Console&) {}, BlinkPhase::kHidden, PictureArea{cell_x(11), cell_y(3),
                                                                              60 * kCellWidth, 18 * kCellHeight}},
        {"one cell in the hidden phase", [](Console& c) { c.at(7, 7) = {'x', 0x07}; }, BlinkPhase::kHidden,
         cell_area(7, 7)},
        {"a blank's colour", [](Console& c) { c.at(7, 8) = {' ', 0x20}; }, BlinkPhase::kHidden, cell_area(7, 8)},
        {"the cursor shown, hidden phase", [](Console& c) {
           // Moving the cursor later from (9,4) to (9,6) redraws both cells and the one between, 3
           // cells wide.
           c.set_cursor({9, 4});
           c.set_cursor_visible(true);
         },
         BlinkPhase::kHidden, std::nullopt},
        {"the cursor in the visible phase", [](Console&) {}, BlinkPhase::kVisible,
         PictureArea{cell_x(4), cell_y(3), 67 * kCellWidth, 18 * kCellHeight}},
        {"the cursor moves", [](Console& c) { c.set_cursor({9, 6}); }, BlinkPhase::kVisible, cell_area(9, 4, 1, 3)},
        {"the cursor hides", [](Console& c) { c.set_cursor_visible(false); }, BlinkPhase::kVisible,
         cell_area(9, 6)},
        {"a new border", [](Console& c) { c.set_border_colour(12); }, BlinkPhase::kVisible,
         PictureArea{0, 0, kImageWidth, kImageHeight}},
        {"a cleared screen", [](Console& c) {
           // Clearing in yellow on red redraws all 80 by 25 cells but not the border, whose colour
           // is unchanged.
           c.set_color(14, 4);
           c.clear_screen();
         },
         BlinkPhase::kHidden, PictureArea{cell_x(1), cell_y(1), 80 * kCellWidth, 25 * kCellHeight}},
    };
    // All steps share one ShownScreen and one pixel buffer, so each step's area depends on what
    // the step before left drawn.
    for (const Step& step : steps) {
      step.change(screen);
      const std::optional<PictureArea> area = show_and_check(shown, pixels, screen, step.phase, step.what);
      EXPECT_EQ(area, step.area) << step.what << ", scale " << scale;
    }
    // After forget, the next show must redraw the whole picture, border included, even though
    // nothing changed.
    shown.forget();
    EXPECT_EQ(shown.show(screen, BlinkPhase::kHidden, pixels.target()), (PictureArea{0, 0, kImageWidth, kImageHeight}))
        << "after forget";
  }
}

TEST(ShownScreen, AnySequenceEndsInThePictureDrawnAfresh) {
  // Fixed seed, so a failing sequence repeats exactly.
  std::mt19937 random(29);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int scale = 1; scale <= 2; ++scale) {
    Pixels pixels(scale);
    ShownScreen shown;
    Console screen;
    for (int step = 0; step < 60; ++step) {
      for (int i = pick(40); i > 0; --i) {
        // Random cells anywhere on the screen, with any glyph and any attribute, blink bit
        // included.
        screen.at(1 + pick(console::kRows), 1 + pick(console::kColumns)) =
            console::Cell{static_cast<std::uint8_t>(pick(256)), static_cast<std::uint8_t>(pick(256))};
      }
      if (pick(8) == 0) screen.set_border_colour(pick(16));
      if (pick(4) == 0) screen.set_cursor({1 + pick(console::kRows), 1 + pick(console::kColumns)});
      if (pick(6) == 0) screen.set_cursor_visible(!screen.cursor_visible());
      const BlinkPhase phase = pick(2) == 0 ? BlinkPhase::kVisible : BlinkPhase::kHidden;
      show_and_check(shown, pixels, screen, phase, "step " + std::to_string(step));
      // Stops at the first failing step, since every later step would start from wrong pixels.
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace raster
