/*
 * Turns the console's cells into terminal escape output, writing only what differs from what the
 * terminal is believed to show. Each cell becomes a 16-bit key: the glyph in the high byte and the
 * attribute shown for the blink mode and phase in the low byte. frame_with builds back_ from these
 * keys and compares it with front_ row by row. draw_row writes the changed cells, choosing each
 * cursor move by its byte cost and using erase sequences for runs of blanks. When a frame changes
 * colour many times, it is drawn a second time colour by colour from saved state, and the shorter
 * output is kept. The pen, cursor, front_ and border state carry over between frames, and
 * invalidate drops them when the size, features or modes change.
 */
#include "terminal/renderer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include "console/blink.h"
#include "console/cp437.h"
#include "raster/palette.h"

namespace terminal {
namespace {

using console::kColumns;
using console::kRows;

// Built once: the UTF-8 bytes of each of the 256 glyphs, at most four, and which glyphs may render
// wide.
struct GlyphTables {
  struct Bytes {
    std::array<char, 4> data{};
    int size = 0;
  };
  std::array<Bytes, 256> utf8{};
  // Glyphs that emoji-capable fonts may draw two cells wide; the cursor
  // position after them is not trusted.
  std::array<bool, 256> wide_risk{};

  GlyphTables() {
    for (int g = 0; g < 256; ++g) {
      const auto u = static_cast<std::size_t>(g);
      const std::string bytes = console::utf8_of_glyph(static_cast<std::uint8_t>(g));
      utf8[u].size = static_cast<int>(bytes.size());
      std::memcpy(utf8[u].data.data(), bytes.data(), bytes.size());
    }
    // ☺ ☻ ♥ ♦ ♣ ♠, ♂ ♀ ♪ ♫ ☼, ► ◄ ↕ ‼, ↔
    for (int g : {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 17, 18, 19, 29}) wide_risk[static_cast<std::size_t>(g)] = true;
  }
};

const GlyphTables& glyph_tables() {
  static const GlyphTables tables;
  return tables;
}

using console::is_blank_glyph;

// The key of a space with attribute 0; blanks OR their background bits into it.
constexpr std::uint16_t kSpaceKey = std::uint16_t{' '} << 8;

// Key layout, low byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink. For example, 0x411E
// is glyph 0x41, foreground 14, background 1, no blink.
constexpr bool is_blank_key(std::uint16_t key) { return (key >> 8) == ' '; }
constexpr int key_fg(std::uint16_t key) { return key & 0x0F; }
constexpr int key_bg(std::uint16_t key) { return (key >> 4) & 0x07; }
constexpr bool key_blink(std::uint16_t key) { return (key & 0x80) != 0; }
constexpr std::uint8_t key_glyph(std::uint16_t key) { return static_cast<std::uint8_t>(key >> 8); }

// Decimal digits of n, at most 5; terminal sizes and counts stay well under that.
constexpr int digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5; }

// CSI n X with n = 1 left out.
constexpr int csi_cost(int n) { return n == 1 ? 3 : 3 + digits(n); }

// Synchronized output mode: the terminal holds the update until the end mark, so a frame appears
// at once.
constexpr std::string_view kSyncBegin = "\x1b[?2026h";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";

}  // namespace

Renderer::Renderer(ColourMode colours, BlinkMode blink) : colours_(colours), blink_(blink) {
  for (int a = 0; a < 256; ++a) {
    const auto attribute = static_cast<std::uint8_t>(a);
    // Clears the blink bit: 0x9E becomes 0x1E.
    const auto steady = static_cast<std::uint8_t>(a & 0x7F);
    const int bg = console::background_of(attribute);
    shown_steady_[static_cast<std::size_t>(a)] = steady;
    // kTerminal leaves blinking to the terminal, kOff drops it, and kSelf draws the hidden phase
    // itself. A hidden glyph gets foreground equal to background, bg 1 giving 0x11, so key_of
    // treats it as a blank.
    switch (blink_) {
      case BlinkMode::kTerminal:
        shown_visible_[static_cast<std::size_t>(a)] = attribute;
        shown_hidden_[static_cast<std::size_t>(a)] = attribute;
        break;
      case BlinkMode::kOff:
        shown_visible_[static_cast<std::size_t>(a)] = steady;
        shown_hidden_[static_cast<std::size_t>(a)] = steady;
        break;
      case BlinkMode::kSelf:
        shown_visible_[static_cast<std::size_t>(a)] = steady;
        // Hidden, a glyph is drawn in its background colour.
        shown_hidden_[static_cast<std::size_t>(a)] = console::glyph_shown(attribute, console::BlinkPhase::kHidden)
                                                          ? steady
                                                          : static_cast<std::uint8_t>(bg << 4 | bg);
        break;
    }
  }
  foreground_sgr(colours_, 0);  // the colour tables made now, not in a frame
  (void)glyph_tables();
  // Room for a full redraw without regrowing.
  out_.reserve(1 << 16);
  // set_osc11 before invalidate, which resets osc11_sent_, so the first frame sends the border
  // colour.
  set_osc11(true);
  invalidate();
}

