/*
 * Raises a statement's pending arithmetic fault, falling back on the floating-point unit's
 * exception flags when none was recorded. Also builds the file name a hand-over opens and writes a
 * run-time error's report into the console.
 */
#include "console/program.h"

#include <cfenv>
#include <string>

#include "console/text_output.h"

namespace console {

// When several flags are raised, division by zero wins over overflow, and overflow wins over an
// invalid operation.
void PendingFault::check(Site site) {
  if (code_ == 0) {
    if (std::fetestexcept(FE_DIVBYZERO)) {
      code_ = code::kDivisionByZero;
    } else if (std::fetestexcept(FE_OVERFLOW)) {
      code_ = code::kOverflow;
    } else if (std::fetestexcept(FE_INVALID)) {
      code_ = code::kIllegalFunctionCall;
    }
  }
  // The code is copied first because clear zeroes both the code and the flags; clearing before
  // raising gives the next statement a clean start.
  const int pending = code_;
  clear();
  if (pending != 0) raise_error(pending, site);
}

void PendingFault::clear() {
  code_ = 0;
  std::feclearexcept(FE_ALL_EXCEPT);
}

std::string module_file_name(std::span<const std::uint8_t> name) {
  // The name is cut before the extension is added, so the result can reach 260 bytes. For example,
  // GAME becomes GAME.KVT, GAME.BAS stays as it is, and DIR\X becomes DIR\X.KVT.
  std::string file(reinterpret_cast<const char*>(name.data()), name.size() < 256 ? name.size() : 256);
  bool has_extension = false;
  for (std::size_t looked = 0; looked < 4 && looked < file.size(); ++looked) {
    const char c = file[file.size() - 1 - looked];
    if (c == '\\') break;
    if (c == '.') {
      has_extension = true;
      break;
    }
  }
  if (!has_extension) file += ".KVT";
  return file;
}

void write_error_report(Console& console, const RuntimeError& error) {
  console.set_current_attribute(kDefaultAttribute);
  new_line(console);
  // Four items, each written by the output rules on its own.
  const std::string pieces[] = {"Error", " " + std::to_string(error.code()), " at pgm-ctr:",
                                " " + std::to_string(error.position())};
  for (const std::string& piece : pieces) {
    print_text(console, std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
  }
}

}  // namespace console
