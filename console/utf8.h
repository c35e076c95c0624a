// UTF-8 read one byte at a time, so that text cut anywhere into pieces
// reads the same. The rules, those of Unicode's "maximal subpart" practice:
// - a well-formed sequence gives its code point: no overlong forms, no
//   surrogates (U+D800-U+DFFF), nothing above U+10FFFF;
// - every other byte gives U+FFFD: a continuation byte with no lead, a lead
//   byte that no sequence can start with (C0, C1, F5-FF), and a sequence
//   cut short, whose bytes so far give one U+FFFD together; the byte that
//   cut it short is then read afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

class Utf8Decoder {
 public:
  // What one byte completed: nothing yet (a sequence goes on), one code
  // point, or the U+FFFD of a sequence cut short followed by this byte's
  // own reading (a code point, or nothing when it starts a sequence).
  struct Step {
    int count = 0;           // 0, 1 or 2 code points
    char32_t points[2] = {};
    bool cut_short = false;  // points[0] is the U+FFFD of a sequence this byte cut short
  };
  Step feed(std::uint8_t byte);
  // Whether a sequence has begun and is not complete.
  bool pending() const { return needed_ != 0; }
  // Ends a sequence that is pending (the text ended, or a control came
  // between): true when it had begun, and is then one U+FFFD.
  bool flush();

 private:
  // Starts reading at `byte`; returns a code point, or -1 when it begins a
  // sequence.
  long start(std::uint8_t byte);

  char32_t value_ = 0;
  int needed_ = 0;            // continuation bytes still to come
  std::uint8_t low_ = 0x80;   // the range the next continuation byte must
  std::uint8_t high_ = 0xBF;  // fall in (narrower after E0, ED, F0, F4)
};

// The character that begins at `text[at]` (`at` < the text's size): its
// code point and its length in bytes. A malformed sequence is one U+FFFD,
// not well formed, as long as its maximal subpart (at least one byte).
struct Utf8Character {
  char32_t code_point = kReplacementCharacter;
  std::size_t length = 1;
  bool well_formed = false;
};
Utf8Character utf8_character_at(std::string_view text, std::size_t at);

}  // namespace console
