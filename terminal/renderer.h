// Turns the console's 80 x 25 cells into the bytes a terminal needs to show
// them. Pure: no I/O and no global state; the terminal session writes what
// this returns, one frame per write.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/blink.h"
#include "console/screen.h"
#include "terminal/colours.h"

namespace terminal {

// kSelf: the program draws the blink phases itself (hidden = the foreground
// drawn as the background); kTerminal: blinking cells get SGR 5 and the
// terminal blinks them; kOff: blinking cells are always shown.
enum class BlinkMode { kSelf, kTerminal, kOff };

// What the renderer may send besides text, cursor moves (CUP, CUU, CUD,
// CUF, CUB), SGR and erasing to the end of the line or screen (EL, ED).
// Everything by default, as xterm-like terminals and the Linux console
// have it.
struct TerminalFeatures {
  bool synchronized = true;      // synchronized update, CSI ? 2026 h / l
  bool cursor_visibility = true; // the cursor hidden and shown, CSI ? 25 l / h
  bool erase_chars = true;       // ECH, CSI n X
  bool absolute_column = true;   // CHA, CSI n G
  bool absolute_row = true;      // VPA, CSI n d
};

class Renderer {
 public:
  Renderer(ColourMode colours, BlinkMode blink);

  // The terminal's size; the area right of column 80 and below row 25 shows
  // the border colour. A different size forgets what the terminal shows.
  // Until a size is given the renderer draws the 80 x 25 cells only; in a
  // smaller terminal it draws the part that fits (too_small() is what to
  // show there).
  void set_terminal_size(int rows, int columns);

  // Whether the border colour also becomes the terminal's default background
  // (OSC 11), so that the window padding follows it. On by default; the
  // Linux console has no such control. Never without colour.
  void set_osc11(bool wanted);
  // The default background to put back on leaving (the terminal's answer to
  // an OSC 11 query, e.g. "rgb:1e1e/1e1e/1e1e"). Without it, leave() resets
  // the default background with OSC 111. already_changed: the program that
  // handed the terminal over had set the background, so it is given back
  // even if this renderer never sets it.
  void set_original_background(std::string_view colour, bool already_changed = false);
  // The bytes that give the terminal its own default background back (the
  // one home of that restore): empty while nothing changed it; after them
  // it counts as given back. leave() writes them.
  std::string background_restore();
  // Whether erasing (EL, ECH, ED) fills with the current background colour.
  // On by default, as on xterm-like terminals and the Linux console; off
  // makes every blank a written space.
  void set_background_colour_erase(bool erase_fills_background);
  // What else the terminal understands; forgets what the terminal shows.
  void set_features(const TerminalFeatures& features);
  const TerminalFeatures& features() const { return features_; }
  // The modes put back on leaving (see kLeaveModes), only those the
  // terminal understands.
  std::string leave_modes() const;

  // Bytes that bring the terminal from what it shows now to the console as
  // it stands, with blinking cells in the given phase. Empty when nothing
  // changed; otherwise one frame wrapped in CSI ?2026h ... CSI ?2026l.
  // The returned buffer is reused: it is valid until the next call.
  const std::string& frame(const console::Console& console,
                           console::BlinkPhase phase = console::BlinkPhase::kVisible);
  // The same for the frame a display leaves the terminal with (at its end,
  // before a hand-over): blinking text shown steadily in every blink mode,
  // so that nothing the terminal blinks itself (SGR 5) is left behind.
  const std::string& steady_frame(const console::Console& console);

  // Forget what the terminal shows: the next frame repaints every cell and
  // the border area, sets every attribute afresh and hides the cursor again.
  void invalidate();

  // A short message in the middle of a terminal smaller than 80 x 25, in
  // the terminal's own colours (its own background given back while it
  // shows): its size, the size to make it (the opening goes on then), that
  // keys typed meanwhile wait, and how to leave meanwhile (closing the
  // window, or killing the process `pid`). Lines that do not fit are cut,
  // the last ones left out first. Clears the terminal, so the next frame
  // repaints everything (the border colour as background included).
  std::string too_small(int rows, int columns, int pid);

  // The last bytes before the program gives the terminal back: attributes
  // reset, the default background restored, the cursor at the console's
  // cursor and shown. Forgets what the terminal shows.
  std::string leave(const console::Console& console);

 private:
  // What one terminal cell shows: glyph << 8 | attribute, the attribute
  // byte with the blink bit only where the terminal itself blinks. Every
  // blank (code 0, 32, 255, or foreground equal to background, or hidden by
  // the blink phase) is a space whose foreground equals its background and
  // that does not blink.
  using Key = std::uint16_t;
  static constexpr Key kUnknown = 0xFFFF;
  // The cost of a way that cannot be taken.
  static constexpr int kNoWay = INT_MAX / 4;

