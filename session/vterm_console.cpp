#include "session/vterm_console.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "raster/colour_string.h"
#include "raster/palette.h"

namespace session {

namespace {

constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;

}  // namespace

VtermConsole::VtermConsole(const console::Console& start)
    : console_(start), interpreter_(InterpreterOptions{}, *this) {}

void VtermConsole::restart(const console::Console& start) {
  interpreter_.restart();
  changed_ = {};
  row_changed_ = {};
  console_ = start;
}

void VtermConsole::feed(std::span<const char> bytes) {
  interpreter_.feed(bytes);
  // A changed cell is read back once, at the end.
  for (std::size_t row = 0; row < changed_.size(); ++row) {
    if (!row_changed_[row]) continue;
    row_changed_[row] = false;
    auto& changed = changed_[row];
    for (std::size_t column = 0; column < changed.size(); ++column) {
      if (changed[column]) update_cell(static_cast<int>(row) + 1, static_cast<int>(column) + 1);
    }
    changed.fill(false);
  }
}

void VtermConsole::cells_changed(int row, int first, int end) {
  first = std::max(first, 1);
  end = std::min(end, console::kColumns + 1);
  if (row < 1 || row > console::kRows || first >= end) return;
  auto& changed = changed_[static_cast<std::size_t>(row - 1)];
  std::fill(changed.begin() + (first - 1), changed.begin() + (end - 1), true);
  row_changed_[static_cast<std::size_t>(row - 1)] = true;
}

// A scroll moves the cells as they are, those the module never drew with
// them, and what is still to be read back goes along.
bool VtermConsole::cells_moved(CellArea to, CellArea from) {
  const auto inside = [](const CellArea& a) {
    return a.start_row >= 1 && a.end_row <= console::kRows + 1 && a.start_row <= a.end_row && a.start_column >= 1 &&
           a.end_column <= console::kColumns + 1 && a.start_column <= a.end_column;
  };
  const int rows = from.end_row - from.start_row;
  const int columns = from.end_column - from.start_column;
  if (!inside(to) || !inside(from) || to.end_row - to.start_row != rows || to.end_column - to.start_column != columns) {
    return false;
  }
  // Row by row in the order that never reads a row already written; each
  // row's run copied as a whole (it may overlap itself).
  const bool upwards = to.start_row <= from.start_row;
  const auto width = static_cast<std::size_t>(columns);
  for (int i = 0; i < rows; ++i) {
    const int r = upwards ? i : rows - 1 - i;
    const int source = from.start_row + r, target = to.start_row + r;
    console::Cell* const target_cells = &console_.at(target, to.start_column);
    std::memmove(target_cells, &console_.at(source, from.start_column), width * sizeof(console::Cell));
    bool* const target_changed = &changed_[static_cast<std::size_t>(target - 1)][static_cast<std::size_t>(to.start_column - 1)];
    std::memmove(target_changed, &changed_[static_cast<std::size_t>(source - 1)][static_cast<std::size_t>(from.start_column - 1)],
                 width * sizeof(bool));
    if (row_changed_[static_cast<std::size_t>(source - 1)]) row_changed_[static_cast<std::size_t>(target - 1)] = true;
  }
  return true;
}

void VtermConsole::cursor_moved(console::Position at, bool visible) {
  console_.set_cursor(at);
  console_.set_cursor_visible(visible);
}

void VtermConsole::cursor_shown(bool visible) { console_.set_cursor_visible(visible); }

// The module shows its border colour as the terminal's default background
// (OSC 11) and gives the terminal's own back with OSC 111, as the display's
// border goes back to black.
void VtermConsole::osc(std::string_view text) {
  if (text.starts_with("11;") && text != "11;?") {
    if (const std::optional<raster::Rgb> colour = raster::parse_colour_string(text.substr(3))) {
      console_.set_border_colour(raster::nearest_palette_colour(*colour));
    }
  } else if (text == "111" || text.starts_with("111;")) {
    console_.set_border_colour(0);
  }
}

void VtermConsole::update_cell(int row, int column) {
  const InterpretedCell cell = interpreter_.cell(row, column);
  std::uint8_t glyph = ' ';
  if (cell.chars[0] != 0 && cell.chars[0] != static_cast<char32_t>(-1)) {
    const char32_t c = cell.chars[0];
    const int code = c < 0x80 ? static_cast<int>(c) : console::cp437_from_unicode(c);
    glyph = code < 0 ? static_cast<std::uint8_t>('?') : static_cast<std::uint8_t>(code);
  }
  const auto colour_of = [](const InterpretedColour& colour, int fallback) {
    if (colour.kind == InterpretedColour::Kind::kDefault) return fallback;
    if (colour.kind == InterpretedColour::Kind::kIndexed && colour.index < 16) {
      return raster::terminal_colour_index(colour.index);
    }
    return raster::nearest_palette_colour(raster::Rgb{colour.red, colour.green, colour.blue});
  };
  int fg = colour_of(cell.fg, kDefaultForeground);
  int bg = colour_of(cell.bg, kDefaultBackground);
  if (cell.reverse) std::swap(fg, bg);
  // The background has eight colours; blink has its own bit.
  std::uint8_t attribute = static_cast<std::uint8_t>(((bg & 7) << 4) | fg);
  if (cell.blink) attribute |= console::kBlinkBit;
  console_.at(row, column) = console::Cell{glyph, attribute};
}

std::string terminal_bytes_of_key(std::uint8_t key) {
  switch (key) {
    case 0: return "\x1bOP";  // F1: a key without a character
    case 27: return "\x1b[27u";
    case 127: return "\x1b[8962u";  // ⌂, as a key with its character
    default: break;
  }
  if (key < 0x80) return std::string(1, static_cast<char>(key));
  return console::utf8_of_glyph(key);
}

}  // namespace session
