// The machine the script runs on: the console, the keyboard, the clock and
// generator, the program's variables and program control, as one set of
// statements. Every statement that can raise takes its call site, so an
// error is reported at the place of the script that caused it.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "console/clock_random.h"
#include "console/compat.h"
#include "console/errors.h"
#include "console/keyboard.h"
#include "console/program_control.h"
#include "console/screen.h"
#include "console/strings.h"

namespace console {

class Runtime {
 public:
  Runtime(KeySource& keys, Clock& clock, ModuleLoader& loader);

  void set_color(Arg fg, Arg bg = {}, Arg border = {}, Site site = std::source_location::current());
  void clear_screen();
  void locate(Arg row, Arg column, std::int16_t cursor_flag = 0, Site site = std::source_location::current());
  void print_text(const StringValue& text);
  void print_number(float value, Site site = std::source_location::current());
  void new_line();

  StringValue read_keys(std::int16_t count, Site site = std::source_location::current());
  void set_keyboard_flags(std::int16_t value, Site site = std::source_location::current());

  double timer_seconds();
  // A finite seed beyond single precision records an overflow.
  void randomize(double seed);
  double rnd();

  // The script's arithmetic, in the precision of the left operand: the
  // result, with any fault it makes recorded for the statement-end check.
  template <std::floating_point T>
  T add(T left, std::type_identity_t<T> right) {
    return recorded(Operation::kAdd, left, right, left + right);
  }
  template <std::floating_point T>
  T subtract(T left, std::type_identity_t<T> right) {
    return recorded(Operation::kSubtract, left, right, left - right);
  }
  template <std::floating_point T>
  T multiply(T left, std::type_identity_t<T> right) {
    return recorded(Operation::kMultiply, left, right, left * right);
  }
  template <std::floating_point T>
  T divide(T left, std::type_identity_t<T> right) {
    return recorded(Operation::kDivide, left, right, left / right);
  }

  // Stores a number into an integer variable (rounding to nearest); a value
  // out of range records overflow for the statement-end check.
  std::int16_t to_integer(double value);
  // The check after a statement of arithmetic: raises a pending fault.
  void end_statement(Site site = std::source_location::current());

  // Resets the variables, the string space, the generator, the error state
  // and any pending fault. The console and the keyboard are not touched.
  void start_program();
  void clear_variables();
  // Ends the program; the entry restores the display.
  [[noreturn]] void end_program();
  // Starts the module in the named file in place of the program; comes back
  // only by raising RuntimeError.
  [[noreturn]] void chain_to(const StringValue& file_name, Site site = std::source_location::current());

  Console& console() { return console_; }
  const Console& console() const { return console_; }
  Keyboard& keyboard() { return keyboard_; }
  const Keyboard& keyboard() const { return keyboard_; }
  Random& random() { return random_; }
  // The program's variables, null until the program gives them; they are
  // reset with the rest of the program's state.
  ProgramVariables* variables() { return variables_.get(); }
  void set_variables(std::unique_ptr<ProgramVariables> variables) { variables_ = std::move(variables); }

 private:
  template <std::floating_point T>
  T recorded(Operation operation, T left, T right, T result) {
    fault_.record_operation(operation, left, right, result);
    return result;
  }

  Console console_;
  Keyboard keyboard_;
  Clock* clock_;
  ModuleLoader* loader_;
  Random random_;
  std::unique_ptr<ProgramVariables> variables_;
  PendingFault fault_;
};

}  // namespace console
