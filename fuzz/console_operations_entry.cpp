#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "console/clock_random.h"
#include "console/errors.h"
#include "console/program_control.h"
#include "console/runtime.h"
#include "console/screen.h"
#include "console/strings.h"
#include "console/text_output.h"
#include "fuzz/byte_reader.h"
#include "fuzz/entries.h"
#include "headless/scripted.h"

namespace fuzz {
namespace {

using console::Arg;
using console::Cell;
using console::Console;
using console::Position;
using console::RuntimeError;
using console::StringValue;

// The screen rules written out a second time, step by step as the console's
// description gives them, on a Console used only as storage (its own
// operations are never called here). After every operation the real console
// must equal this one cell for cell.
class ScreenModel {
 public:
  Console screen;

  // Each given colour is checked and applied before the next is looked at;
  // returns false at the first bad one.
  bool set_color(Arg fg, Arg bg, Arg border) {
    std::uint8_t attribute = screen.current_attribute();
    if (fg) {
      const auto f = static_cast<std::uint16_t>(*fg);
      if (f > 31) return false;
      attribute = static_cast<std::uint8_t>((attribute & 0x70) | (f & 0x0F) | (f >= 16 ? 0x80 : 0));
      screen.set_current_attribute(attribute);
    }
    if (bg) {
      const auto b = static_cast<std::uint16_t>(*bg);
      if (b > 15) return false;
      attribute = static_cast<std::uint8_t>((attribute & 0x8F) | ((b & 7) << 4));
      screen.set_current_attribute(attribute);
    }
    if (border) {
      const auto b = static_cast<std::uint16_t>(*border);
      if (b > 15) return false;
      screen.set_border_colour(b);
    }
    return true;
  }

  void clear_screen() {
    for (int row = 1; row <= console::kRows; ++row) std::fill_n(row_cells(row), console::kColumns, blank());
    screen.set_cursor({1, 1});
    screen.set_scroll_pending(false);
  }

  // Changes nothing unless both given parts are valid.
  bool locate(Arg row, Arg column, std::int16_t cursor_flag) {
    if (row && (static_cast<std::uint16_t>(*row) < 1 || static_cast<std::uint16_t>(*row) > 25)) return false;
    if (column && (static_cast<std::uint16_t>(*column) < 1 || static_cast<std::uint16_t>(*column) > 80)) {
      return false;
    }
    Position cursor = screen.cursor();
    if (row) cursor.row = *row;
    if (column) {
      cursor.column = *column;
      screen.set_scroll_pending(false);
    }
    screen.set_cursor(cursor);
    screen.set_cursor_visible(cursor_flag != 0);
    return true;
  }

  void print(std::string_view text) {
    if (text.empty()) return;
    const int column = screen.scroll_pending() ? 0 : screen.cursor().column;
    if (text.size() <= 80 && column + static_cast<int>(text.size()) - 1 > 80) new_line();
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (screen.scroll_pending()) scroll();
      Position at = screen.cursor();
      screen.at(at.row, at.column) = Cell{static_cast<std::uint8_t>(text[i]), screen.current_attribute()};
      if (++at.column == 81) {
        at.column = 1;
        if (++at.row > 24) {
          at.row = 24;
          if (i + 1 < text.size()) {
            scroll();
            continue;
          }
          screen.set_scroll_pending(true);
        }
      }
      screen.set_cursor(at);
    }
  }

  void new_line() {
    if (screen.scroll_pending()) scroll();
    Position at{screen.cursor().row + 1, 1};
    if (at.row >= 25) {
      scroll();
      return;
    }
    screen.set_cursor(at);
  }

  // The display's screen taken over: contents kept, grey on black, black
  // border, cursor hidden at the display's place (kept within the screen);
  // a cursor on row 25 first gets a fresh row 24.
  void take_over(Position display) {
    screen.set_current_attribute(0x07);
    screen.set_border_colour(0);
    screen.set_cursor_visible(false);
    screen.set_scroll_pending(false);
    screen.set_cursor({std::clamp(display.row, 1, 25), std::clamp(display.column, 1, 80)});
    if (screen.cursor().row == 25) new_line();
  }

