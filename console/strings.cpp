/*
 * Implements string values whose bytes are charged to the process-wide StringSpace counter. Each
 * non-empty value takes its length plus 4 bytes when it is made and gives them back on release. A
 * copy is charged again, while a move hands over the charge without touching the counter. chr,
 * repeat_char, concat and text check their limits first, raising with the caller's site, and then
 * build the value through at_site with that site. Concat chains joins so that only the running
 * line and one piece are held at once.
 */
#include "console/strings.h"

#include <cstring>
#include <new>

#include "console/cp437.h"
#include "console/errors.h"

namespace console {

namespace {

// An empty value costs nothing, and 10 bytes cost 14.
std::size_t stored_size(std::size_t length) { return length == 0 ? 0 : length + kStringOverheadBytes; }

}  // namespace

void StringSpace::take(std::size_t bytes) {
  // With a capacity of 65520 and 65510 bytes used, a request for 14 bytes raises 14.
  if (bytes > capacity_ - used_) raise_error(code::kOutOfStringSpace);
  used_ += bytes;
}

StringValue::StringValue(std::string_view bytes) {
  // The length is checked before any space is charged, so a string that is too long costs nothing.
  if (bytes.size() > kMaxStringLength) raise_error(code::kStringTooLong);
  StringSpace::take(stored_size(bytes.size()));
  try {
    bytes_.assign(bytes);
  } catch (const std::bad_alloc&) {
    // Returns the share taken just above, so the counter matches the values that exist.
    StringSpace::give_back(stored_size(bytes.size()));
    raise_error(code::kOutOfMemory);
  }
}

StringValue::StringValue(std::span<const std::uint8_t> bytes)
    : StringValue(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) {}

StringValue::StringValue(const StringValue& other) : StringValue(other.view()) {}

StringValue& StringValue::operator=(const StringValue& other) {
  if (this != &other) {
    StringValue copy(other);  // the new value is in place before the old one goes
    *this = std::move(copy);
  }
  return *this;
}

// Clearing leaves the moved-from value with size 0, so its later release gives back nothing and
// the charge moves with the bytes.
StringValue::StringValue(StringValue&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }

StringValue& StringValue::operator=(StringValue&& other) noexcept {
  if (this != &other) {
    // This value's own charge is given back before it takes over the other's.
    release();
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

StringValue::~StringValue() { release(); }

void StringValue::release() noexcept {
  StringSpace::give_back(stored_size(bytes_.size()));
  bytes_.clear();
  bytes_.shrink_to_fit();
}

StringValue chr(std::int16_t code, Site site) {
  if (code < 0 || code > 255) raise_error(code::kIllegalFunctionCall, site);
  const char byte = static_cast<char>(code);
  return at_site(site, [&] { return StringValue(std::string_view(&byte, 1)); });
}

StringValue repeat_char(std::int16_t count, std::int16_t code, Site site) {
  if (code < 0 || code > 255 || count < 0) raise_error(code::kIllegalFunctionCall, site);
  // The count is checked before the temporary std::string of that size is built.
  if (static_cast<std::size_t>(count) > kMaxStringLength) raise_error(code::kStringTooLong, site);
  return at_site(site, [&] { return StringValue(std::string(static_cast<std::size_t>(count), static_cast<char>(code))); });
}

StringValue concat(const StringValue& left, const StringValue& right, Site site) {
  // The sizes are at most 32,750 each, so the sum cannot wrap. 32,000 + 800 raises 15.
  if (left.size() + right.size() > kMaxStringLength) raise_error(code::kStringTooLong, site);
  std::string joined;
  joined.reserve(left.size() + right.size());
  joined.append(left.view());
  joined.append(right.view());
  // Only the StringValue made from joined is charged. The plain buffer is not.
  return at_site(site, [&] { return StringValue(joined); });
}

Concat&& Concat::operator<<(StringValue&& piece) && {
  StringValue right = std::move(piece);  // released when this step ends
  if (line_.empty()) {
    // Moving the piece in charges nothing new and skips the length check, which the piece already
    // passed.
    line_ = std::move(right);  // joining to nothing is the piece itself
  } else {
    line_ = concat(line_, right, site_);  // the old line goes once the join stands
  }
  return std::move(*this);
}

std::strong_ordering compare_strings(const StringValue& left, const StringValue& right) {
  const auto a = left.bytes();
  const auto b = right.bytes();
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  // memcmp orders the first differing bytes as unsigned, as wanted here.
  if (n != 0) {
    // For "AB" against "AC", memcmp is negative at the second byte, so the result is less.
    if (const int order = std::memcmp(a.data(), b.data(), n); order != 0) return order <=> 0;
  }
  // For "AB" against "ABC", the common prefix is equal and 2 < 3 gives less. Two empty values are
  // equal.
  return a.size() <=> b.size();
}

StringValue text(std::string_view utf8, Site site) {
  // The UTF-8 is converted to code page 437 first, so the length limit applies to the converted
  // bytes.
  return at_site(site, [&] { return StringValue(cp437_from_utf8(utf8)); });
}

}  // namespace console
