// The 80 x 25 colour character screen: cells, attributes, cursor, colours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
// Rows 1-24 scroll; row 25 stays put.
inline constexpr int kScrollRegionRows = 24;

// Attribute byte: bits 0-3 foreground, 4-6 background (0-7), 7 blink.
inline constexpr std::uint8_t kBlinkBit = 0x80;
inline constexpr std::uint8_t kDefaultAttribute = 0x07;

inline constexpr int foreground_of(std::uint8_t attribute) { return attribute & 0x0F; }
inline constexpr int background_of(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
inline constexpr bool blinks(std::uint8_t attribute) { return (attribute & kBlinkBit) != 0; }

// The codes that show nothing whatever their colours: 0, the space and 255.
inline constexpr bool is_blank_glyph(std::uint8_t glyph) { return glyph == 0 || glyph == ' ' || glyph == 255; }

struct Cell {
  std::uint8_t glyph = ' ';  // code page 437 code; every code is a glyph
  std::uint8_t attribute = kDefaultAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Position {  // 1-based: row 1-25, column 1-80
  int row = 1;
  int column = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

using Cells = std::array<Cell, kRows * kColumns>;

// A numeric argument of a console operation that the caller may leave out.
using Arg = std::optional<std::int16_t>;

class Console {
 public:
  // A blank screen in attribute 0x07 with the cursor at 1, 1.
  Console();

  // Changes the foreground, background and border that are given, in that
  // order; each is checked and applied before the next one is looked at.
  void set_color(Arg fg, Arg bg = {}, Arg border = {});
  // Fills all 2000 cells with blanks in the current attribute; cursor to 1, 1.
  void clear_screen();
  // Moves the cursor (only when both given parts are valid) and sets its
  // visibility. A given column clears a pending scroll.
  void locate(Arg row, Arg column, std::int16_t cursor_flag);

  const Cell& at(int row, int column) const { return cells_[index(row, column)]; }
  Cell& at(int row, int column) { return cells_[index(row, column)]; }
  const Cells& cells() const { return cells_; }

  std::uint8_t current_attribute() const { return current_attribute_; }
  void set_current_attribute(std::uint8_t a) { current_attribute_ = a; }
  int border_colour() const { return border_colour_; }
  void set_border_colour(int colour) { border_colour_ = colour; }
  Position cursor() const { return cursor_; }
  void set_cursor(Position p) { cursor_ = p; }
  bool scroll_pending() const { return scroll_pending_; }
  void set_scroll_pending(bool pending) { scroll_pending_ = pending; }
  bool cursor_visible() const { return cursor_visible_; }
  void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
  // Whether a cursor shows: visible, and standing on the screen.
  bool cursor_shown() const {
    return cursor_visible_ && cursor_.row >= 1 && cursor_.row <= kRows && cursor_.column >= 1 && cursor_.column <= kColumns;
  }

  // Rows 2-24 move up one row, row 24 becomes blank in the current
  // attribute, the cursor goes to 24, 1 and no scroll is pending any more.
  void scroll();

  friend bool operator==(const Console&, const Console&) = default;

 private:
  static constexpr int index(int row, int column) { return (row - 1) * kColumns + (column - 1); }

  Cells cells_{};
  std::uint8_t current_attribute_ = kDefaultAttribute;
  int border_colour_ = 0;  // 0-15
  Position cursor_{};
  bool scroll_pending_ = false;
  bool cursor_visible_ = false;
};

// The console's screen as the display takes it over at start: the previous
// contents kept, attribute 0x07, black border, cursor hidden; a cursor on
// row 25 is first moved to a fresh row 24 by one new_line.
void take_over(Console& console, Position display_cursor);

}  // namespace console