// An unchanged size keeps all state; negative sizes clamp to 0, which frame_with treats as
// unknown.
void Renderer::set_terminal_size(int rows, int columns) {
  if (rows == rows_ && columns == columns_) return;
  rows_ = std::max(rows, 0);
  columns_ = std::max(columns, 0);
  invalidate();
}

void Renderer::set_osc11(bool wanted) {
  // Without colour the window background is not the program's either.
  osc11_ = wanted && colours_ != ColourMode::kMonochrome;
  // Forgetting what was sent means a later re-enable sends the colour again.
  if (!wanted) osc11_sent_ = -1;
}

// already_changed records that the window background must be restored on leaving, even if this
// renderer has sent nothing yet.
void Renderer::set_original_background(std::string_view colour, bool already_changed) {
  original_background_ = colour;
  if (already_changed) osc11_changed_ = true;
}

// Gives the restore sequence only once. OSC 111 resets to the terminal's default when no original
// colour was recorded; otherwise OSC 11 sets the recorded colour back.
std::string Renderer::background_restore() {
  if (!osc11_changed_) return "";
  osc11_changed_ = false;
  if (original_background_.empty()) return "\x1b]111\x1b\\";
  return "\x1b]11;" + original_background_ + "\x1b\\";
}

// erase_ says whether erase sequences fill with the current background; it decides whether EL, ED
// and ECH stand in for spaces.
void Renderer::set_background_colour_erase(bool erase_fills_background) {
  if (erase_ == erase_fills_background) return;
  erase_ = erase_fills_background;
  invalidate();
}

void Renderer::set_features(const TerminalFeatures& features) {
  features_ = features;
  invalidate();
}

bool Renderer::erases_to(Key key) const {
  // Without colour only the terminal's own background is erased to: how a
  // terminal erases under reverse video differs from one to the next.
  return is_blank_key(key) && (colours_ != ColourMode::kMonochrome || key_bg(key) == 0);
}

// Afterwards plan_move can only use CUP because cursor_row_ is 0, the next set_pen starts from a
// reset, and the border and OSC 11 colour are sent again.
void Renderer::invalidate() {
  front_.fill(kUnknown);
  pen_ = Pen{};
  cursor_row_ = 0;
  cursor_column_ = 0;
  border_painted_ = -1;
  osc11_sent_ = -1;
  cursor_hidden_ = false;
}

// In colour a blank keeps only its background bits and sets its foreground to the same value. For
// example, attribute 0x9E on a space becomes 0x2011, so blanks differing only in foreground or
// blink compare equal.
Renderer::Key Renderer::key_of(console::Cell cell, const std::array<std::uint8_t, 256>& attributes) const {
  const std::uint8_t shown = attributes[cell.attribute];
  const int bg = console::background_of(shown);
  const bool blank = is_blank_glyph(cell.glyph) || console::foreground_of(shown) == bg;
  if (colours_ == ColourMode::kMonochrome) {
    // Two backgrounds (0 the terminal's own, 7 reverse video) and two
    // foregrounds (7 plain, 15 bold) stand for the looks.
    if (blank) {
      const int mono_bg = monochrome_blank(bg).reverse ? 7 : 0;
      return static_cast<Key>(kSpaceKey | mono_bg << 4 | mono_bg);
    }
    const MonochromeLook look = monochrome_look(console::foreground_of(shown), bg);
    // Monochrome text keeps its blink bit, gets background 7 when reversed, and foreground 15 when
    // bold and 7 otherwise.
    return static_cast<Key>(cell.glyph << 8 | (shown & 0x80) | (look.reverse ? 0x70 : 0) | (look.bold ? 15 : 7));
  }
  if (blank) {
    // A blank has nothing to blink: a terminal-blinking blank is a plain one.
    return static_cast<Key>(kSpaceKey | (shown & 0x70) | bg);
  }
  return static_cast<Key>(cell.glyph << 8 | shown);
}