  void error_report(int code, std::uint32_t position) {
    screen.set_current_attribute(0x07);
    new_line();
    print("Error");
    print(" " + std::to_string(code));
    print(" at pgm-ctr:");
    print(" " + std::to_string(position));
  }

 private:
  Cell blank() const { return Cell{' ', screen.current_attribute()}; }

  // A row's 80 cells, left to right, lie one after another.
  Cell* row_cells(int row) { return &screen.at(row, 1); }

  void scroll() {
    for (int row = 1; row <= 23; ++row) std::memcpy(row_cells(row), row_cells(row + 1), 80 * sizeof(Cell));
    std::fill_n(row_cells(24), 80, blank());
    screen.set_cursor({24, 1});
    screen.set_scroll_pending(false);
  }
};

// The first part of the console that differs from the model, or nothing
// when they are equal in every part. The cells are compared as bytes (a Cell
// is two bytes with nothing between them), and a difference is looked for
// cell by cell only once there is one: this runs after every operation.
std::string describe_difference(const Console& actual, const Console& expected) {
  static_assert(std::has_unique_object_representations_v<Cell>);
  // The cells, the attribute, the border, the cursor and the two flags: a
  // Console that holds more needs comparing here too.
  static_assert(sizeof(Console) == sizeof(console::Cells) + 20);
  auto position = [](Position p) { return std::to_string(p.row) + "," + std::to_string(p.column); };
  if (actual.cursor() != expected.cursor()) {
    return "cursor " + position(actual.cursor()) + ", expected " + position(expected.cursor());
  }
  if (actual.current_attribute() != expected.current_attribute()) {
    return "attribute " + std::to_string(actual.current_attribute()) + ", expected " +
           std::to_string(expected.current_attribute());
  }
  if (actual.border_colour() != expected.border_colour()) return "border colour differs";
  if (actual.scroll_pending() != expected.scroll_pending()) return "scroll pending differs";
  if (actual.cursor_visible() != expected.cursor_visible()) return "cursor visibility differs";
  if (std::memcmp(actual.cells().data(), expected.cells().data(), sizeof(console::Cells)) == 0) return {};
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const Cell a = actual.at(row, column), e = expected.at(row, column);
      if (a != e) {
        return "cell " + position({row, column}) + " is " + std::to_string(a.glyph) + "/" +
               std::to_string(a.attribute) + ", expected " + std::to_string(e.glyph) + "/" +
               std::to_string(e.attribute);
      }
    }
  }
  return "consoles differ";
}

// Keys typed as the input says: one to four per wait; no more once the
// input is used up.
class InputKeys : public console::KeySource {
 public:
  void start(ByteReader& reader) {
    reader_ = &reader;
    delivered.clear();
  }
  bool wait_for_keys(std::vector<std::uint8_t>& keys) override {
    if (reader_->empty()) return false;
    const int count = 1 + reader_->byte() % 4;
    for (int i = 0; i < count; ++i) {
      keys.push_back(reader_->byte());
      delivered.push_back(keys.back());
    }
    return true;
  }
  std::vector<std::uint8_t> delivered;

 private:
  ByteReader* reader_ = nullptr;
};

std::uint8_t as_read(std::uint8_t key, bool caps_lock) {
  return caps_lock ? console::caps_lock_swap(key) : key;
}

Arg optional_argument(ByteReader& reader, bool given) {
  const std::int16_t value = reader.argument();
  return given ? Arg{value} : Arg{};
}

// The code an operation must fail with: that of the first condition that
// holds, in the order the operation checks them; none when all pass.
std::optional<int> first_failure(std::initializer_list<std::pair<bool, int>> checks) {
  for (const auto& [fails, code] : checks) {
    if (fails) return code;
  }
  return std::nullopt;
}

constexpr std::size_t kSlots = 4;

// As many bytes as the screen has cells: a print this long, from wherever
// it starts, wraps at every column and scrolls away all the scrolling rows
// held, and a longer one only does more of the same.
constexpr std::size_t kLongestPrint = console::kRows * console::kColumns;

