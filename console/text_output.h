// Writing text into the console: the fit rule, wrapping, the deferred
// scroll at the bottom of the scroll region, and the number format.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "console/screen.h"

namespace console {

// Writes the bytes at the cursor, each one a glyph. No line end.
void print_text(Console& console, std::span<const std::uint8_t> text);
// Writes the number in the print format, exactly as print_text writes it.
// An infinite or undefined value raises error 6 and writes nothing.
void print_number(Console& console, float value);
// Ends the current line.
void new_line(Console& console);

// The print format: sign (blank or "-"), up to 7 significant digits in
// plain or scientific form, then one blank.
std::string format_number(float value);

}  // namespace console