const std::string& Renderer::frame(const console::Console& console, console::BlinkPhase phase) {
  return frame_with(console, phase == console::BlinkPhase::kVisible ? shown_visible_ : shown_hidden_);
}

const std::string& Renderer::steady_frame(const console::Console& console) {
  return frame_with(console, shown_steady_);
}

// Returns a reference to out_, which stays valid until the next call that clears it.
const std::string& Renderer::frame_with(const console::Console& console,
                                        const std::array<std::uint8_t, 256>& attributes) {
  out_.clear();
  if (features_.synchronized) out_.append(kSyncBegin);
  const std::size_t start = out_.size();
  // The cursor is hidden once per invalidate, not on every frame.
  if (!cursor_hidden_) {
    if (features_.cursor_visibility) out_.append("\x1b[?25l");
    cursor_hidden_ = true;
  }

  // Without colour the area around the screen keeps the terminal's own
  // background.
  const int border = colours_ == ColourMode::kMonochrome ? 0 : console.border_colour() & 15;
  // Writes OSC 11 as rgb:rr/gg/bb. The last '/' is overwritten by ESC and followed by '\' to form
  // the string terminator.
  if (osc11_ && osc11_sent_ != border) {
    static constexpr char kHex[] = "0123456789abcdef";
    const raster::Rgb rgb = raster::palette_colour(border);
    out_.append("\x1b]11;rgb:");
    for (int part : {rgb.r, rgb.g, rgb.b}) {
      out_.push_back(kHex[part >> 4]);
      out_.push_back(kHex[part & 15]);
      out_.push_back('/');
    }
    out_.back() = '\x1b';
    out_.push_back('\\');
    osc11_sent_ = border;
    osc11_changed_ = true;
  }
  // Only with a known size and a border colour different from the one last painted.
  if (rows_ > 0 && columns_ > 0 && border_painted_ != border) paint_border(border);

  // An unknown size, 0, is taken as exactly 80 x 25.
  const int visible_rows = rows_ > 0 ? std::min(rows_, kRows) : kRows;
  visible_columns_ = columns_ > 0 ? std::min(columns_, kColumns) : kColumns;
  const console::Cells& cells = console.cells();
  for (std::size_t i = 0; i < back_.size(); ++i) back_[i] = key_of(cells[i], attributes);
  // The last row that differs; rows below it are skipped, and 0 means no cell changed.
  last_changed_row_ = visible_rows;
  while (last_changed_row_ > 0 && !row_changed(last_changed_row_)) --last_changed_row_;

  // What the cells are drawn from, should they be drawn a second way.
  const std::size_t start_of_cells = out_.size();
  // front_, pen and cursor are saved so the colour-by-colour pass can start from the same terminal
  // state.
  front_before_ = front_;
  const Pen pen_before = pen_;
  const int cursor_row_before = cursor_row_;
  const int cursor_column_before = cursor_column_;
  colour_changes_ = 0;

  // Where the screen ends in blanks of one colour that ED (erase below) can
  // make: only where what ED also clears outside the 80 x 25 cells shows
  // that colour already.
  screen_erase_from_ = kNoScreenErase;
  const Key last_key = back_.back();
  const int last_bg = key_bg(last_key);
  if (erase_ && erases_to(last_key) && rows_ >= kRows && columns_ >= kColumns &&
      (columns_ == kColumns || border_painted_ == last_bg) && (rows_ == kRows || border_painted_ == last_bg)) {
    // Walks back over the trailing run equal to the last cell. If only the last three rows are one
    // blank colour, from ends at 22 * 80 = 1760.
    int from = kRows * kColumns - 1;
    while (from > 0 && back_[static_cast<std::size_t>(from - 1)] == last_key) --from;
    screen_erase_from_ = from;
  }

  // kAnyPen writes every changed cell in row order.
  draw_rows(kAnyPen);
  // A screen whose rows change colour many times (a backdrop, a box and a
  // shadow side by side) is cheaper drawn one colour at a time, with moves
  // between the runs instead of a colour change at each: both are drawn
  // and the shorter kept.
  if (colour_changes_ > kColourChangesWorthRegrouping) {
    const std::size_t row_major_end = out_.size();
    const DrawnState row_major{front_, pen_, cursor_row_, cursor_column_};
    front_ = front_before_;
    pen_ = pen_before;
    cursor_row_ = cursor_row_before;
    cursor_column_ = cursor_column_before;
    draw_by_colour();
    const std::size_t by_colour = out_.size() - row_major_end;
    // On a tie the row-order output is kept.
    if (by_colour < row_major_end - start_of_cells) {
      out_.erase(start_of_cells, row_major_end - start_of_cells);
    } else {
      out_.resize(row_major_end);
      front_ = row_major.front;
      pen_ = row_major.pen;
      cursor_row_ = row_major.cursor_row;
      cursor_column_ = row_major.cursor_column;
    }
  }

  // Nothing after the sync mark, not even border or OSC output: the caller gets an empty string
  // and sends nothing.
  if (out_.size() == start) {
    out_.clear();
    return out_;
  }
  if (features_.synchronized) out_.append(kSyncEnd);
  return out_;
}