// The one variable the operations keep: the result of the last read_keys.
struct Variables : console::ProgramVariables {
  StringValue key;
  void reset() override { key = StringValue{}; }
};

// Everything one run checks; the first broken property ends the run. One
// Run serves every input of the process and is put back to a fresh start
// before each: making the runtime and the model anew (two screens of 2,000
// cells) would cost more than most inputs do.
class Run {
 public:
  Run() : loader_({"DREVAV4.DAT"}), rt_(keys_, clock_, loader_) {
    auto variables = std::make_unique<Variables>();
    vars_ = variables.get();
    rt_.set_variables(std::move(variables));
  }

  std::string go(ByteReader& reader) {
    start(reader);
    std::string broken = operations();
    finish();
    return broken;
  }

 private:
  // Everything an input can change, as a fresh Runtime and model have it:
  // the screen, the keyboard (flags and queued keys), the variables, the
  // generator and any pending fault.
  void start(ByteReader& reader) {
    reader_ = &reader;
    keys_.start(reader);
    rt_.console() = fresh_screen_;
    rt_.keyboard() = console::Keyboard(keys_);
    rt_.start_program();
    model_.screen = fresh_screen_;
    caps_lock_ = false;
    describe("the start");
  }

  // The values held give their string space back.
  void finish() {
    for (StringValue& slot : slots_) slot = StringValue();
    for (std::string& slot : model_slots_) slot.clear();
    rt_.start_program();
  }

  std::string operations() {
    for (int step = 0; step < 2000 && !reader_->empty(); ++step) {
      const std::uint8_t op = reader_->byte();
      std::string broken;
      try {
        broken = operation(op % 18);
      } catch (const console::ProgramEnd&) {
        return check_screen("after the keys ran out");
      } catch (const RuntimeError& error) {
        return "operation " + std::to_string(op % 18) + " raised " + std::to_string(error.code()) + " where it may not";
      }
      if (broken.empty()) broken = check_screen(last_);
      if (!broken.empty()) return broken;
    }
    return {};
  }

  // The console equals the model, and its cursor is on the screen.
  std::string check_screen(const std::string& after) {
    const Console& c = rt_.console();
    const Position p = c.cursor();
    if (p.row < 1 || p.row > console::kRows || p.column < 1 || p.column > console::kColumns) {
      return "cursor off the screen at " + std::to_string(p.row) + "," + std::to_string(p.column) + " after " + after;
    }
    if (c.border_colour() < 0 || c.border_colour() > 15) return "border colour out of range after " + after;
    if (c.scroll_pending() && p.column != 1) return "a scroll pending with the cursor not in column 1 after " + after;
    if (auto difference = describe_difference(c, model_.screen); !difference.empty()) return difference + " after " + after;
    return {};
  }

  std::string expect_code(const std::string& what, int code, std::optional<int> allowed, std::size_t used_before) {
    if (!allowed) return what + " raised " + std::to_string(code) + " where it may not";
    if (code != *allowed) return what + " raised " + std::to_string(code) + ", expected " + std::to_string(*allowed);
    if (console::StringSpace::used() != used_before) return what + " failed but changed the string space";
    return {};
  }

  // Whether a new value of this length finds room in the string space.
  static bool room_for(std::size_t length) {
    const std::size_t need = length == 0 ? 0 : length + console::kStringOverheadBytes;
    return need <= console::StringSpace::capacity() - console::StringSpace::used();
  }

