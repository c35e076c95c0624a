// String values: byte strings of code page 437 codes, at most 32,750 long,
// kept in a string space of fixed size.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "console/errors.h"

namespace console {

inline constexpr std::size_t kMaxStringLength = 32750;
// Bytes of string data that can exist at once. A module handed over to must
// be built for the same size.
inline constexpr std::size_t kStringSpaceBytes = 65520;
// Each stored value also takes its length word and back pointer.
inline constexpr std::size_t kStringOverheadBytes = 4;

// Accounts for the string space. One per process; values release their
// share when they go.
class StringSpace {
 public:
  static std::size_t used() { return used_; }
  static std::size_t capacity() { return capacity_; }
  // Lets a test shrink the space to reach its limit.
  static void set_capacity(std::size_t bytes) { capacity_ = bytes; }
  static void take(std::size_t bytes);  // raises 14 when there is no room
  static void give_back(std::size_t bytes) { used_ -= bytes; }

 private:
  static inline std::size_t used_ = 0;
  static inline std::size_t capacity_ = kStringSpaceBytes;
};

class StringValue {
 public:
  // The empty value: length 0, no storage.
  StringValue() = default;
  // A new value holding these bytes; raises 15, 14 or 7.
  explicit StringValue(std::span<const std::uint8_t> bytes);
  explicit StringValue(std::string_view bytes);

  // Copying makes a second stored value, so two holders never share one.
  StringValue(const StringValue& other);
  StringValue& operator=(const StringValue& other);
  // Moving hands the stored value over without copying.
  StringValue(StringValue&& other) noexcept;
  StringValue& operator=(StringValue&& other) noexcept;
  ~StringValue();

  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()};
  }
  std::string_view view() const { return bytes_; }
  std::uint8_t operator[](std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }

 private:
  void release() noexcept;
  std::string bytes_;
};

// A one-byte value; code outside 0-255 raises 5.
StringValue chr(std::int16_t code, Site site = std::source_location::current());
// count copies of one byte; a bad code or a negative count raises 5, a count
// above 32,750 raises 15.
StringValue repeat_char(std::int16_t count, std::int16_t code, Site site = std::source_location::current());
// left followed by right; a result above 32,750 bytes raises 15. Both stay
// with their holders.
StringValue concat(const StringValue& left, const StringValue& right, Site site = std::source_location::current());

// A string expression of several pieces, joined by concat from the left:
//   rt.print_text(Concat() << chr(201) << repeat_char(77, 205) << chr(187));
// Each << joins the line so far and the next piece, then releases both, so
// only the result stays; a piece is made only after the join before it
// (<< evaluates its left side first). So at most the line, one piece and
// their join take string space at once.
class Concat {
 public:
  explicit Concat(Site site = std::source_location::current()) : site_(site) {}
  Concat&& operator<<(StringValue&& piece) &&;
  // The joined value; empty when no piece was given.
  operator StringValue() && { return std::move(line_); }

 private:
  StringValue line_;
  Site site_;
};
// Byte-wise, unsigned, case-sensitive; a shorter prefix is the smaller.
std::strong_ordering compare_strings(const StringValue& left, const StringValue& right);
inline bool operator==(const StringValue& a, const StringValue& b) { return compare_strings(a, b) == 0; }

// A script text constant written in UTF-8 in the source, as a new value of
// code page 437 codes.
StringValue text(std::string_view utf8, Site site = std::source_location::current());

}  // namespace console