void Renderer::paint_border(int colour) {
  // Recorded even with no border area, so it is not tried again each frame.
  border_painted_ = colour;
  if (columns_ <= kColumns && rows_ <= kRows) return;  // no border area
  // fg -1: only the background matters for erasing or spaces.
  set_pen(-1, colour, false);
  if (columns_ > kColumns) {
    const int last = std::min(rows_, kRows);
    for (int row = 1; row <= last; ++row) {
      move_to(row, kColumns + 1, nullptr);
      if (erase_) {
        out_.append("\x1b[K");
      } else {
        out_.append(static_cast<std::size_t>(columns_ - kColumns), ' ');
        // After writing up to the last column the cursor is taken to rest there.
        cursor_column_ = columns_;
      }
    }
  }
  if (rows_ > kRows) {
    if (erase_) {
      move_to(kRows + 1, 1, nullptr);
      out_.append("\x1b[J");
    } else {
      for (int row = kRows + 1; row <= rows_; ++row) {
        move_to(row, 1, nullptr);
        out_.append(static_cast<std::size_t>(columns_), ' ');
        cursor_column_ = columns_;
      }
    }
  }
}

// Pens run from 0 to 0x170: an attribute byte for text, or 0x100 | bg << 4 for blanks with no text
// before them in that background. For example, in "AB  C" on background 1, the two spaces take the
// pen of B.
void Renderer::choose_pens() {
  // A blank goes with the text left of it in its background, so that the
  // gaps between words are written with the words.
  for (int row = 1; row <= kRows; ++row) {
    int left_pen = -1;  // the pen of the last text in this stretch of one background
    int left_bg = -1;
    for (int column = 1; column <= kColumns; ++column) {
      const auto i = static_cast<std::size_t>((row - 1) * kColumns + column - 1);
      const Key key = back_[i];
      const int bg = key_bg(key);
      if (bg != left_bg) left_pen = -1;
      left_bg = bg;
      if (!is_blank_key(key)) left_pen = key & 0xFF;
      pens_[i] = static_cast<std::int16_t>(left_pen >= 0 ? left_pen : 0x100 | bg << 4);
    }
  }
}

bool Renderer::row_changed(int row) const {
  const std::size_t base = static_cast<std::size_t>((row - 1) * kColumns);
  // The whole 80-cell row is compared, including columns beyond the terminal's width.
  return std::memcmp(&back_[base], &front_[base], kColumns * sizeof(Key)) != 0;
}

void Renderer::draw_rows(int pen) {
  for (int row = 1; row <= last_changed_row_; ++row) {
    if (!row_changed(row)) continue;
    // false means ED has cleared the rest of the screen, so later rows are already in front_.
    if (!draw_row(row, &back_[static_cast<std::size_t>((row - 1) * kColumns)], pen)) break;
  }
}

