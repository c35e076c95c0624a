// The guard in front of libvterm: sequences with more parameters than it
// holds never reach it, in whatever pieces they come; everything else
// passes unchanged. And the module's screen survives them.
#include "window/csi_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.h"
#include "window/vterm_console.h"

namespace window {
namespace {

std::string filtered(const std::string& in, std::size_t piece = 0) {
  CsiGuard guard;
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

const std::string kSeventeenSgr = "\x1b[0;1;3;4;5;7;9;38;2;1;2;3;48;2;4;5;6m";

TEST(CsiGuard, PassesOrdinaryOutputUnchangedInAnyPieces) {
  const std::vector<std::string> cases = {
      "plain text\r\n",
      "\x1b[" + parameters(kMaxCsiParameters) + "m",  // just within
      "\x1b[38;2;1;2;3;48;2;4;5;6mX",
      "\x1b[?25l\x1b[2J\x1b[1;1H",
      "\x1b]11;rgb:00/00/aa\x07",
      "\x1b(B\x1b[0m",
      // ESC [ after an intermediate is not a sequence's start.
      "\x1b([" + parameters(30),
      // Separators outside any sequence are only text.
      std::string(100, ';'),
      "\xc4\x9b\xe2\x94\x80",  // UTF-8 whose bytes look like controls of 8 bits
  };
  for (const std::string& text : cases) {
    for (std::size_t piece : {0, 1, 3}) EXPECT_EQ(filtered(text, piece), text) << text << " in pieces of " << piece;
  }
}

TEST(CsiGuard, DropsSequencesWithTooManyParametersWholeInAnyPieces) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string start_of_17 = "\x1b[0;1;3;4;5;7;9;38;2;1;2;3;48;2;4;5";
  const std::vector<Case> cases = {
      {kSeventeenSgr + "after", start_of_17 + "\x18" + "after"},
      {"\x1b[" + std::string(16, '1') + std::string(16, ';') + "m!",
       "\x1b[" + std::string(16, '1') + std::string(15, ';') + "\x18!"},
      // Sub-parameters count as parameters.
      {"\x1b[" + parameters(17, ":") + "mX", "\x1b[" + parameters(16, ":") + "\x18X"},
      // A leader, and intermediates before the final byte, belong to it.
      {"\x1b[?" + parameters(40) + " qY", "\x1b[?" + parameters(16) + "\x18Y"},
      // Controls inside still act (and do not end it); ESC ends it.
      {"\x1b[" + parameters(16) + ";\r;5m\x1b[1mZ", "\x1b[" + parameters(16) + "\x18\r\x1b[1mZ"},
      // CAN ends it too; controls and bytes of 8 bits between ESC and '['
      // do not stop a start (found by the fuzzer).
      {"\x1b\n[" + parameters(20) + "\x18" + "A", "\x1b\n[" + parameters(16) + "\x18\x18" + "A"},
      {"\x1b\xf7[" + parameters(20) + "mB", "\x1b\xf7[" + parameters(16) + "\x18" + "B"},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {0, 1, 2, 7}) EXPECT_EQ(filtered(c.in, piece), c.out) << "pieces of " << piece;
  }
}

TEST(CsiGuard, TheModulesScreenSurvivesLongSequencesAndFloods) {
  console::Console start;
  VtermConsole screen(start);
  // Without the guard libvterm writes past its parameters here.
  screen.feed(kSeventeenSgr);
  screen.feed("\x1b[" + std::string(32, ';') + "m");
  screen.feed("\x1b[" + parameters(1000) + "m");
  // 4 MB at once: handed over in pieces, not on the stack in one call.
  std::string flood(4 << 20, 'A');
  flood += "\x1b[2J\x1b[1;1H\x1b[0mSURVIVED";
  screen.feed(flood);
  EXPECT_EQ(screen.console().at(1, 1).glyph, 'S');
  EXPECT_EQ(screen.console().at(1, 8).glyph, 'D');
  EXPECT_EQ(screen.console().at(1, 8).attribute, 0x07);
  EXPECT_EQ(screen.console().at(2, 1).glyph, ' ');
}

}  // namespace
}  // namespace window
