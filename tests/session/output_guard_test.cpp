// The guard in front of libvterm: what it passes is its own canonical form,
// the same in whatever pieces the output comes, and unchanged when read
// again; what it cannot write so is dropped whole. And the module's screen
// survives what broke libvterm before.
#include "session/output_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.h"
#include "session/vterm_console.h"

namespace session {
namespace {

std::string filtered(const std::string& in, std::size_t piece = 0) {
  OutputGuard guard;
  std::string out;
  if (piece == 0) piece = in.size() + 1;
  for (std::size_t at = 0; at < in.size(); at += piece) {
    guard.filter(std::span<const char>(in).subspan(at, std::min(piece, in.size() - at)), out);
  }
  return out;
}

std::string parameters(int count, const std::string& separator = ";") {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i == 0 ? "" : separator) + std::to_string(i % 10);
  return out;
}

const std::string kReplacement = "\xef\xbf\xbd";  // U+FFFD

struct Case {
  std::string in;
  std::string out;
};

// Every case in pieces of several sizes, and its output read again.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    for (std::size_t piece : {0, 1, 2, 7}) {
      EXPECT_EQ(filtered(c.in, piece), c.out) << "input " << ::testing::PrintToString(c.in) << " in pieces of " << piece;
    }
    EXPECT_EQ(filtered(c.out), c.out) << "output " << ::testing::PrintToString(c.out) << " read again";
  }
}

TEST(OutputGuard, PassesWhatIsCanonicalUnchanged) {
  std::vector<Case> cases;
  for (const std::string& text : {
           std::string("plain text\r\n\t\b\a"),
           "\x1b[" + parameters(kMostParameters) + "m",  // just within
           std::string("\x1b[38:2::1:2:3mX\x1b[48;5;17m"),
           std::string("\x1b[?25l\x1b[2J\x1b[1;1H\x1b[;5H\x1b[m"),
           std::string("\x1b[>4;1m\x1b[?2026h\x1b[2 q\x1b[!p"),
           std::string("\x1b]11;rgb:00/00/aa\x1b\\\x1b]111\x1b\\"),
           std::string("\x1bP$qm\x1b\\\x1bP$qr\x1b\\\x1bP$q q\x1b\\\x1bP$q\"q\x1b\\"),  // status requests
           std::string("\x1b(B\x1b)0\x1b#8\x1b 7\x1b=\x1b>\x1b" "c\x1bM\x1b" "D\x1b" "E"),
           std::string(100, ';'),  // separators outside a sequence are only text
           std::string("\xc4\x9b\xe2\x94\x80\xf0\x9f\x98\x80\xef\xbf\xbd"),  // UTF-8, some bytes like 8-bit controls
       }) {
    cases.push_back({text, text});
  }
  expect_cases(cases);
}

TEST(OutputGuard, WritesOtherFormsOfWhatItUnderstandsCanonically) {
  expect_cases({
      // OSC ended with BEL, or with ST as an 8-bit control in UTF-8.
      {"\x1b]11;rgb:aa/00/00\a!", "\x1b]11;rgb:aa/00/00\x1b\\!"},
      {"\x1b]11;#aa0000\xc2\x9c!", "\x1b]11;#aa0000\x1b\\!"},
      // 8-bit controls in UTF-8: CSI, NEL, RI.
      {"\xc2\x9b" "1mA\xc2\x85\xc2\x8d", "\x1b[1mA\x1b" "E\x1bM"},
      // Numbers: leading zeros go, values stop at the largest.
      {"\x1b[007;0001H", "\x1b[7;1H"},
      {"\x1b[99999999999999999999C", "\x1b[65535C"},
      // A control inside a sequence acts where it stands: before it.
      {"\x1b[1\r;2\nH", "\r\n\x1b[1;2H"},
      {"\x1b\n[2;3m", "\n\x1b[2;3m"},
      {"\x1b]11;rgb:00/00/aa\r\n\a", "\x1b]11;rgb:00/00/aa\x1b\\"},  // no place in a string
      // REP: the last character again, at most a screenful; nothing before
      // any character.
      {"a\x1b[3b", "aaaa"},
      {"\xc3\xa9\x1b[b\x1b[0b", "\xc3\xa9\xc3\xa9\xc3\xa9"},
      {"\x1b[b\x1b[5bX", "X"},
      {"x\x1b[65535b", std::string(1 + kLongestRepeat, 'x')},
  });
}