// Each pen is drawn over all changed rows in the order first met. Cells already drawn then match
// front_ and are skipped by later passes.
void Renderer::draw_by_colour() {
  choose_pens();
  // The colours in the order they first come, each drawn over all rows.
  std::array<bool, 0x180> seen{};
  for (int row = 1; row <= last_changed_row_; ++row) {
    const std::size_t base = static_cast<std::size_t>((row - 1) * kColumns);
    for (int column = 1; column <= visible_columns_; ++column) {
      const std::size_t i = base + static_cast<std::size_t>(column - 1);
      if (back_[i] == front_[i]) continue;
      const int pen = pens_[i];
      if (seen[static_cast<std::size_t>(pen)]) continue;
      seen[static_cast<std::size_t>(pen)] = true;
      draw_rows(pen);
    }
  }
}

bool Renderer::draw_row(int row, const Key* keys, int pen) {
  Key* front = &front_[static_cast<std::size_t>((row - 1) * kColumns)];
  const int last = visible_columns_;
  for (int column = 1; column <= last; ++column) {
    const Key key = keys[column - 1];
    if (front[column - 1] == key) continue;
    // In the colour pass a cell of another pen waits for its own pass.
    if (pen != kAnyPen && pens_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)] != pen) continue;
    move_to(row, column, keys);

    // Erasing never carries the blink: the Linux console would erase with it.
    const int index = (row - 1) * kColumns + column - 1;
    // ED only when changed rows follow this one; on the last changed row, EL or single cells are
    // enough. front_ is set to the end, including rows below the visible ones.
    if (index >= screen_erase_from_ && row < last_changed_row_) {
      // The rest of the screen in one go, later rows included.
      set_pen(-1, key_bg(key), false);
      out_.append("\x1b[J");
      std::fill(front_.begin() + index, front_.end(), key);
      return false;
    }
    if (erase_ && erases_to(key) && !key_blink(key)) {
      // The run of like blanks from here, and the last cell in it that changes.
      int run_end = column;
      while (run_end < last && keys[run_end] == key) ++run_end;
      // For example, at column 10 with the run reaching 20 and cells 18-20 already right,
      // changed_end is 17 and 8 spaces would be written.
      int changed_end = run_end;
      while (changed_end > column && front[changed_end - 1] == key) --changed_end;
      const int written = changed_end - column + 1;  // spaces, one byte each
      bool more_changes = false;
      for (int c = changed_end + 1; c <= last && !more_changes; ++c) more_changes = front[c - 1] != keys[c - 1];
      // EL also clears the terminal's columns right of ours: only where they
      // are known to end there or to show this very background.
      const bool line_erase =
          run_end == last && (columns_ == last || (columns_ > kColumns && border_painted_ == key_bg(key)));
      // ECH leaves the cursor in place, so 4 bytes are added for the move that later changes would
      // then need. With 8 spaces the cost is 4 + 4, no cheaper; with 10 it is 5 + 4 = 9 and ECH
      // wins.
      const int erase_chars_cost = csi_cost(written) + (more_changes ? 4 : 0);
      // EL is used only when the run reaches the last visible column and is longer than 3 cells;
      // break ends the row, which is then done.
      if (line_erase && written > 3) {
        set_pen(-1, key_bg(key), false);
        out_.append("\x1b[K");
        std::fill(front + column - 1, front + last, key);
        break;
      }
      if (features_.erase_chars && erase_chars_cost < written) {
        set_pen(-1, key_bg(key), false);
        append_csi_number(written, 'X');
        std::fill(front + column - 1, front + changed_end, key);
        // The loop's increment moves on past the cleared cells. cursor_column_ is left alone
        // because ECH does not move the cursor.
        column = changed_end;
        continue;
      }
    }

    set_pen_for(key);
    put_glyph(key, column);
    front[column - 1] = key;
  }
  return true;
}

// With a known width the cursor stays at the last column, where the wrap is pending. With an
// unknown width, 0 marks the column as unknown.
int Renderer::terminal_column_after(int column) const {
  if (columns_ > 0) return column < columns_ ? column + 1 : column;
  return column < kColumns ? column + 1 : 0;  // may have stopped or moved on
}

void Renderer::put_glyph(Key key, int column) {
  const auto& tables = glyph_tables();
  const std::uint8_t glyph = key_glyph(key);
  const auto& bytes = tables.utf8[glyph];
  out_.append(bytes.data.data(), static_cast<std::size_t>(bytes.size));
  // Column 0 leaves plan_along_row only CR-based or absolute moves, which do not depend on where
  // the cursor is.
  cursor_column_ = tables.wide_risk[glyph] ? 0 : terminal_column_after(column);
}

