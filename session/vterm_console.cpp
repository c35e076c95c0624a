#include "session/vterm_console.h"

#include <vterm.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "raster/palette.h"

namespace session {

namespace {

constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;

// A colour of "rgb:RR/GG/BB" (each part 1-4 hex digits) or "#RRGGBB", or -1.
int colour_of_name(std::string_view name) {
  int parts[3] = {0, 0, 0};
  const auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (name.starts_with("rgb:")) {
    name.remove_prefix(4);
    for (int i = 0; i < 3; ++i) {
      const std::size_t end = i < 2 ? name.find('/') : name.size();
      if (end == std::string_view::npos || end == 0 || end > 4) return -1;
      int value = 0;
      for (char c : name.substr(0, end)) {
        if (hex(c) < 0) return -1;
        value = value * 16 + hex(c);
      }
      // Scale to 8 bits: "a" is 0xaa, "aaaa" 0xaa.
      const int max = (1 << (4 * static_cast<int>(end))) - 1;
      parts[i] = (value * 255 + max / 2) / max;
      name.remove_prefix(i < 2 ? end + 1 : end);
    }
  } else if (name.size() == 7 && name[0] == '#') {
    for (int i = 0; i < 3; ++i) {
      const int high = hex(name[1 + 2 * i]), low = hex(name[2 + 2 * i]);
      if (high < 0 || low < 0) return -1;
      parts[i] = high * 16 + low;
    }
  } else {
    return -1;
  }
  return nearest_palette_colour(parts[0], parts[1], parts[2]);
}

}  // namespace

int nearest_palette_colour(int red, int green, int blue) {
  int best = 0;
  long best_distance = std::numeric_limits<long>::max();
  for (int colour = 0; colour < 16; ++colour) {
    const raster::Rgb rgb = raster::palette_colour(colour);
    const long dr = red - rgb.r, dg = green - rgb.g, db = blue - rgb.b;
    const long distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best = colour;
      best_distance = distance;
    }
  }
  return best;
}

// libvterm's callbacks, with access to the console being kept.
struct VtermCallbacks {
  // A changed cell is read back once, at the end of the piece.
  static int damage(VTermRect rect, void* user) {
    auto* self = static_cast<VtermConsole*>(user);
    const int first = std::max(rect.start_col, 0);
    const int end = std::min(rect.end_col, console::kColumns);
    if (first >= end) return 1;
    const VtermConsole::RowCells cells = ~VtermConsole::RowCells() >> static_cast<std::size_t>(console::kColumns - (end - first))
                                         << static_cast<std::size_t>(first);
    for (int row = std::max(rect.start_row, 0); row < std::min(rect.end_row, console::kRows); ++row) {
      self->changed_[static_cast<std::size_t>(row)] |= cells;
    }
    return 1;
  }
  static int movecursor(VTermPos pos, VTermPos, int visible, void* user) {
    auto* self = static_cast<VtermConsole*>(user);
    self->console_.set_cursor({pos.row + 1, pos.col + 1});
    self->console_.set_cursor_visible(visible != 0);
    return 1;
  }
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VtermConsole*>(user)->console_.set_cursor_visible(value->boolean != 0);
    return 1;
  }
  static void output(const char* bytes, std::size_t length, void* user) {
    static_cast<VtermConsole*>(user)->replies_.append(bytes, length);
  }
  // The module shows its border colour as the terminal's default
  // background (OSC 11) and gives the terminal's own back with OSC 111, as
  // the display's border goes back to black.
  static int osc(const char* command, std::size_t length, void* user) {
    auto* self = static_cast<VtermConsole*>(user);
    const std::string_view text(command, length);
    if (text.starts_with("11;") && text != "11;?") {
      const int colour = colour_of_name(text.substr(3));
      if (colour >= 0) self->console_.set_border_colour(colour);
    } else if (text == "111" || text.starts_with("111;")) {
      self->console_.set_border_colour(0);
    }
    return 1;
  }
};

