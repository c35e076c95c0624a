#include "console/utf8.h"

namespace console {

long Utf8Decoder::start(std::uint8_t byte) {
  low_ = 0x80;
  high_ = 0xBF;
  if (byte < 0x80) return byte;
  if (byte >= 0xC2 && byte <= 0xDF) {
    value_ = byte & 0x1Fu;
    needed_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    value_ = byte & 0x0Fu;
    needed_ = 2;
    if (byte == 0xE0) low_ = 0xA0;   // no overlong forms
    if (byte == 0xED) high_ = 0x9F;  // no surrogates
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    value_ = byte & 0x07u;
    needed_ = 3;
    if (byte == 0xF0) low_ = 0x90;   // no overlong forms
    if (byte == 0xF4) high_ = 0x8F;  // nothing above U+10FFFF
  } else {
    return kReplacementCharacter;  // a continuation byte alone, C0, C1, F5-FF
  }
  return -1;
}

Utf8Decoder::Step Utf8Decoder::feed(std::uint8_t byte) {
  Step step;
  if (needed_ == 0 && byte < 0x80) {
    step.points[step.count++] = byte;
    return step;
  }
  if (needed_ != 0) {
    if (byte >= low_ && byte <= high_) {
      value_ = (value_ << 6) | (byte & 0x3Fu);
      low_ = 0x80;
      high_ = 0xBF;
      if (--needed_ == 0) step.points[step.count++] = value_;
      return step;
    }
    // Cut short: what came so far is one U+FFFD, and this byte is read on
    // its own.
    needed_ = 0;
    step.points[step.count++] = kReplacementCharacter;
    step.cut_short = true;
  }
  const long point = start(byte);
  if (point >= 0) step.points[step.count++] = static_cast<char32_t>(point);
  return step;
}

bool Utf8Decoder::flush() {
  if (needed_ == 0) return false;
  needed_ = 0;
  return true;
}

Utf8Character utf8_character_at(std::string_view text, std::size_t at) {
  Utf8Decoder decoder;
  for (std::size_t k = at; k < text.size(); ++k) {
    const Utf8Decoder::Step step = decoder.feed(static_cast<std::uint8_t>(text[k]));
    if (step.count == 0) continue;  // the sequence goes on
    if (step.cut_short) return {kReplacementCharacter, k - at, false};
    return {step.points[0], k - at + 1, step.points[0] != kReplacementCharacter || k > at};
  }
  return {kReplacementCharacter, text.size() - at, false};  // cut short by the end
}

}  // namespace console
