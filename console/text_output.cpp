#include "console/text_output.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/errors.h"

namespace console {

void new_line(Console& console) {
  if (console.scroll_pending()) console.scroll();
  Position p = console.cursor();
  p.column = 1;
  p.row += 1;
  if (p.row > kScrollRegionRows) {
    console.scroll();
  } else {
    console.set_cursor(p);
  }
}

void print_text(Console& console, std::span<const std::uint8_t> text) {
  const auto length = text.size();
  if (length == 0) return;
  // Fit rule: a text of at most one line that would pass column 80 starts on
  // the next line. While a scroll is pending the column counts as 0.
  const int column = console.scroll_pending() ? 0 : console.cursor().column;
  if (length <= static_cast<std::size_t>(kColumns) && column + static_cast<int>(length) - 1 > kColumns) {
    new_line(console);
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (console.scroll_pending()) console.scroll();
    Position p = console.cursor();
    console.at(p.row, p.column) = Cell{text[i], console.current_attribute()};
    p.column += 1;
    if (p.column > kColumns) {
      p.column = 1;
      p.row += 1;
      if (p.row > kScrollRegionRows) {
        // Written on row 24 or 25: the cursor goes to a fresh row 24, now if
        // more bytes follow, else on the next output.
        p.row = kScrollRegionRows;
        console.set_cursor(p);
        if (i + 1 < length) {
          console.scroll();
        } else {
          console.set_scroll_pending(true);
        }
        continue;
      }
    }
    console.set_cursor(p);
  }
}

std::string format_number(float value) {
  if (!std::isfinite(value)) raise_error(code::kOverflow);
  std::string out(1, std::signbit(value) && value != 0.0f ? '-' : ' ');
  if (value == 0.0f) return out + "0 ";
  // Whole numbers of up to 7 digits are written as they are.
  const float magnitude = std::fabs(value);
  if (magnitude < 1e7f && magnitude == std::trunc(magnitude)) {
    return out + std::to_string(static_cast<long>(magnitude)) + ' ';
  }

  // Seven significant digits, a digit 5 or more in the eighth place rounding
  // up. glibc prints the exact decimal expansion of the value, so the
  // rounding is done here on those digits rather than by printf, which
  // would round exact ties to even.
  char buffer[192];
  std::snprintf(buffer, sizeof buffer, "%.150e", std::fabs(static_cast<double>(value)));
  std::string digits;
  digits += buffer[0];
  digits.append(buffer + 2, 7);  // eight significant digits
  const char* exponent_text = std::strchr(buffer, 'e');
  int exponent10 = std::atoi(exponent_text + 1);  // value = d.ddd… × 10^exponent10
  const bool round_up = digits[7] >= '5';
  digits.pop_back();
  if (round_up) {
    int i = 6;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      digits[static_cast<std::size_t>(i)] += 1;
    } else {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      exponent10 += 1;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int k = static_cast<int>(digits.size());
  const int e = exponent10 + 1;  // value = 0.d1…dk × 10^e

  if (k <= e && e <= 7) {
    out += digits;
    out.append(static_cast<std::size_t>(e - k), '0');
  } else if (0 < e && e < k) {
    out += digits.substr(0, static_cast<std::size_t>(e));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(e));
  } else if (e <= 0 && k - e <= 7) {
    out += '.';
    out.append(static_cast<std::size_t>(-e), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'E';
    out += e - 1 >= 0 ? '+' : '-';
    out += std::to_string(std::abs(e - 1));
  }
  out += ' ';
  return out;
}

void print_number(Console& console, float value) {
  const std::string text = format_number(value);
  print_text(console, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace console
