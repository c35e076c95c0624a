// The notation in which a capture names the keys the program reads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// A key list that cannot be read; what() names the bad part and where it
// starts (1-based character position in the list).
class KeyNotationError : public std::runtime_error {
 public:
  KeyNotationError(const std::string& message, std::size_t position)
      : std::runtime_error(message), position_(position) {}
  std::size_t position() const { return position_; }

 private:
  std::size_t position_;  // 1-based
};

// Reads a key list into the character codes the program receives, in order.
//   a plain character    its own code as the program reads it ("Y" is the
//                        capital the menu wants, "y" the small letter);
//                        other UTF-8 characters give their code page 437 code
//   <enter> <esc> <space> <tab> <bs>                 13 27 32 9 8
//   <up> <down> <left> <right> <home> <end> <pgup> <pgdn> <ins> <del>
//   <f1> ... <f12>                                   0 (keys without a character)
//   <ctrl-a> ... <ctrl-z>                            1 ... 26
//   <NNN>                                            the code NNN, 0-255
//   <lt> or <<>                                      a literal '<'
// Names are case-insensitive. A '>' on its own is a plain character.
std::vector<std::uint8_t> parse_keys(std::string_view notation);

// The help text's summary of the notation.
extern const char* const kKeyNotationHelp;

}  // namespace console
