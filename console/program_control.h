// Program control: the program's variables and their resets, pending
// arithmetic faults, the hand-over to the next module, and the report of a
// run-time error.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>

#include "console/errors.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/strings.h"

namespace console {

// The variables of the program the runtime runs. The runtime keeps them
// and sets them back to their starting values at program start and on
// clear_variables; what they are is the program's own business.
class ProgramVariables {
 public:
  virtual ~ProgramVariables() = default;
  virtual void reset() = 0;
};

// The operations of the script's arithmetic.
enum class Operation { kAdd, kSubtract, kMultiply, kDivide };

// A floating-point fault recorded by the script's arithmetic and raised by
// the check at the end of the statement.
class PendingFault {
 public:
  void record(int error_code) {
    if (code_ == 0) code_ = error_code;
  }
  // Records the fault of one operation, judged from its operands and result
  // rather than the floating-point unit's flags, so that every target finds
  // the same faults: x / 0 (0 / 0 too) is a division by zero, an infinite
  // result from finite operands an overflow, a NaN from operands that are
  // not NaN an invalid operation.
  void record_operation(Operation operation, double left, double right, double result);
  // Raises the pending fault, if there is one.
  void check(Site site);
  void clear() { code_ = 0; }

 private:
  int code_ = 0;  // 0 => none
};

// What the next module finds.
struct HandOverState {
  const Console& console;
  KeyboardFlags flags;
  const std::deque<std::uint8_t>& queued_keys;
};

// Starts a program module in place of the running program.
class ModuleLoader {
 public:
  virtual ~ModuleLoader() = default;
  // Opens and checks the module file named by path and starts it; it comes
  // back only by raising RuntimeError with the code of what went wrong.
  virtual void hand_over(const std::string& path, const HandOverState& state) = 0;
};

// Thrown by a loader whose display goes on after the next module (a window
// shows the module's screen; a headless run only records where it would
// have gone): the hand-over took place, and the module ended with status.
struct HandedOver {
  std::string path;
  int status = 0;
  // The module's screen as it left it, where the display showed it.
  std::optional<Console> screen;
};

// The file a hand-over opens: the name cut to 256 bytes, with ".KVT"
// appended unless a full stop stands among its last four bytes (a
// backslash ends the look-back).
std::string module_file_name(std::span<const std::uint8_t> name);

// Writes the report of an error into the console: on a new line, in light
// grey on black, "Error <code> at pgm-ctr: <position>", no line end.
void write_error_report(Console& console, const RuntimeError& error);

}  // namespace console
