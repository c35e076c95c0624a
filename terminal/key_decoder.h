// Terminal input decoding: the bytes a terminal sends for key presses,
// turned into the 8-bit key codes of the keyboard queue, with the
// terminal's own replies picked out of the same stream.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/utf8.h"

namespace terminal {

// How long a trailing lone ESC (or an unfinished escape sequence) is held
// before it counts as the Esc key. Terminals write a whole key sequence in
// one write, so locally its bytes arrive together; the wait only matters
// when a sequence is split on its way, as over a slow remote link. 100 ms
// covers ordinary network jitter (neovim waits 50 ms, vim 100 ms) and is
// still short enough that a press of Esc, which here only releases a wait,
// feels immediate. Mistaking a split arrow key for Esc followed by "[A"
// would be far worse: three keys, three screens skipped.
inline constexpr std::chrono::milliseconds kEscapeTimeout{100};

// Longest control sequence (CSI or SS3 parameters and intermediates) kept;
// a longer one is skipped to its final byte and dropped.
inline constexpr std::size_t kMaxSequenceBytes = 256;
// Longest control string (OSC, DCS, APC, PM, SOS) kept; a longer one is
// skipped to its terminator and dropped.
inline constexpr std::size_t kMaxStringBytes = 1024;

// Something the terminal sent about itself rather than a key.
struct TerminalReply {
  enum class Kind {
    kCursorPosition,  // CSI row ; column R, while one is expected
    kBackground,      // OSC 11 ; colour: the default background colour
    kOther,           // any other report: device attributes, mode reports,
                      // focus in/out, other OSC, DCS, APC, PM and SOS strings
  } kind = Kind::kOther;
  int row = 0, column = 0;  // kCursorPosition only; 1-based
  // kBackground: the colour as the terminal gave it ("rgb:1e1e/1e1e/1e1e"),
  // ready to be set again with ESC ] 11 ; text ESC \.
  // kOther: the body of the sequence: for CSI what follows "ESC [" up to and
  // including the final byte ("?62;22c", "I"); for strings what lies between
  // the introducer and the terminator ("10;rgb:ffff/ffff/ffff").
  std::string text;
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

// Turns terminal input bytes into key codes. A pure state machine: it never
// reads a clock; the caller says when kEscapeTimeout has passed by calling
// flush(). Never throws; bytes it cannot make sense of are dropped.
//
// Key codes (0-255), by the rules of console/key_codes.h, which a window's
// and a page's key presses follow too:
// - printable ASCII and control bytes as they come (Ctrl+letter 1-26,
//   Ctrl+[ \ ] 27-29, Tab 9, Enter 13, Ctrl+J 10), except DEL 127 and BS 8,
//   both Backspace: 8;
// - a lone ESC: 27 (at the timeout, or when the next byte is another ESC);
// - every key without a character, 0, once per key, however many bytes the
//   terminal sends for it: CSI and SS3 sequences, Alt+key (ESC followed by a
//   key), the Linux console's ESC [ [ A-E;
// - the keypad in application mode (ESC O x): Enter 13, + - * / , = and
//   space and Tab their ASCII; digits and the point are cursor and editing
//   keys here (Num Lock off), so 0;
// - a UTF-8 character: its code page 437 code where it has one, else 0;
// - keys in the CSI u form (kitty, xterm's modifyOtherKeys, also
//   CSI 27 ; mods ; key ~): the character for a plain or Shift+ key,
//   1-26 for Ctrl+letter, 27-29 for Ctrl+[ \ ], 0 for other Ctrl, Alt,
//   Super, Hyper or Meta combinations; Enter 13, Tab 9, Backspace 8,
//   Esc 27 (Shift+Tab 0); the keypad as above; modifier and lock keys
//   pressed alone and key releases give nothing.
// Bracketed-paste markers (CSI 200~, CSI 201~) give nothing; the pasted
// text between them is decoded as typed keys.
class KeyDecoder {
 public:
  // Decodes bytes read from the terminal; appends one key code per complete
  // key to keys, and terminal replies to replies (dropped if null).
  void feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& keys,
            std::vector<TerminalReply>* replies = nullptr);

  // True while held bytes might still become a longer sequence: a trailing
  // lone ESC, an unfinished CSI, SS3, control string or UTF-8 character.
  bool pending() const { return state_ != State::kGround; }

  // To be called when kEscapeTimeout has passed with no new byte. Resolves
  // what is held: a lone ESC is 27; ESC followed by the start of a sequence
  // that never finished is one key without a character (0; ESC [ alone is
  // Alt+[); an unfinished reply or UTF-8 character is dropped.
  void flush(std::vector<std::uint8_t>& keys);

  // While set, CSI row ; column R (and CSI ? row ; column R) is taken as the
  // reply to a cursor position query. Otherwise it is a key (xterm sends
  // CSI 1 ; 5 R for Ctrl+F3). The caller sets it when it sends the query,
  // followed by a device attributes request (CSI c); it stays set until
  // the report comes, however late, or until the attributes reply shows
  // that none is coming (terminals answer in order), and then clears
  // itself before the next byte.
  void expect_cursor_report(bool expect) { expect_cursor_report_ = expect; }
  bool expecting_cursor_report() const { return expect_cursor_report_; }

  // Bytes of an unfinished sequence held now: 0 unless pending(), never
  // above kMaxStringBytes.
  std::size_t held_bytes() const { return buffer_.size(); }

 private:
  enum class State {
    kGround,
    kEscape,         // after ESC
    kCsi,            // after ESC [
    kLinuxFunction,  // after ESC [ [ (Linux console F1-F5)
    kSs3,            // after ESC O
    kString,         // inside OSC, DCS, APC, PM or SOS
    kStringEscape,   // ESC inside a control string: ST or the end of it
    kUtf8,           // inside a multi-byte UTF-8 character
  };
  enum class StringKind { kOsc, kDcs, kApc, kPm, kSos };

  struct Output {
    std::vector<std::uint8_t>& keys;
    std::vector<TerminalReply>* replies;
  };

  // One byte in the current state; each state has its step below.
  void step(std::uint8_t byte, Output& out);
  void ground(std::uint8_t byte, Output& out);
  void escape(std::uint8_t byte, Output& out);
  void csi(std::uint8_t byte, Output& out);
  void linux_function(std::uint8_t byte, Output& out);
  void ss3(std::uint8_t byte, Output& out);
  void control_string(std::uint8_t byte, Output& out);
  void string_escape(std::uint8_t byte, Output& out);
  void utf8(std::uint8_t byte, Output& out);
  // Back to ground with nothing held.
  void to_ground();
  // The byte cannot continue the sequence held: that is resolved as at a
  // timeout, and the byte read afresh.
  void reread_after_unfinished(std::uint8_t byte, Output& out);
  void collect(std::uint8_t byte, std::size_t limit);
  void start_utf8(std::uint8_t lead, bool alt);
  void resolve_unfinished(std::vector<std::uint8_t>& keys);
  void finish_csi(std::uint8_t final_byte, Output& out);
  void finish_ss3(std::uint8_t final_byte, Output& out);
  void finish_string(Output& out);

  State state_ = State::kGround;
  // Bytes of the sequence or string being read (without its introducer).
  std::string buffer_;
  // The sequence outgrew its limit: it is skipped and dropped at its end.
  bool overflow_ = false;
  StringKind string_kind_ = StringKind::kOsc;
  // The UTF-8 character being read, and whether an ESC came before it
  // (Alt+character).
  console::Utf8Decoder utf8_;
  bool utf8_alt_ = false;
  bool expect_cursor_report_ = false;
};

}  // namespace terminal