  struct Pen {
    int fg = -1;  // -1: not known
    int bg = -1;  // 0-15 (the border may be bright)
    bool blink = false;
    bool known = false;
  };

  Key key_of(console::Cell cell, const std::array<std::uint8_t, 256>& attributes) const;
  // Whether the blank `key` may be made by erasing (EL, ECH, ED).
  bool erases_to(Key key) const;
  void paint_border(int colour);
  // Draws the changed cells of a row (only those in the colours `pen`
  // stands for, or all with kAnyPen); false when it erased the rest of the
  // screen, so that no later row needs drawing.
  static constexpr int kAnyPen = -1;
  bool draw_row(int row, const Key* keys, int pen = kAnyPen);
  // The changed rows, row by row (only the cells of `pen` unless kAnyPen).
  void draw_rows(int pen);
  // The changed cells one colour at a time, the colours in the order they
  // first come.
  void draw_by_colour();
  bool row_changed(int row) const;
  // Sets the pen each cell of this frame is drawn with when drawing one
  // colour at a time: its colours and blink; a blank, the pen of the text
  // left of it in the same background, or its background alone.
  void choose_pens();
  // Ways to move the cursor: to the row (kFull: CUP to the cell at once),
  // then along it (kFill rewrites the cells passed over as they stand).
  enum class Vertical { kNone, kNewLine, kDown, kUp, kAbsoluteRow, kFull };
  enum class Horizontal { kStay, kForward, kFill, kBack, kBackspace, kReturn, kReturnForward, kReturnFill, kAbsolute };
  struct HorizontalPlan {
    int cost = kNoWay;
    Horizontal how = Horizontal::kAbsolute;
    void consider(int cost, Horizontal how);  // taken if cheaper
  };
  struct MovePlan {
    Vertical vertical = Vertical::kFull;
    HorizontalPlan along_row;
    int cost = kNoWay;  // in bytes
  };

  // Moves the cursor to (row, column), whichever way costs fewest bytes.
  void move_to(int row, int column, const Key* row_keys);
  // The cheapest way from column `from` (0 = not known) to `column`.
  HorizontalPlan plan_along_row(int from, int column, const Key* row_keys) const;
  // The cheapest way from the cursor to (row, column).
  MovePlan plan_move(int row, int column, const Key* row_keys) const;
  void write_cursor_position(int row, int column);  // CUP
  void write_vertical_move(Vertical vertical, int row);
  void write_horizontal_move(Horizontal how, int column, const Key* row_keys);
  int fill_cost(const Key* row_keys, int from, int to) const;
  void set_pen(int fg, int bg, bool blink);
  // A frame with cells' attributes shown as this table has them.
  const std::string& frame_with(const console::Console& console, const std::array<std::uint8_t, 256>& attributes);
  void set_pen_for(Key key);
  bool pen_draws(Key key) const;
  void put_glyph(Key key, int column);
  void append_number(int n);
  void append_csi_number(int n, char final);  // CSI n final, n = 1 left out
  int terminal_column_after(int column) const;

  ColourMode colours_;
  BlinkMode blink_;
  TerminalFeatures features_;
  bool osc11_ = true;
  bool erase_ = true;
  std::string original_background_;
  int rows_ = 0;     // terminal size, 0 = not known
  int columns_ = 0;

  std::array<Key, console::kRows * console::kColumns> front_{};
  Pen pen_;
  int cursor_row_ = 0;     // 0 = not known
  int cursor_column_ = 0;  // 0 = not known
  int border_painted_ = -1;
  int osc11_sent_ = -1;
  bool osc11_changed_ = false;  // the default background needs putting back
  int visible_columns_ = console::kColumns;
  bool cursor_hidden_ = false;
  // Resolved attribute bytes for the visible and the hidden blink phase,
  // and for a steady picture.
  std::array<std::uint8_t, 256> shown_visible_{};
  std::array<std::uint8_t, 256> shown_hidden_{};
  std::array<std::uint8_t, 256> shown_steady_{};

  // This frame's keys, the last row with a change, and the first cell of the
  // screen's blank end that one ED can make.
  static constexpr int kNoScreenErase = console::kRows * console::kColumns;
  std::array<Key, console::kRows * console::kColumns> back_{};
  int last_changed_row_ = 0;
  int screen_erase_from_ = kNoScreenErase;

  std::string out_;
  // Colour changes (SGR) in the frame so far; more than this and the frame
  // is drawn one colour at a time as well, to keep the shorter.
  static constexpr int kColourChangesWorthRegrouping = 8;
  int colour_changes_ = 0;
  struct DrawnState {
    std::array<Key, console::kRows * console::kColumns> front;
    Pen pen;
    int cursor_row;
    int cursor_column;
  };
  std::array<Key, console::kRows * console::kColumns> front_before_{};  // at the frame's start
  std::array<std::int16_t, console::kRows * console::kColumns> pens_{};  // see choose_pens
};

}  // namespace terminal
