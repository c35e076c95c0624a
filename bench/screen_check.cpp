#include "bench/screen_check.h"

#include <vterm.h>

#include <array>
#include <charconv>
#include <stdexcept>
#include <string>

#include "bench/frames.h"
#include "console/cp437.h"

namespace bench {
namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The palette's values as the renderer sends them in 24-bit mode
// ("38;2;R;G;B").
Rgb true_colour_of(int colour) {
  const std::string_view sgr = terminal::foreground_sgr(terminal::ColourMode::kTrueColour, colour);
  std::array<int, 5> parts{};
  const char* at = sgr.data();
  const char* end = sgr.data() + sgr.size();
  for (int& part : parts) {
    const auto result = std::from_chars(at, end, part);
    at = result.ptr + 1;
  }
  return Rgb{parts[2], parts[3], parts[4]};
}

}  // namespace

ScreenCheck::ScreenCheck(terminal::ColourMode colours) : colours_(colours), vterm_(vterm_new(console::kRows, console::kColumns)) {
  if (vterm_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vterm_, 1);
  vterm_screen_reset(vterm_obtain_screen(vterm_), 1);
}

ScreenCheck::~ScreenCheck() { vterm_free(vterm_); }

void ScreenCheck::feed(std::string_view bytes) { vterm_input_write(vterm_, bytes.data(), bytes.size()); }

int ScreenCheck::differing_cells(const console::Console& frame) const {
  VTermScreen* screen = vterm_obtain_screen(vterm_);
  auto colour_is = [&](const VTermColor& shown, int colour) {
    if (colours_ == terminal::ColourMode::kTrueColour) {
      return VTERM_COLOR_IS_RGB(&shown) && Rgb{shown.rgb.red, shown.rgb.green, shown.rgb.blue} == true_colour_of(colour);
    }
    return VTERM_COLOR_IS_INDEXED(&shown) && shown.indexed.idx == terminal::nearest_256(colour);
  };
  int differing = 0;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const ShownCell want = shown_cell(frame.at(row, column));
      VTermScreenCell got{};
      vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &got);
      const char32_t glyph = got.chars[0] == 0 ? U' ' : static_cast<char32_t>(got.chars[0]);
      // A glyph in its own background colour shows as a blank, too.
      const bool got_blank = glyph == U' ' || vterm_color_is_equal(&got.fg, &got.bg) != 0;
      bool same = colour_is(got.bg, want.bg);
      if (want.blank()) {
        same = same && got_blank;
      } else {
        same = same && glyph == console::kCp437ToUnicode[want.glyph] && colour_is(got.fg, want.fg) &&
               (got.attrs.blink != 0) == want.blink;
      }
      if (!same) ++differing;
    }
  }
  return differing;
}

}  // namespace bench
