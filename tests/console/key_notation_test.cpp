// The key notation of --keys, read as a list of key codes.
#include "console/key_notation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace console {
namespace {

// Each case pairs a notation with the codes it must read as. Names in angle brackets match in any
// letter case, as "<F5>", "<Ctrl-Z>" and "<ENTER>" show. Cursor, editing and function keys all
// read as code 0.
TEST(KeyNotation, ReadsCharactersNamesAndCodes) {
  struct Case {
    const char* notation;
    std::vector<std::uint8_t> codes;
  };
  // "<lt>" and a bare "<" both give '<', while a lone ">" is an ordinary character. "ß░" is two
  // UTF-8 characters that must come out as the single bytes 225 and 176.
  const Case cases[] = {
      {"YNQ", {'Y', 'N', 'Q'}},
      {"y t", {'y', ' ', 't'}},
      {"", {}},
      {"<enter><esc><space><tab><bs>", {13, 27, 32, 9, 8}},
      {"<up><down><left><right><home><end><pgup><pgdn><ins><del>", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"<f1><F5><f10><f12>", {0, 0, 0, 0}},
      {"<ctrl-a><ctrl-c><Ctrl-Z>", {1, 3, 26}},
      {"<0><65><255><007>", {0, 65, 255, 7}},
      {"<lt><<>a", {'<', '<', 'a'}},
      {"a>b", {'a', '>', 'b'}},
      {"<ENTER>x", {13, 'x'}},
      {"ß░", {225, 176}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_keys(c.notation), c.codes) << c.notation;
  }
}

TEST(KeyNotation, BadNotationSaysWhatAndWhere) {
  struct Case {
    const char* notation;
    // The 1-based place where the fault starts: 3 for the '<' of "ab<nope>". For "a<b<c>" it is 2,
    // the first '<', which has no closing '>' before the next '<'.
    std::size_t position;
    const char* mentions;
  };
  const Case cases[] = {
      {"ab<nope>", 3, "<nope>"},
      {"<f13>", 1, "<f13>"},
      {"<f0>", 1, "<f0>"},
      {"<ctrl-1>", 1, "<ctrl-1>"},
      {"x<>", 2, "<>"},
      {"<256>", 1, "0-255"},
      {"YN<enter", 3, "unclosed"},
      {"a<b<c>", 2, "unclosed"},
      {"€", 1, "code page 437"},
      {"ab\xff", 3, "UTF-8"},
      {"a\xc0\xaf", 2, "UTF-8"},      // an overlong '/'
      {"\xed\xa0\x80", 1, "UTF-8"},  // a surrogate
      {"Y\xe2\x94", 2, "UTF-8"},      // cut short by the end
  };
  for (const Case& c : cases) {
    try {
      parse_keys(c.notation);
      ADD_FAILURE() << c.notation << " was accepted";
    } catch (const KeyNotationError& e) {
      // The message must name the fault (the bad name, the range, "unclosed", "UTF-8" or "code
      // page 437") and also quote the same position that position() returns.
      EXPECT_EQ(e.position(), c.position) << c.notation;
      const std::string message = e.what();
      EXPECT_NE(message.find(c.mentions), std::string::npos) << c.notation << ": " << message;
      EXPECT_NE(message.find("position " + std::to_string(c.position)), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace console