bool Renderer::pen_draws(Key key) const {
  if (!pen_.known || pen_.bg != key_bg(key)) return false;
  // A blank needs only the right background; a glyph also needs the same foreground and blink.
  return is_blank_key(key) || (pen_.fg == key_fg(key) && pen_.blink == key_blink(key));
}

int Renderer::fill_cost(const Key* row_keys, int from, int to) const {
  // Rewriting the cells from..to-1 as they are, with the pen as it is.
  if (row_keys == nullptr) return kNoWay;
  const auto& tables = glyph_tables();
  int cost = 0;
  for (int c = from; c < to; ++c) {
    const Key key = row_keys[c - 1];
    if (!pen_draws(key) || tables.wide_risk[key_glyph(key)]) return kNoWay;
    cost += tables.utf8[key_glyph(key)].size;
    // Past 6 bytes a CSI move is at least as short.
    if (cost > 6) return kNoWay;  // never cheaper than a cursor move then
  }
  return cost;
}

// Strictly lower only: on a tie the earlier option stays.
void Renderer::HorizontalPlan::consider(int c, Horizontal h) {
  if (c < cost) {
    cost = c;
    how = h;
  }
}

Renderer::HorizontalPlan Renderer::plan_along_row(int from, int column, const Key* row_keys) const {
  HorizontalPlan plan;
  // CHA is "ESC [ n G"; n is left out for column 1, which costs 3.
  if (features_.absolute_column) plan.consider(column == 1 ? 3 : 3 + digits(column), Horizontal::kAbsolute);
  if (from == column) {
    plan.consider(0, Horizontal::kStay);
    return plan;
  }
  if (column == 1) {
    plan.consider(1, Horizontal::kReturn);
  } else {
    plan.consider(1 + csi_cost(column - 1), Horizontal::kReturnForward);
    const int fill = fill_cost(row_keys, 1, column);
    if (fill < kNoWay) plan.consider(1 + fill, Horizontal::kReturnFill);
  }
  if (from > 0 && column > from) {
    plan.consider(csi_cost(column - from), Horizontal::kForward);
    const int fill = fill_cost(row_keys, from, column);
    if (fill < kNoWay) plan.consider(fill, Horizontal::kFill);
  }
  if (from > 0 && column < from) {
    plan.consider(csi_cost(from - column), Horizontal::kBack);
    // One BS byte per column, considered for up to 2 columns only.
    if (from - column <= 2) plan.consider(from - column, Horizontal::kBackspace);
  }
  return plan;
}

Renderer::MovePlan Renderer::plan_move(int row, int column, const Key* row_keys) const {
  MovePlan best;
  // CUP cost: "ESC [ H" for 1,1; otherwise row, and ";column" unless the column is 1. For example,
  // 12,40 costs 3 + 2 + 1 + 2 = 8.
  best.cost = row == 1 && column == 1 ? 3 : 3 + digits(row) + (column == 1 ? 0 : 1 + digits(column));
  if (cursor_row_ == 0) return best;  // from nowhere known only CUP will do
  // Skips vertical moves that already cost as much as the best, before planning along the row.
  auto consider = [&](Vertical vertical, int cost, int from) {
    if (cost >= best.cost) return;
    const HorizontalPlan along_row = plan_along_row(from, column, row_keys);
    if (cost + along_row.cost < best.cost) best = MovePlan{vertical, along_row, cost + along_row.cost};
  };
  if (row == cursor_row_) {
    consider(Vertical::kNone, 0, cursor_column_);
  } else {
    // CR LF lands in column 1 of the next row for 2 bytes, so the row plan starts from column 1.
    if (row == cursor_row_ + 1) consider(Vertical::kNewLine, 2, 1);
    if (row > cursor_row_) consider(Vertical::kDown, csi_cost(row - cursor_row_), cursor_column_);
    if (row < cursor_row_) consider(Vertical::kUp, csi_cost(cursor_row_ - row), cursor_column_);
    if (features_.absolute_row) consider(Vertical::kAbsoluteRow, row == 1 ? 3 : 3 + digits(row), cursor_column_);
  }
  return best;
}

void Renderer::write_cursor_position(int row, int column) {
  out_.append("\x1b[");
  // Both numbers are left out for the home position, and the column is left out when it is 1,
  // matching plan_move's costs.
  if (row != 1 || column != 1) append_number(row);
  if (column != 1) {
    out_.push_back(';');
    append_number(column);
  }
  out_.push_back('H');
  cursor_row_ = row;
  cursor_column_ = column;
}