VtermConsole::VtermConsole(const console::Console& start)
    : vt_(vterm_new(console::kRows, console::kColumns)), console_(start) {
  if (vt_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Cell by cell: a merged area would take in cells the module never drew,
  // which keep what was handed over.
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
  reset_interpreter();
}

void VtermConsole::restart(const console::Console& start) {
  guard_ = OutputGuard{};
  replies_.clear();
  reset_interpreter();
  console_ = start;
}

void VtermConsole::reset_interpreter() {
  static const VTermScreenCallbacks kScreenCallbacks = [] {
    VTermScreenCallbacks c{};
    c.damage = &VtermCallbacks::damage;
    c.movecursor = &VtermCallbacks::movecursor;
    c.settermprop = &VtermCallbacks::settermprop;
    return c;
  }();
  static const VTermParserCallbacks kFallbacks = [] {
    VTermParserCallbacks c{};
    c.osc = &VtermCallbacks::osc;
    return c;
  }();
  // Reset before anyone listens: it tells of a blank screen with the cursor
  // shown at the top, while the handed-over screen stands as it was.
  vterm_screen_set_callbacks(screen_, nullptr, nullptr);
  vterm_screen_set_unrecognised_fallbacks(screen_, nullptr, nullptr);
  vterm_output_set_callback(vt_, nullptr, nullptr);
  vterm_screen_reset(screen_, 1);
  changed_.fill(RowCells());
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen_, &kFallbacks, this);
  vterm_output_set_callback(vt_, &VtermCallbacks::output, this);
}

VtermConsole::~VtermConsole() { vterm_free(vt_); }

void VtermConsole::feed(std::span<const char> bytes) {
  guarded_.clear();
  guard_.filter(bytes, guarded_);
  std::string_view rest = guarded_;
  while (!rest.empty()) {
    // Cut before a character's first byte: the guard writes nothing but
    // whole characters, and the interpreter reads a character cut in two
    // as two bad ones.
    std::size_t size = std::min(rest.size(), kFeedPiece);
    while (size < rest.size() && size > 0 && (static_cast<unsigned char>(rest[size]) & 0xC0) == 0x80) --size;
    vterm_input_write(vt_, rest.data(), size);
    rest.remove_prefix(size);
  }
  vterm_screen_flush_damage(screen_);
  for (int row = 0; row < console::kRows; ++row) {
    RowCells& changed = changed_[static_cast<std::size_t>(row)];
    if (changed.none()) continue;
    for (int column = 0; column < console::kColumns; ++column) {
      if (changed.test(static_cast<std::size_t>(column))) update_cell(row + 1, column + 1);
    }
    changed.reset();
  }
}

std::string VtermConsole::take_replies() {
  std::string out;
  out.swap(replies_);
  return out;
}

void VtermConsole::update_cell(int row, int column) {
  VTermScreenCell cell{};
  if (vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell) == 0) return;
  std::uint8_t glyph = ' ';
  if (cell.chars[0] != 0 && cell.chars[0] != static_cast<std::uint32_t>(-1)) {
    const char32_t c = cell.chars[0];
    const int code = c < 0x80 ? static_cast<int>(c) : console::cp437_from_unicode(c);
    glyph = code < 0 ? static_cast<std::uint8_t>('?') : static_cast<std::uint8_t>(code);
  }
  const auto colour_of = [&](VTermColor colour, bool is_default, int fallback) {
    if (is_default) return fallback;
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
      const int index = colour.indexed.idx;
      return raster::colour_of_terminal_index(index);
    }
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return nearest_palette_colour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
  };
  int fg = colour_of(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg), kDefaultForeground);
  int bg = colour_of(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg), kDefaultBackground);
  if (cell.attrs.reverse) std::swap(fg, bg);
  // The background has eight colours; blink has its own bit.
  std::uint8_t attribute = static_cast<std::uint8_t>(((bg & 7) << 4) | fg);
  if (cell.attrs.blink) attribute |= console::kBlinkBit;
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
