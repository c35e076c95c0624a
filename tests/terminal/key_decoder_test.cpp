#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/host_keys.h"

namespace terminal {
namespace {

using Keys = std::vector<std::uint8_t>;
using Kind = TerminalReply::Kind;

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The input with control and non-ASCII bytes escaped, for failure messages.
std::string printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == 0x1B) {
      out += "ESC ";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

struct Decoded {
  Keys keys;
  std::vector<TerminalReply> replies;
};

// Feeds the input in the given pieces, then lets the escape timeout pass.
Decoded decode_pieces(const std::vector<std::string_view>& pieces, bool expect_cursor_report = false) {
  KeyDecoder decoder;
  decoder.expect_cursor_report(expect_cursor_report);
  Decoded d;
  for (std::string_view piece : pieces) decoder.feed(bytes_of(piece), d.keys, &d.replies);
  decoder.flush(d.keys);
  EXPECT_FALSE(decoder.pending());
  return d;
}

Decoded decode(std::string_view input, bool expect_cursor_report = false) {
  return decode_pieces({input}, expect_cursor_report);
}

// The result must not depend on how the bytes are split between reads.
void expect_same_at_every_split(std::string_view input, const Decoded& whole, bool expect_cursor_report = false) {
  for (std::size_t split = 1; split < input.size(); ++split) {
    const Decoded parts = decode_pieces({input.substr(0, split), input.substr(split)}, expect_cursor_report);
    EXPECT_EQ(parts.keys, whole.keys) << printable(input) << " split at " << split;
    EXPECT_EQ(parts.replies, whole.replies) << printable(input) << " split at " << split;
  }
  std::vector<std::string_view> single_bytes;
  for (std::size_t i = 0; i < input.size(); ++i) single_bytes.push_back(input.substr(i, 1));
  const Decoded bytewise = decode_pieces(single_bytes, expect_cursor_report);
  EXPECT_EQ(bytewise.keys, whole.keys) << printable(input) << " byte by byte";
  EXPECT_EQ(bytewise.replies, whole.replies) << printable(input) << " byte by byte";
}

struct KeyCase {
  std::string_view input;
  Keys keys;
};

const KeyCase kKeyCases[] = {
    // Plain bytes.
    {"a", {'a'}},
    {"Y", {'Y'}},
    {"1!~ ", {'1', '!', '~', ' '}},
    {"\r", {13}},
    {"\n", {10}},  // Ctrl+J; Enter is 13 in raw mode
    {"\t", {9}},
    {"\x7F", {8}},
    {"\x08", {8}},
    {std::string_view("\x00", 1), {0}},  // Ctrl+Space
    {"\x03\x1A\x13", {3, 26, 19}},       // Ctrl+C, Ctrl+Z, Ctrl+S are plain keys
    // Lone ESC and ESC ESC.
    {"\x1B", {27}},
    {"\x1B\x1B", {27, 27}},
    {"\x1B\x1B[A", {27, 0}},
    {"\x1B\x1B\x1B", {27, 27, 27}},
    // Alt with a key.
    {"\x1Bx", {0}},
    {"\x1BX", {0}},  // begins SOS, but nothing follows: Alt+X at the timeout
    {"\x1B" "1", {0}},
    {"\x1B\r", {0}},
    {"\x1B\x7F", {0}},
    {"\x1B\xC3\xA9", {0}},  // Alt+é
    {"\x1B\x1Bx", {27, 0}},
    // CSI keys, modified or not, each one code.
    {"\x1B[A", {0}},
    {"\x1B[D", {0}},
    {"\x1B[H", {0}},
    {"\x1B[F", {0}},
    {"\x1B[1;5A", {0}},
    {"\x1B[1;2P", {0}},
    {"\x1B[2~", {0}},
    {"\x1B[3;5~", {0}},
    {"\x1B[15~", {0}},
    {"\x1B[24;8~", {0}},
    {"\x1B[Z", {0}},  // Shift+Tab
    {"\x1B[1;1:3A", {}},  // kitty: arrow released
    {"\x1B[[A", {0}},  // Linux console F1
    {"\x1B[[E", {0}},  // Linux console F5
    {"\x1B[[", {0}},
    {"\x1B[", {0}},        // Alt+[
    {"\x1B[1;5", {0}},     // cut short
    {"\x1B[1;5\r", {0, 13}},
    {"\x1B[\x1B[B", {0, 0}},
    {"\x1B[12;40R", {0}},  // Ctrl+F3 while no cursor report is expected
    {"\x1B[Aa\x1B[Bb\x1BOCc", {0, 'a', 0, 'b', 0, 'c'}},
    // SS3 keys and the keypad in application mode.
    {"\x1BOA", {0}},
    {"\x1BOP", {0}},
    {"\x1BOH", {0}},
    {"\x1BO", {0}},  // Alt+O
    {"\x1BOM", {13}},
    {"\x1BOk\x1BOm\x1BOj\x1BOo", {'+', '-', '*', '/'}},
    {"\x1BOp\x1BOq\x1BOr\x1BOs\x1BOt\x1BOu\x1BOv\x1BOw\x1BOx\x1BOy\x1BOn", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"\x1BO2M", {13}},  // Shift+keypad Enter
    {"\x1BO5P", {0}},   // Ctrl+F1, older xterm
    {"\x1BO5M", {0}},
    // UTF-8 characters: their code page 437 codes, else 0.
    {"\xC3\xA9", {130}},          // é
    {"\xC3\x9F", {225}},          // ß
    {"\xC3\x87", {128}},          // Ç
    {"\xE2\x96\x91", {176}},      // ░
    {"\xE2\x82\xAC", {0}},        // € has no glyph
    {"\xF0\x9F\x98\x80", {0}},    // an emoji
    {"a\xC3\xA9z", {'a', 130, 'z'}},
    // Invalid UTF-8 is dropped; what follows is read as if it were not there.
    {"\x80" "a", {'a'}},
    {"\xBF\xBF" "a", {'a'}},
    {"\xC3" "a", {'a'}},
    {"\xC0\xAF" "a", {'a'}},          // overlong '/'
    {"\xE0\x80\xAF" "a", {'a'}},      // overlong '/'
    {"\xED\xA0\x80" "a", {'a'}},      // a surrogate
    {"\xF4\x90\x80\x80" "a", {'a'}},  // above U+10FFFF
    {"\xF8\xFF\xFE" "a", {'a'}},
    {"\xE2\x96", {}},                 // unfinished at the timeout
    {"\xC3\x1B[A", {0}},
    {"\x1B\x80" "x", {0}},            // a stray byte between ESC and x
    {"\x1B\xC3", {27}},               // ESC, then a character that never finished
    // CSI u keys.
    {"\x1B[97u", {'a'}},
    {"\x1B[97;2u", {'A'}},
    {"\x1B[49:33;2u", {'!'}},  // Shift+1 with its shifted key
    {"\x1B[97;5u", {1}},
    {"\x1B[99;5u", {3}},
    {"\x1B[122;6u", {26}},     // Ctrl+Shift+Z
    {"\x1B[49;5u", {0}},
    {"\x1B[97;3u", {0}},       // Alt+A
    {"\x1B[97;9u", {0}},       // Super+A
    {"\x1B[97;65u", {'a'}},    // Caps Lock state bit only
    {"\x1B[97;1;65u", {'A'}},  // with the text it produces
    {"\x1B[233u", {130}},      // é
    {"\x1B[8364u", {0}},       // €
    {"\x1B[13u\x1B[9u\x1B[127u\x1B[27u", {13, 9, 8, 27}},
    {"\x1B[9;2u", {0}},        // Shift+Tab
    {"\x1B[13;5u", {0}},       // Ctrl+Enter
    {"\x1B[97;1:3u", {}},      // released
    {"\x1B[97;1:2u", {'a'}},   // repeated
    {"\x1B[57441u\x1B[57442;2u\x1B[57358u", {}},  // Shift, Ctrl, Caps Lock alone
    {"\x1B[57414u\x1B[57413u\x1B[57399u\x1B[57409u", {13, '+', 0, 0}},
    {"\x1B[57376u", {0}},      // F13
    {"\x1B[u", {0}},
    {"\x1B[55296u", {0}},      // a surrogate code
    {"\x1B[99999999999u", {0}},
    {"\x1B[27;5;97~", {1}},    // xterm modifyOtherKeys
    {"\x1B[27;2;33~", {'!'}},
    // Bracketed paste: markers give nothing, the text is typed.
    {"\x1B[200~hi\r\x1B[201~", {'h', 'i', 13}},
    // Control strings and reports are not keys.
    {"\x1B]11;rgb:0000/0000/0000\x07" "a", {'a'}},
    {"\x1B]", {0}},                 // Alt+]
    {"\x1B]11;rgb:00", {}},         // an unfinished report, dropped
    {"\x1B]11;x\x18" "a", {'a'}},   // CAN cancels the string
    {"\x1B]11;x\x1B[A", {0}},       // ESC ends the string; an arrow follows
    {"\x1BPabc\x1B\\" "b", {'b'}},
    {"\x1B_Gi=1\x1B\\" "c", {'c'}},
    {"\x1B^pm\x1B\\" "d", {'d'}},
    {"\x1BX" "sos\x1B\\" "e", {'e'}},
    {"\x1B[?1;2c\x1B[>1;10;0c\x1B[?1049;2$y\x1B[I\x1B[O\x1B[0n\x1B[8;25;80t\x1B[?0u", {}},
    {"\x1B[<0;10;5M", {}},  // a mouse report
    {"\x1B[?12;40", {}},    // an unfinished report
};

TEST(KeyDecoder, DecodesEachKeyToItsCodes) {
  for (const KeyCase& c : kKeyCases) {
    const Decoded d = decode(c.input);
    EXPECT_EQ(d.keys, c.keys) << printable(c.input);
  }
}

TEST(KeyDecoder, ResultDoesNotDependOnHowReadsSplitTheBytes) {
  for (const KeyCase& c : kKeyCases) expect_same_at_every_split(c.input, decode(c.input));
}

// A key reaches the program with one code however it comes: as the bytes a
// terminal sends in each of its keyboard modes, or as a window's or a
// page's key press.
TEST(KeyDecoder, EveryFormOfAKeyGivesTheCodeAWindowGives) {
  struct Case {
    const char* name;
    console::HostKey host;
    std::vector<std::string_view> terminal_forms;  // raw bytes, CSI u, modifyOtherKeys, SS3
    std::uint8_t code;
  };
  const Case cases[] = {
      {"Ctrl+A", {.key = "a", .code = "KeyA", .ctrl = true}, {"\x01", "\x1B[97;5u", "\x1B[27;5;97~"}, 1},
      {"Ctrl+Shift+Z", {.key = "Z", .code = "KeyZ", .ctrl = true, .shift = true}, {"\x1A", "\x1B[122;6u"}, 26},
      {"Ctrl+[", {.key = "[", .code = "BracketLeft", .ctrl = true}, {"\x1B", "\x1B[91;5u", "\x1B[27;5;91~"}, 27},
      {"Ctrl+\\", {.key = "\\", .code = "Backslash", .ctrl = true}, {"\x1C", "\x1B[92;5u", "\x1B[27;5;92~"}, 28},
      {"Ctrl+]", {.key = "]", .code = "BracketRight", .ctrl = true}, {"\x1D", "\x1B[93;5u", "\x1B[27;5;93~"}, 29},
      {"Ctrl+1", {.key = "1", .code = "Digit1", .ctrl = true}, {"\x1B[49;5u", "\x1B[27;5;49~"}, 0},
      {"Alt+x", {.key = "x", .code = "KeyX", .alt = true}, {"\x1Bx", "\x1B[120;3u"}, 0},
      {"e acute", {.key = "\u00e9", .code = "Digit2", .text = "\u00e9"}, {"\xC3\xA9", "\x1B[233u"}, 130},
      {"Backspace", {.key = "Backspace", .code = "Backspace"}, {"\x7F", "\x08", "\x1B[127u"}, 8},
      {"Shift+Tab", {.key = "Tab", .code = "Tab", .shift = true}, {"\x1B[Z", "\x1B[9;2u"}, 0},
      {"keypad Enter", {.key = "Enter", .code = "NumpadEnter"}, {"\x1BOM", "\x1B[57414u"}, 13},
      {"keypad +", {.key = "+", .code = "NumpadAdd", .text = "+"}, {"\x1BOk", "\x1B[57413u"}, '+'},
      {"keypad /", {.key = "/", .code = "NumpadDivide", .text = "/"}, {"\x1BOo", "\x1B[57410u"}, '/'},
      {"keypad =", {.key = "=", .code = "NumpadEqual", .text = "="}, {"\x1BOX", "\x1B[57415u"}, '='},
      {"keypad 8", {.key = "8", .code = "Numpad8", .text = "8"}, {"\x1BOx", "\x1B[57407u"}, 0},
      {"Ctrl+keypad +", {.key = "+", .code = "NumpadAdd", .ctrl = true}, {"\x1BO5k", "\x1B[57413;5u"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(console::host_key_codes(c.host), Keys{c.code}) << "as a window's key press";
    for (std::string_view form : c.terminal_forms) {
      EXPECT_EQ(decode(form).keys, Keys{c.code}) << printable(form);
    }
  }
}

struct ReplyCase {
  std::string_view input;
  bool expect_cursor_report;
  Keys keys;
  std::vector<TerminalReply> replies;
};

TerminalReply make_reply(Kind kind, std::string text, int row = 0, int column = 0) {
  TerminalReply r;
  r.kind = kind;
  r.text = std::move(text);
  r.row = row;
  r.column = column;
  return r;
}

TEST(KeyDecoder, PicksOutTerminalReplies) {
  const ReplyCase cases[] = {
      {"\x1B[12;40R", true, {}, {make_reply(Kind::kCursorPosition, "12;40R", 12, 40)}},
      {"\x1B[?3;7;1R", true, {}, {make_reply(Kind::kCursorPosition, "?3;7;1R", 3, 7)}},
      {"\x1B[12;40R", false, {0}, {}},
      {"a\x1B[25;1Rb", true, {'a', 'b'}, {make_reply(Kind::kCursorPosition, "25;1R", 25, 1)}},
      {"\x1B[A\x1B[1;1R", true, {0}, {make_reply(Kind::kCursorPosition, "1;1R", 1, 1)}},
      {"\x1B[?62;22c", false, {}, {make_reply(Kind::kOther, "?62;22c")}},
      {"\x1B[>41;354;0c", false, {}, {make_reply(Kind::kOther, ">41;354;0c")}},
      {"\x1B[?2026;2$y", false, {}, {make_reply(Kind::kOther, "?2026;2$y")}},
      {"\x1B[I", false, {}, {make_reply(Kind::kOther, "I")}},
      {"\x1B[O", false, {}, {make_reply(Kind::kOther, "O")}},
      {"\x1B]11;rgb:1c1c/1c1c/1c1c\x07", false, {}, {make_reply(Kind::kBackground, "rgb:1c1c/1c1c/1c1c")}},
      {"\x1B]11;rgb:0000/0000/0000\x1B\\", false, {}, {make_reply(Kind::kBackground, "rgb:0000/0000/0000")}},
      {"\x1B]10;rgb:ffff/ffff/ffff\x1B\\", false, {}, {make_reply(Kind::kOther, "10;rgb:ffff/ffff/ffff")}},
      {"\x1BP1$r0m\x1B\\", false, {}, {make_reply(Kind::kOther, "1$r0m")}},
      {"\x1B_Gi=1;OK\x1B\\", false, {}, {make_reply(Kind::kOther, "Gi=1;OK")}},
      {"x\x1B]11;rgb:aaaa/5555/0000\x07y\x1B[?1;2cz",
       false,
       {'x', 'y', 'z'},
       {make_reply(Kind::kBackground, "rgb:aaaa/5555/0000"), make_reply(Kind::kOther, "?1;2c")}},
      {"\x1B]11;rgb:00\x1B\x1B[A", false, {27, 0}, {}},  // broken off: no reply
      // The one report expected comes once: the next of its shape is a key
      // (Shift+F3).
      {"\x1B[1;1R\x1B[1;2R", true, {0}, {make_reply(Kind::kCursorPosition, "1;1R", 1, 1)}},
      // The device attributes, asked after the position, come last: once
      // they are in, no position report is on its way any more.
      {"\x1B[?62;22c\x1B[1;2R", true, {0}, {make_reply(Kind::kOther, "?62;22c")}},
  };
  for (const ReplyCase& c : cases) {
    const Decoded d = decode(c.input, c.expect_cursor_report);
    EXPECT_EQ(d.keys, c.keys) << printable(c.input);
    EXPECT_EQ(d.replies, c.replies) << printable(c.input);
    expect_same_at_every_split(c.input, d, c.expect_cursor_report);
  }
}

TEST(KeyDecoder, RepliesMayBeIgnored) {
  KeyDecoder decoder;
  Keys keys;
  decoder.feed(bytes_of("\x1B]11;rgb:0/0/0\x07q\x1B[?1;2c"), keys);
  EXPECT_EQ(keys, Keys{'q'});
}

TEST(KeyDecoder, HoldsOnlyWhatMayStillGrowIntoALongerSequence) {
  struct Case {
    std::string_view input;
    bool pending;
  };
  const Case cases[] = {
      {"a", false},         {"\x1B", true},          {"\x1B[", true},       {"\x1B[1;5", true},
      {"\x1B[1;5A", false}, {"\x1BO", true},         {"\x1BOP", false},     {"\x1B[[", true},
      {"\x1B]11;", true},   {"\x1B]11;x\x1B", true}, {"\x1B]11;x\x07", false}, {"\xC3", true},
      {"\xC3\xA9", false},  {"\x1B\x1B", true},      {"\x80", false},       {"\x1Bx", false},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    Keys keys;
    decoder.feed(bytes_of(c.input), keys);
    EXPECT_EQ(decoder.pending(), c.pending) << printable(c.input);
    decoder.flush(keys);
    EXPECT_FALSE(decoder.pending()) << printable(c.input);
  }
}

TEST(KeyDecoder, NothingIsHeldOnceASequenceHasEnded) {
  const std::string_view inputs[] = {
      "\x1B[1;5A",                    // a key
      "\x1BO5P",                      // an SS3 key with modifiers
      "\x1B[?62;22c",                 // a reply
      "\x1B]11;rgb:0/0/0\x07",        // a string ended by BEL
      "\x1BP1$r0m\x1B\\",            // and by ST
      "\x1B]11;rgb:0/0/0\x18",        // a string cancelled by CAN
      "\x1B_Gi=1;OK\x1A",             // and by SUB
      "\x1B]11;rgb:0/0/0\x1B[A",      // broken off by a new sequence
  };
  for (std::string_view input : inputs) {
    KeyDecoder decoder;
    Keys keys;
    decoder.feed(bytes_of(input), keys);
    EXPECT_FALSE(decoder.pending()) << printable(input);
    EXPECT_EQ(decoder.held_bytes(), 0u) << printable(input);
  }
}

TEST(KeyDecoder, ATimeoutBetweenReadsEndsWhatWasHeld) {
  struct Case {
    std::string_view before, after;
    Keys keys;
  };
  const Case cases[] = {
      {"\x1B", "[A", {27, '[', 'A'}},  // Esc pressed, then [ and A typed later
      {"\x1B", "\x1B[A", {27, 0}},
      {"\x1B[", "A", {0, 'A'}},         // Alt+[, then A
      {"\xC3", "\xA9" "b", {'b'}},      // the broken character is dropped
      {"\x1B]11;rgb", ":0/0/0\x07" "c", {':', '0', '/', '0', '/', '0', 7, 'c'}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    Keys keys;
    decoder.feed(bytes_of(c.before), keys);
    decoder.flush(keys);
    decoder.feed(bytes_of(c.after), keys);
    decoder.flush(keys);
    EXPECT_EQ(keys, c.keys) << printable(c.before) << " | " << printable(c.after);
  }
}

TEST(KeyDecoder, CursorReportIsAReplyOnlyWhileExpected) {
  KeyDecoder decoder;
  Keys keys;
  std::vector<TerminalReply> replies;
  decoder.expect_cursor_report(true);
  decoder.feed(bytes_of("\x1B[5;9R"), keys, &replies);
  decoder.expect_cursor_report(false);
  decoder.feed(bytes_of("\x1B[5;9R"), keys, &replies);
  EXPECT_EQ(keys, Keys{0});
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].kind, Kind::kCursorPosition);
  EXPECT_EQ(replies[0].row, 5);
  EXPECT_EQ(replies[0].column, 9);
}

TEST(KeyDecoder, OverlongSequencesAreDroppedWithBoundedMemory) {
  struct Case {
    std::string introducer, filler, terminator;
  };
  const Case cases[] = {
      {"\x1B[", "1;", "A"},
      {"\x1B[?", "1;", "c"},
      {"\x1BO", "5", "P"},
      {"\x1B]11;", "rgb:", "\x07"},
      {"\x1BP", "data", "\x1B\\"},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    Keys keys;
    std::vector<TerminalReply> replies;
    decoder.feed(bytes_of(c.introducer), keys, &replies);
    std::size_t most_held = 0;
    for (int i = 0; i < 100'000; ++i) {
      decoder.feed(bytes_of(c.filler), keys, &replies);
      most_held = std::max(most_held, decoder.held_bytes());
    }
    EXPECT_TRUE(decoder.pending()) << printable(c.introducer);
    decoder.feed(bytes_of(c.terminator + "k"), keys, &replies);
    EXPECT_LE(most_held, kMaxStringBytes) << printable(c.introducer);
    EXPECT_EQ(keys, Keys{'k'}) << printable(c.introducer);
    EXPECT_TRUE(replies.empty()) << printable(c.introducer);
    EXPECT_EQ(decoder.held_bytes(), 0u);
  }
  // Just below the limits a sequence is still whole.
  const std::string csi = "\x1B[" + std::string(kMaxSequenceBytes, '1') + "~";
  EXPECT_EQ(decode(csi).keys, Keys{0});
  const std::string osc = "\x1B]11;" + std::string(kMaxStringBytes - 3, 'f') + "\x07";
  ASSERT_EQ(decode(osc).replies.size(), 1u);
  EXPECT_EQ(decode(osc).replies[0].text, std::string(kMaxStringBytes - 3, 'f'));
}

TEST(KeyDecoder, RandomBytesNeverStallTheKeysThatFollow) {
  std::mt19937 generator(20240611);
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<int> length(0, 64);
  for (int round = 0; round < 2000; ++round) {
    std::string garbage(static_cast<std::size_t>(length(generator)), '\0');
    for (char& c : garbage) c = static_cast<char>(any_byte(generator));
    KeyDecoder decoder;
    Keys keys;
    std::vector<TerminalReply> replies;
    // Random pieces, so that every state is also left between reads.
    std::size_t at = 0;
    while (at < garbage.size()) {
      const std::size_t piece = std::min<std::size_t>(garbage.size() - at, static_cast<std::size_t>(length(generator) % 8 + 1));
      decoder.feed(bytes_of(std::string_view(garbage).substr(at, piece)), keys, &replies);
      at += piece;
    }
    decoder.flush(keys);
    // Each key takes at least one byte.
    EXPECT_LE(keys.size(), garbage.size()) << printable(garbage);
    keys.clear();
    decoder.feed(bytes_of("\x1B[Ax\xC3\xA9"), keys, &replies);
    EXPECT_EQ(keys, (Keys{0, 'x', 130})) << printable(garbage);
  }
}

}  // namespace
}  // namespace terminal