void Renderer::write_vertical_move(Vertical vertical, int row) {
  switch (vertical) {
    case Vertical::kFull:
    case Vertical::kNone: break;
    case Vertical::kNewLine:
      out_.append("\r\n");
      cursor_column_ = 1;
      break;
    case Vertical::kDown: append_csi_number(row - cursor_row_, 'B'); break;
    case Vertical::kUp: append_csi_number(cursor_row_ - row, 'A'); break;
    case Vertical::kAbsoluteRow: append_csi_number(row, 'd'); break;
  }
  // The row is set even for kNone and kFull; kFull is written by write_cursor_position instead.
  cursor_row_ = row;
}

void Renderer::write_horizontal_move(Horizontal how, int column, const Key* row_keys) {
  // Rewrites the cells from `from` up to the target as they stand.
  auto fill = [&](int from) {
    const auto& tables = glyph_tables();
    for (int c = from; c < column; ++c) {
      const auto& bytes = tables.utf8[key_glyph(row_keys[c - 1])];
      out_.append(bytes.data.data(), static_cast<std::size_t>(bytes.size));
    }
  };
  // from is read before any output, since fill and the relative moves are measured from where the
  // cursor stood.
  const int from = cursor_column_;
  switch (how) {
    case Horizontal::kStay: break;
    case Horizontal::kForward: append_csi_number(column - from, 'C'); break;
    case Horizontal::kFill: fill(from); break;
    case Horizontal::kBack: append_csi_number(from - column, 'D'); break;
    case Horizontal::kBackspace: out_.append(static_cast<std::size_t>(from - column), '\b'); break;
    case Horizontal::kReturn: out_.push_back('\r'); break;
    case Horizontal::kReturnForward:
      out_.push_back('\r');
      append_csi_number(column - 1, 'C');
      break;
    case Horizontal::kReturnFill:
      out_.push_back('\r');
      fill(1);
      break;
    case Horizontal::kAbsolute: append_csi_number(column, 'G'); break;
  }
  cursor_column_ = column;
}

// Already in place: nothing written.
void Renderer::move_to(int row, int column, const Key* row_keys) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  const MovePlan plan = plan_move(row, column, row_keys);
  if (plan.vertical == Vertical::kFull) {
    write_cursor_position(row, column);
    return;
  }
  write_vertical_move(plan.vertical, row);
  write_horizontal_move(plan.along_row.how, column, row_keys);
}

void Renderer::set_pen_for(Key key) {
  // A blank shows neither its foreground nor blink: the pen keeps both.
  if (is_blank_key(key)) {
    // A blank keeps the current blink, if the pen is known, so no SGR is spent turning blink off.
    set_pen(-1, key_bg(key), pen_.known && pen_.blink);
    return;
  }
  set_pen(key_fg(key), key_bg(key), key_blink(key));
}

// Sends one SGR with only the parameters that change, or none when nothing changes.
void Renderer::set_pen(int fg, int bg, bool blink) {
  // fg -1: a blank, any foreground will do.
  const bool fg_change = fg >= 0 && (!pen_.known || pen_.fg != fg);
  const bool bg_change = !pen_.known || pen_.bg != bg;
  const bool blink_change = !pen_.known ? blink : pen_.blink != blink;
  if (pen_.known && !fg_change && !bg_change && !blink_change) return;

  if (colours_ == ColourMode::kMonochrome) {
    // Reset and set afresh: a terminal without colour may know no SGR to
    // end bold or reverse alone (22, 27).
    const bool bold = fg >= 0 ? fg == 15 : pen_.known && pen_.fg == 15;
    out_.append("\x1b[0");
    if (bold) out_.append(";1");
    if (bg == 7) out_.append(";7");
    if (blink) out_.append(";5");
    out_.push_back('m');
    pen_ = Pen{bold ? 15 : 7, bg, blink, true};
    return;
  }

  // Counts colour-mode SGRs only; frame_with compares the count with
  // kColourChangesWorthRegrouping.
  ++colour_changes_;
  out_.append("\x1b[");
  bool first = true;
  auto parameter = [&](std::string_view p) {
    if (!first) out_.push_back(';');
    out_.append(p);
    first = false;
  };
  // From an unknown pen, 0 resets first. fg_change and bg_change were already worked out as true,
  // so both colours follow.
  if (!pen_.known) {
    parameter("0");
    pen_ = Pen{-1, -1, false, true};
  }
  // 25 ends blink and 5 starts it; the rest of the pen is left as it is.
  if (pen_.blink && !blink) parameter("25");
  if (fg_change) parameter(foreground_sgr(colours_, fg));
  if (bg_change) parameter(background_sgr(colours_, bg));
  if (!pen_.blink && blink) parameter("5");
  out_.push_back('m');
  if (fg >= 0) pen_.fg = fg;
  pen_.bg = bg;
  pen_.blink = blink;
}