TEST(OutputGuard, ReadsBrokenUtf8AsReplacementCharacters) {
  expect_cases({
      {"\x80" "A", kReplacement + "A"},                                   // a continuation byte alone
      {"\xe2\x82" "A", kReplacement + "A"},                               // cut short by a character
      {"\xe2\x82\x1b[1m", kReplacement + "\x1b[1m"},                     // ... and by ESC
      {"\xc0\xaf", kReplacement + kReplacement},                          // overlong
      {"\xed\xa0\x80", kReplacement + kReplacement + kReplacement},       // a surrogate
      {"\xf4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},  // above U+10FFFF
      {"\x9b" "1m", kReplacement + "1m"},                                 // a raw 8-bit CSI is no control
      {"\xfe\xff", kReplacement + kReplacement},
  });
}

TEST(OutputGuard, DropsWhatItCannotWriteCanonicallyWhole) {
  const std::string seventeen = "\x1b[" + parameters(kMostParameters + 1) + "m";
  expect_cases({
      {seventeen + "after", "after"},
      {"\x1b[" + parameters(kMostParameters + 1, ":") + "mX", "X"},  // sub-parameters count too
      {"\x1b[?" + parameters(40) + " qY", "Y"},
      // An intermediate does not end an escape: '[' after it opens no
      // sequence, and is dropped with it (the interpreter took it for one).
      {"\x1b/[?;;;;;;;3;;;;;;;;;;11;3ed", "?;;;;;;;3;;;;;;;;;;11;3ed"},
      {"\x1b*[" + parameters(30) + "mA", parameters(30) + "mA"},
      {"\x1b-]0;title\aB", "0;title\aB"},
      {"\x1b(P1;2|x", "1;2|x"},
      // Malformed control sequences: a leader among the parameters, a
      // parameter after an intermediate, too many intermediates, a
      // character that is not ASCII (which it takes along).
      {"\x1b[1?hA\x1b[1$2pB\x1b[1 !\"pC\x1b[1\xc3\xa9mD", "ABCmD"},
      // Cut short: by CAN, SUB, ESC, an 8-bit control.
      {"\x1b[1;2\x18" "A\x1b[3\x1a" "B\x1b[4\x1b" "7C", "A" "B\x1b" "7C"},
      {"\x1b]11;rgb:aa/00/00\x18!\x1b]11;x\x1b" "c", "!\x1b" "c"},
      {"\x1b]0;\xc3\xa9t\xc3\xa9\a!", "!"},  // text a string may not hold
      {"\x1b]0;" + std::string(kLongestString + 1, 'x') + "\a!", "!"},
      // DCS other than the status requests the interpreter answers: an
      // unknown request (answered with undefined behaviour), a reply, a
      // picture, and a known request with more after it.
      {"\x1bP$qq\x1b\\\x1bP$q\x1b\\\xc2\x90" "1$r0m\xc2\x9c\x1bPq#0~\x1b\\\x1bP$qmm\a!", "!"},
      // Strings no screen shows: SOS, PM, APC.
      {"\x1bXsos\x1b\\\x1b^pm\a\x1b_apc\x1b\\!", "!"},
      // Controls that do nothing on a screen, ST alone, other C1 controls.
      {std::string("\0\x01\x05\x7f\x1b\\\xc2\x80\xc2\x9a", 10) + "!", "!"},
      // ESC and then a character that is not ASCII.
      {"\x1b\xc3\xa9!", "!"},
  });
}

// Both inputs that broke libvterm before: a sequence of too many
// parameters opened after an intermediate (a crash), and REP before any
// character (a hang). The screen survives them and shows what came after.
TEST(OutputGuard, TheModulesScreenSurvivesWhatBrokeTheInterpreter) {
  const std::vector<std::string> outputs = {
      "\x1b/[?;;;;;;;3;;;;;;;;;;11;3ed",
      "\x1b*[?;;;;;;;3;;;;;;;;;;11;3ed",
      "\x1b\n[2;2;2;2;2;2;2;2;2;2;2;2;2;2;2;2;2;2;2;2;\r\nm\x1b[b;5m44link\x18\x1b[3;3;3;3;3;3;3;3;3;3;3;3;3;3;3;3;3;3;3;3;\x1b" "c",
      "\x1b[" + std::string(32, ';') + "m\x1b[" + parameters(1000) + "m",
      // 4 MB at once: handed over in pieces, not on the stack in one call.
      std::string(4 << 20, 'A'),
  };
  for (const std::string& output : outputs) {
    console::Console start;
    VtermConsole screen(start);
    screen.feed(output);
    screen.feed("\x1b[2J\x1b[1;1H\x1b[0mSURVIVED");
    EXPECT_EQ(screen.console().at(1, 1).glyph, 'S') << ::testing::PrintToString(output.substr(0, 40));
    EXPECT_EQ(screen.console().at(1, 8).glyph, 'D');
    EXPECT_EQ(screen.console().at(1, 8).attribute, 0x07);
    EXPECT_EQ(screen.console().at(2, 1).glyph, ' ');
  }
}

}  // namespace
}  // namespace session