  // Names the operation under way in last_, for the messages: numbers and
  // arguments are written out only here, into storage that serves every
  // operation of the process.
  template <typename... Parts>
  void describe(const Parts&... parts) {
    last_.clear();
    (append_part(parts), ...);
  }
  void append_part(std::string_view text) { last_ += text; }
  void append_part(Arg a) {
    if (a) {
      append_part(*a);
    } else {
      last_ += '-';
    }
  }
  template <std::integral N>
  void append_part(N number) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    last_.append(digits, end);
  }

  std::string string_result(const std::string& what, std::size_t slot, std::string expected) {
    if (slots_[slot].view() != expected) return what + " made the wrong value";
    model_slots_[slot] = std::move(expected);
    return {};
  }

  double any_double() {
    const std::uint64_t high = reader_->u32();
    return std::bit_cast<double>(high << 32 | reader_->u32());
  }

  std::string operation(int op) {
    const std::size_t used_before = console::StringSpace::used();
    switch (op) {
      case 0: {  // set_color with any of the three given
        const std::uint8_t given = reader_->byte();
        const Arg fg = optional_argument(*reader_, given & 1), bg = optional_argument(*reader_, given & 2),
                  border = optional_argument(*reader_, given & 4);
        describe("set_color(", fg, ", ", bg, ", ", border, ")");
        const bool valid = model_.set_color(fg, bg, border);
        try {
          rt_.set_color(fg, bg, border);
        } catch (const RuntimeError& e) {
          return valid ? last_ + " raised " + std::to_string(e.code()) : expect_code(last_, e.code(), 5, used_before);
        }
        return valid ? std::string() : last_ + " raised nothing";
      }
      case 1:
        describe("clear_screen");
        model_.clear_screen();
        rt_.clear_screen();
        return {};
      case 2: {  // locate
        const std::uint8_t given = reader_->byte();
        const Arg row = optional_argument(*reader_, given & 1), column = optional_argument(*reader_, given & 2);
        const std::int16_t flag = (given & 4) != 0 ? reader_->argument() : 0;
        describe("locate(", row, ", ", column, ", ", flag, ")");
        const bool valid = model_.locate(row, column, flag);
        try {
          rt_.locate(row, column, flag);
        } catch (const RuntimeError& e) {
          return valid ? last_ + " raised " + std::to_string(e.code()) : expect_code(last_, e.code(), 5, used_before);
        }
        return valid ? std::string() : last_ + " raised nothing";
      }
      case 3: {  // print_text of a held value or of bytes from the input
        std::string_view text;
        if (reader_->flag()) {
          // A held value up to its first kLongestPrint bytes: a whole one
          // may take 32,750 cells and 400 scrolls.
          text = std::string_view(model_slots_[reader_->byte() % kSlots]).substr(0, kLongestPrint);
        } else {
          const auto bytes = reader_->bytes(reader_->byte() % 100);
          text = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        describe("print_text of ", text.size(), " bytes");
        if (!room_for(text.size())) return {};  // no room to make the value to print
        const StringValue value(text);
        model_.print(text);
        rt_.print_text(value);
        return {};
      }
      case 4: {  // print_number of any single-precision value
        const std::uint32_t bits = reader_->u32();
        const float value =
            reader_->flag() ? std::bit_cast<float>(bits) : static_cast<float>(static_cast<std::int32_t>(bits) % 100000);
        describe("print_number");
        const bool finite = std::isfinite(value);
        if (finite) model_.print(console::format_number(value));
        try {
          rt_.print_number(value);
        } catch (const RuntimeError& e) {
          return finite ? last_ + " of a finite value raised " + std::to_string(e.code())
                        : expect_code(last_, e.code(), 6, used_before);
        }
        return finite ? std::string() : last_ + " of an infinite or undefined value raised nothing";
      }
      case 5:
        describe("new_line");
        model_.new_line();
        rt_.new_line();
        return {};
      case 6: {  // read_keys into the key variable
        const std::int16_t count = reader_->argument();
        describe("read_keys(", count, ")");
        const std::deque<std::uint8_t> queued_before = rt_.keyboard().queued();
        keys_.delivered.clear();
        const std::optional<int> allowed =
            first_failure({{count < 0, 5}, {count > 32750, 15}, {!room_for(static_cast<std::size_t>(count)), 14}});
        try {
          vars_->key = rt_.read_keys(count);
        } catch (const RuntimeError& e) {
          if (auto broken = expect_code(last_, e.code(), allowed, used_before); !broken.empty()) return broken;
          if (rt_.keyboard().queued() != queued_before || !keys_.delivered.empty()) {
            return last_ + " failed but took keys";
          }
          return {};
        }
        if (allowed) return last_ + " raised nothing";
        std::deque<std::uint8_t> expected_queue = queued_before;
        for (std::uint8_t key : keys_.delivered) expected_queue.push_back(as_read(key, caps_lock_));
        const std::string expected(expected_queue.begin(), expected_queue.begin() + count);
        expected_queue.erase(expected_queue.begin(), expected_queue.begin() + count);
        if (vars_->key.view() != expected) return last_ + " gave other keys than typed";
        if (rt_.keyboard().queued() != expected_queue) return last_ + " left the wrong keys queued";
        return {};
      }
      case 7: {  // set_keyboard_flags
        const std::int16_t value = reader_->argument();
        describe("set_keyboard_flags(", value, ")");
        const bool valid = static_cast<std::uint16_t>(value) <= 255;
        const std::uint8_t before = rt_.keyboard().flags().value;
        try {
          rt_.set_keyboard_flags(value);
        } catch (const RuntimeError& e) {
          if (valid) return last_ + " raised " + std::to_string(e.code());
          if (rt_.keyboard().flags().value != before) return last_ + " failed but changed the flags";
          return expect_code(last_, e.code(), 6, used_before);
        }
        if (!valid) return last_ + " raised nothing";
        if (rt_.keyboard().flags().value != value) return last_ + " set other flags";
        caps_lock_ = (value & 64) != 0;
        return {};
      }
      case 8: {  // chr
        const std::int16_t code = reader_->argument();
        const std::size_t slot = reader_->byte() % kSlots;
        describe("chr(", code, ")");
        const std::optional<int> allowed = first_failure({{code < 0 || code > 255, 5}, {!room_for(1), 14}});
        try {
          slots_[slot] = console::chr(code);
        } catch (const RuntimeError& e) {
          return expect_code(last_, e.code(), allowed, used_before);
        }
        if (allowed) return last_ + " raised nothing";
        return string_result(last_, slot, std::string(1, static_cast<char>(code)));
      }
      case 9: {  // repeat_char
        const std::int16_t count = reader_->argument(), code = reader_->argument();
        const std::size_t slot = reader_->byte() % kSlots;
        describe("repeat_char(", count, ", ", code, ")");
        const std::optional<int> allowed = first_failure({{code < 0 || code > 255 || count < 0, 5},
                                                          {count > 32750, 15},
                                                          {!room_for(static_cast<std::size_t>(count)), 14}});
        try {
          slots_[slot] = console::repeat_char(count, code);
        } catch (const RuntimeError& e) {
          return expect_code(last_, e.code(), allowed, used_before);
        }
        if (allowed) return last_ + " raised nothing";
        return string_result(last_, slot, std::string(static_cast<std::size_t>(count), static_cast<char>(code)));
      }
      case 10: {  // concat of two held values (possibly the same one)
        const std::size_t left = reader_->byte() % kSlots, right = reader_->byte() % kSlots,
                          into = reader_->byte() % kSlots;
        std::string joined = model_slots_[left] + model_slots_[right];
        describe("concat of ", model_slots_[left].size(), " and ", model_slots_[right].size(), " bytes");
        const std::optional<int> allowed = first_failure({{joined.size() > 32750, 15}, {!room_for(joined.size()), 14}});
        try {
          slots_[into] = console::concat(slots_[left], slots_[right]);
        } catch (const RuntimeError& e) {
          return expect_code(last_, e.code(), allowed, used_before);
        }
        if (allowed) return last_ + " raised nothing";
        return string_result(last_, into, std::move(joined));
      }
      case 11: {  // compare_strings: bytes as unsigned, a prefix is the smaller
        const std::size_t left = reader_->byte() % kSlots, right = reader_->byte() % kSlots;
        describe("compare_strings");
        const auto& a = model_slots_[left];
        const auto& b = model_slots_[right];
        const auto expected = std::lexicographical_compare_three_way(
            a.begin(), a.end(), b.begin(), b.end(),
            [](char x, char y) { return static_cast<std::uint8_t>(x) <=> static_cast<std::uint8_t>(y); });
        if (console::compare_strings(slots_[left], slots_[right]) != expected) return last_ + " ordered wrongly";
        return {};
      }
      case 12: {  // randomize and rnd
        describe("randomize and rnd");
        if (reader_->flag()) rt_.randomize(any_double());
        const double r = rt_.rnd();
        if (!(r >= 0.0 && r < 1.0)) return "rnd gave " + std::to_string(r);
        const double row = console::floor_int(r * 20) + 1;
        if (row < 1 || row > 20) return "a random row of " + std::to_string(row);
        return {};
      }
      case 13: {  // an integer store, then the statement-end check
        const double value = any_double();
        describe("integer store and statement end");
        rt_.to_integer(value);
        try {
          rt_.end_statement();
        } catch (const RuntimeError& e) {
          static const std::set<int> kFaults = {5, 6, 11};
          if (!kFaults.contains(e.code())) return last_ + " raised " + std::to_string(e.code());
        }
        return {};
      }
      case 14: {  // clear_variables: the console and the keyboard stay
        describe("clear_variables");
        const std::deque<std::uint8_t> queued = rt_.keyboard().queued();
        const std::uint8_t flags = rt_.keyboard().flags().value;
        rt_.clear_variables();
        if (!vars_->key.empty()) return last_ + " kept the key variable";
        if (rt_.random().state() != console::Random::kStartState) return last_ + " kept the generator state";
        if (rt_.keyboard().queued() != queued || rt_.keyboard().flags().value != flags) {
          return last_ + " touched the keyboard";
        }
        return {};
      }
      case 15: {  // chain_to: the named file exists or not; nothing changes either way
        std::string_view name = "DREVAV4.DAT";
        if (reader_->flag()) name = model_slots_[reader_->byte() % kSlots];
        describe("chain_to");
        if (!room_for(name.size())) return {};
        const StringValue file_name(name);
        const std::size_t used_with_name = console::StringSpace::used();
        try {
          rt_.chain_to(file_name);
        } catch (const console::HandedOver& handed) {
          if (handed.path != "DREVAV4.DAT") return last_ + " handed over to " + handed.path;
          return {};
        } catch (const RuntimeError& e) {
          return expect_code(last_, e.code(), 53, used_with_name);
        }
        return last_ + " came back";
      }
      case 16: {  // the screen taken over with the display's cursor anywhere
        const Position display{reader_->argument(), reader_->argument()};
        describe("take-over at ", display.row, ",", display.column);
        model_.take_over(display);
        console::take_over(rt_.console(), display);
        return {};
      }
      default: {  // the report of an error
        const int code = 1 + reader_->byte();
        const std::uint32_t position = reader_->u32();
        describe("error report");
        model_.error_report(code, RuntimeError(code, console::Site::fixed(position)).position());
        console::write_error_report(rt_.console(), RuntimeError(code, console::Site::fixed(position)));
        return {};
      }
    }
  }

  const Console fresh_screen_;
  ByteReader* reader_ = nullptr;
  InputKeys keys_;
  headless::FixedClock clock_;
  headless::RecordingLoader loader_;
  console::Runtime rt_;
  Variables* vars_;  // owned by rt_
  ScreenModel model_;
  std::array<StringValue, kSlots> slots_;
  std::array<std::string, kSlots> model_slots_;
  bool caps_lock_ = false;
  std::string last_ = "the start";
};

}  // namespace

std::string console_operations(std::span<const std::uint8_t> data) {
  const std::size_t used_at_start = console::StringSpace::used();
  std::string broken;
  {
    static Run run;
    ByteReader reader(data);
    broken = run.go(reader);
  }
  if (broken.empty() && console::StringSpace::used() != used_at_start) {
    return "string space not given back: " + std::to_string(console::StringSpace::used() - used_at_start) +
           " bytes still taken";
  }
  return broken;
}

}  // namespace fuzz