void Renderer::append_number(int n) {
  // 12 bytes hold any 32-bit int with its sign.
  char buffer[12];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  out_.append(buffer, result.ptr);
}

void Renderer::append_csi_number(int n, char final) {
  out_.append("\x1b[");
  // A count of 1 is the CSI default, so it is left out, matching csi_cost.
  if (n != 1) append_number(n);
  out_.push_back(final);
}

// Restores the background and invalidates, so the first real frame after this redraws from
// scratch.
std::string Renderer::too_small(int rows, int columns, int pid) {
  std::string text(features_.synchronized ? kSyncBegin : "");
  text.append(background_restore());
  invalidate();
  if (features_.cursor_visibility) text.append("\x1b[?25l");
  text.append("\x1b[0m\x1b[H\x1b[2J");
  const std::string lines[] = {
      "Terminal size " + std::to_string(columns) + " x " + std::to_string(rows),
      "Make the window at least " + std::to_string(kColumns) + " x " + std::to_string(kRows) + " and the opening goes on.",
      "Keys typed meanwhile wait until then.",
      "To leave meanwhile: close the window, or kill " + std::to_string(pid) + ".",
  };
  constexpr int kLines = static_cast<int>(std::size(lines));
  // For example, 10 rows give 4 lines from row (10 - 4) / 2 + 1 = 4; 0 rows still give 1 line.
  const int count = std::clamp(rows, 1, kLines);
  const int top = std::max(1, (rows - count) / 2 + 1);
  for (int i = 0; i < count; ++i) {
    std::string_view line = lines[i];
    if (columns > 0 && line.size() > static_cast<std::size_t>(columns)) line = line.substr(0, static_cast<std::size_t>(columns));
    // Centres each line: 40 characters in 80 columns start at column 21. A line wider than the
    // window was cut to its width above.
    const int left = std::max(1, (columns - static_cast<int>(line.size())) / 2 + 1);
    text.append("\x1b[" + std::to_string(top + i) + ';' + std::to_string(left) + 'H');
    text.append(line);
  }
  if (features_.synchronized) text.append(kSyncEnd);
  return text;
}

std::string Renderer::leave(const console::Console& console) {
  // SGR 0 first, so the EL and ED below erase to the terminal's own background.
  std::string text = "\x1b[0m";
  // The area around the screen goes back to the terminal's own background,
  // as the display's border goes back to black.
  if (border_painted_ >= 0) {
    for (int row = 1; columns_ > kColumns && row <= std::min(rows_, kRows); ++row) {
      text.append("\x1b[" + std::to_string(row) + ";" + std::to_string(kColumns + 1) + "H\x1b[K");
    }
    if (rows_ > kRows) text.append("\x1b[" + std::to_string(kRows + 1) + ";1H\x1b[J");
  }
  text.append(background_restore());
  const console::Position cursor = console.cursor();
  // Puts the terminal's cursor where the console's cursor is, then shows it.
  text.append("\x1b[" + std::to_string(cursor.row) + ';' + std::to_string(cursor.column) + "H");
  if (features_.cursor_visibility) text.append("\x1b[?25h");
  invalidate();
  return text;
}

// Changes no state: ends synchronized output, resets SGR, shows the cursor, and sets autowrap on
// and the keypad to numeric mode.
std::string Renderer::leave_modes() const {
  std::string modes;
  if (features_.synchronized) modes.append("\x1b[?2026l");
  modes.append("\x1b[0m");
  if (features_.cursor_visibility) modes.append("\x1b[?25h");
  modes.append("\x1b[?7h\x1b>");
  return modes;
}

}  // namespace terminal
