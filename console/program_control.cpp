/*
 * Judges each arithmetic operation's fault from its operands and result, and keeps the first fault
 * of a statement until the statement-end check raises it. Also builds the file name a hand-over
 * opens and writes a run-time error's report.
 */
#include "console/program_control.h"

#include <cmath>
#include <string>

#include "console/text_output.h"

namespace console {

void PendingFault::record_operation(Operation operation, double left, double right, double result) {
  const bool finite_operands = std::isfinite(left) && std::isfinite(right);
  // This test comes first, so 0 / 0 counts as a division by zero rather than an invalid operation.
  // An infinite or NaN dividend falls through to the later tests, so inf / 0 records nothing.
  if (operation == Operation::kDivide && right == 0 && !std::isnan(left) && !std::isinf(left)) {
    record(code::kDivisionByZero);
  } else if (std::isinf(result) && finite_operands) {
    record(code::kOverflow);
  } else if (std::isnan(result) && !std::isnan(left) && !std::isnan(right)) {
    record(code::kIllegalFunctionCall);
  }
}

// Only the recorded code counts here; the floating-point unit's flags are not read.
void PendingFault::check(Site site) {
  const int pending = code_;
  clear();
  if (pending != 0) raise_error(pending, site);
}

std::string module_file_name(std::span<const std::uint8_t> name) {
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
