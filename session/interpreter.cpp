/*
 * Wraps a libvterm terminal. Bytes passed to feed go through the output guard and reach libvterm
 * in bounded pieces. libvterm's screen callbacks are forwarded to the InterpreterEvents object
 * with positions made 1-based. Bytes libvterm sends back collect in replies_ until take_replies.
 * The callbacks find the Interpreter through the user pointer that listen registers, so restart
 * unhooks them around its reset. cell and cursor read the current state back.
 */
#include "session/interpreter.h"

#include <vterm.h>

#include <algorithm>
#include <stdexcept>

namespace session {

struct InterpreterCallbacks {
  static Interpreter& of(void* user) { return *static_cast<Interpreter*>(user); }
  // This makes one cells_changed call per damaged row, and the end bounds stay exclusive. For
  // example, rows 0–2 and columns 4–9 become rows 1 and 2, with first 5 and end 10.
  static int damage(VTermRect rect, void* user) {
    for (int row = rect.start_row; row < rect.end_row; ++row) {
      of(user).events_->cells_changed(row + 1, rect.start_col + 1, rect.end_col + 1);
    }
    return 1;
  }
  static CellArea area(VTermRect rect) {
    return CellArea{rect.start_row + 1, rect.end_row + 1, rect.start_col + 1, rect.end_col + 1};
  }
  static int moverect(VTermRect dest, VTermRect src, void* user) {
    // Returning 0 lets libvterm report the destination as damage instead, which then arrives
    // through damage.
    return of(user).events_->cells_moved(area(dest), area(src)) ? 1 : 0;
  }
  static int movecursor(VTermPos pos, VTermPos, int visible, void* user) {
    of(user).events_->cursor_moved({pos.row + 1, pos.col + 1}, visible != 0);
    return 1;
  }
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) of(user).events_->cursor_shown(value->boolean != 0);
    if (prop == VTERM_PROP_ALTSCREEN) of(user).events_->alternate_screen(value->boolean != 0);
    return 1;
  }
  // Replies pile up in the order libvterm emits them, across feeds, until take_replies takes them.
  static void output(const char* bytes, std::size_t length, void* user) { of(user).replies_.append(bytes, length); }
  static int osc(const char* command, std::size_t length, void* user) {
    of(user).events_->osc(std::string_view(command, length));
    return 1;
  }
};

Interpreter::Interpreter(const InterpreterOptions& options, InterpreterEvents& events)
    : vt_(vterm_new(options.rows, options.columns)), events_(&events) {
  if (vt_ == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Cell by cell: a merged area would take in cells nobody drew.
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
  if (options.alternate_screen) vterm_screen_enable_altscreen(screen_, 1);
  // The hard reset happens before listen(true), so it reports no events.
  vterm_screen_reset(screen_, 1);
  if (options.palette) {
    VTermState* state = vterm_obtain_state(vt_);
    // Palette entries 0 to 15 are set from the options.
    for (int index = 0; index < 16; ++index) {
      const auto& rgb = (*options.palette)[static_cast<std::size_t>(index)];
      VTermColor colour;
      vterm_color_rgb(&colour, rgb[0], rgb[1], rgb[2]);
      vterm_state_set_palette_color(state, index, &colour);
    }
  }
  listen(true);
}

Interpreter::~Interpreter() { vterm_free(vt_); }

void Interpreter::listen(bool on) {
  // These tables are static and shared by every instance; each instance is told apart only by the
  // user pointer passed with them.
  static const VTermScreenCallbacks kScreenCallbacks = [] {
    VTermScreenCallbacks c{};
    c.damage = &InterpreterCallbacks::damage;
    c.moverect = &InterpreterCallbacks::moverect;
    c.movecursor = &InterpreterCallbacks::movecursor;
    c.settermprop = &InterpreterCallbacks::settermprop;
    return c;
  }();
  static const VTermParserCallbacks kFallbacks = [] {
    VTermParserCallbacks c{};
    c.osc = &InterpreterCallbacks::osc;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, on ? &kScreenCallbacks : nullptr, on ? this : nullptr);
  vterm_screen_set_unrecognised_fallbacks(screen_, on ? &kFallbacks : nullptr, on ? this : nullptr);
  vterm_output_set_callback(vt_, on ? &InterpreterCallbacks::output : nullptr, on ? this : nullptr);
}

void Interpreter::feed(std::span<const char> bytes) {
  // guarded_ is rebuilt on each call, so last_fed shows only this feed's bytes.
  guarded_.clear();
  guard_.filter(bytes, guarded_);
  std::string_view rest = guarded_;
  while (!rest.empty()) {
    // Cut before a character's first byte: the guard writes nothing but
    // whole characters, and libvterm reads a character cut in two as two
    // bad ones.
    std::size_t size = std::min(rest.size(), kFeedPiece);
    while (size < rest.size() && size > 0 && (static_cast<unsigned char>(rest[size]) & 0xC0) == 0x80) --size;
    // Example: if a character starts at byte 4094 and bytes 4095 and 4096 continue it, size backs
    // off from 4096 to 4094. The next piece then starts at that character.
    vterm_input_write(vt_, rest.data(), size);
    rest.remove_prefix(size);
  }
  // Damage is flushed once, after all pieces, so events come only at the end of the feed.
  vterm_screen_flush_damage(screen_);
}

void Interpreter::restart() {
  // The guard and pending replies are dropped. The screen is then reset with callbacks off, so the
  // reset produces no events.
  guard_ = OutputGuard{};
  replies_.clear();
  listen(false);
  vterm_screen_reset(screen_, 1);
  listen(true);
}

void Interpreter::resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }

std::string Interpreter::take_replies() {
  std::string out;
  // The swap leaves replies_ empty for the next feeds.
  out.swap(replies_);
  return out;
}

InterpretedCell Interpreter::cell(int row, int column) const {
  VTermScreenCell raw{};
  InterpretedCell out;
  // When libvterm refuses the position, the default cell comes back: all code points 0 and width
  // 1.
  if (vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw) == 0) return out;
  // This copies code points until the first 0, the array's 6 slots or libvterm's per-cell limit,
  // whichever comes first.
  for (std::size_t i = 0; i < out.chars.size() && i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
    out.chars[i] = raw.chars[i];
  }
  out.width = raw.width;
  out.bold = raw.attrs.bold != 0;
  out.blink = raw.attrs.blink != 0;
  out.reverse = raw.attrs.reverse != 0;
  out.italic = raw.attrs.italic != 0;
  out.underline = raw.attrs.underline != 0;
  const auto resolve = [&](VTermColor colour, bool is_default) {
    // Default colours carry a flag on top of an RGB or indexed value; it is
    // tested before anything else.
    InterpretedColour resolved;
    if (is_default) {
      resolved.kind = InterpretedColour::Kind::kDefault;
    } else if (VTERM_COLOR_IS_INDEXED(&colour)) {
      resolved.kind = InterpretedColour::Kind::kIndexed;
      resolved.index = colour.indexed.idx;
    } else {
      resolved.kind = InterpretedColour::Kind::kRgb;
    }
    // Every kind is converted through the screen's palette, so even default colours carry the RGB
    // actually shown.
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    resolved.red = colour.rgb.red;
    resolved.green = colour.rgb.green;
    resolved.blue = colour.rgb.blue;
    return resolved;
  };
  out.fg = resolve(raw.fg, VTERM_COLOR_IS_DEFAULT_FG(&raw.fg));
  out.bg = resolve(raw.bg, VTERM_COLOR_IS_DEFAULT_BG(&raw.bg));
  return out;
}

console::Position Interpreter::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

}  // namespace session
