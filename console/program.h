// Program control: the script's variables and their resets, pending
// arithmetic faults, the hand-over to the next module, and the report of a
// run-time error.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>

#include "console/errors.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/strings.h"

namespace console {

// The script's global variables; startProgram and clearVariables set them
// back to these values.
struct ScriptVariables {
  StringValue key;          // every key wait's result
  float backdrop_row = 0;   // fillBackdrop's row counter
  float side_row = 0;       // drawBox's side-row counter, its limit and step
  float side_limit = 0;
  float side_step = 0;
  float colour = 0;         // the colour test's counter
  std::int16_t row = 0;     // the dialogue line's place
  std::int16_t column = 0;
};

// A floating-point fault recorded by the script's arithmetic and raised by
// the check at the end of the statement.
class PendingFault {
 public:
  void record(int error_code) {
    if (code_ == 0) code_ = error_code;
  }
  // Raises the pending fault, or one the floating-point unit has flagged
  // since the last check.
  void check(Site site);
  void clear();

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
  virtual void chain(const std::string& path, const HandOverState& state) = 0;
};

// The file a hand-over opens: the name cut to 256 bytes, with ".KVT"
// appended unless a full stop stands among its last four bytes (a
// backslash ends the look-back).
std::string module_file_name(std::span<const std::uint8_t> name);

// Writes the report of an error into the console: on a new line, in light
// grey on black, "Error <code> at pgm-ctr: <position>", no line end.
void write_error_report(Console& console, const RuntimeError& error);

}  // namespace console
