#include "terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "console/key_codes.h"

namespace terminal {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;
constexpr std::uint8_t kNoCharacter = console::kNoCharacterKey;

// ECMA-48 byte classes of a control sequence.
constexpr bool is_parameter(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
constexpr bool is_intermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
constexpr bool is_final(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }
// A parameter string starting with < = > ? is private: terminals use it in
// their reports, never for keys.
constexpr bool is_private_marker(char c) { return c >= 0x3C && c <= 0x3F; }

constexpr long kMissing = -1;

// Parameters of a control sequence: fields split by ';', sub-parameters by
// ':'; an empty one is kMissing. Values are capped well above any code
// point so that a long digit run cannot overflow. A key or a report uses at
// most the first two parts of its first three fields and the last field, so
// only those are kept, and reading a sequence allocates nothing.
class Params {
 public:
  explicit Params(std::string_view text) {
    values_.fill({kMissing, kMissing});
    if (text.empty()) return;
    fields_ = 1;
    std::size_t sub = 0;
    long value = kMissing;
    for (char c : text) {
      if (c >= '0' && c <= '9') {
        value = value == kMissing ? 0 : value;
        if (value < 100'000'000) value = value * 10 + (c - '0');
        if (fields_ <= kFields && sub < kParts) values_[fields_ - 1][sub] = value;
        if (sub == 0) last_ = value;
      } else if (c == ';') {
        ++fields_;
        sub = 0;
        value = kMissing;
        last_ = kMissing;
      } else if (c == ':') {
        ++sub;
        value = kMissing;
      }
    }
  }

  std::size_t size() const { return fields_; }
  bool empty() const { return fields_ == 0; }
  // Part `sub` of field `field`, or kMissing.
  long operator()(std::size_t field, std::size_t sub = 0) const {
    return field < kFields && sub < kParts ? values_[field][sub] : kMissing;
  }
  // The first part of the last field, or kMissing.
  long last() const { return last_; }

 private:
  static constexpr std::size_t kFields = 3, kParts = 2;
  std::size_t fields_ = 0;
  std::array<std::array<long, kParts>, kFields> values_{};
  long last_ = kMissing;
};

// Modifier bits of the CSI u form: the parameter is 1 + these.
constexpr long kShift = 1, kAlt = 2, kCtrl = 4, kSuper = 8, kHyper = 16, kMeta = 32;
// Kitty's event type sub-parameter: 1 press, 2 repeat, 3 release.
constexpr long kRelease = 3;

// Kitty's private-use key numbers.
constexpr long kKittyCapsLock = 57358, kKittyNumLock = 57360;
constexpr long kKittyKeypad0 = 57399;  // then 1-9 and the point, up to 57409
constexpr long kKittyKeypadDivide = 57410, kKittyKeypadMultiply = 57411;
constexpr long kKittyKeypadSubtract = 57412, kKittyKeypadAdd = 57413;
constexpr long kKittyKeypadEnter = 57414, kKittyKeypadEqual = 57415;
constexpr long kKittyKeypadSeparator = 57416;
constexpr long kKittyFirstModifier = 57441, kKittyLastModifier = 57454;
constexpr long kPrivateUseFirst = 0xE000, kPrivateUseLast = 0xF8FF;

// A keypad key in kitty's numbering.
console::KeypadKey keypad_key_of_kitty(long kitty_code) {
  switch (kitty_code) {
    case kKittyKeypadDivide: return console::KeypadKey::kDivide;
    case kKittyKeypadMultiply: return console::KeypadKey::kMultiply;
    case kKittyKeypadSubtract: return console::KeypadKey::kSubtract;
    case kKittyKeypadAdd: return console::KeypadKey::kAdd;
    case kKittyKeypadEnter: return console::KeypadKey::kEnter;
    case kKittyKeypadEqual: return console::KeypadKey::kEqual;
    case kKittyKeypadSeparator: return console::KeypadKey::kSeparator;
    default: return console::KeypadKey::kDigitOrPoint;
  }
}

// A keypad key in application mode: ESC O and this final byte.
console::KeypadKey keypad_key_of_ss3(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'M': return console::KeypadKey::kEnter;
    case 'I': return console::KeypadKey::kTab;
    case ' ': return console::KeypadKey::kSpace;
    case 'j': return console::KeypadKey::kMultiply;
    case 'k': return console::KeypadKey::kAdd;
    case 'l': return console::KeypadKey::kSeparator;
    case 'm': return console::KeypadKey::kSubtract;
    case 'o': return console::KeypadKey::kDivide;
    case 'X': return console::KeypadKey::kEqual;
    default: return console::KeypadKey::kDigitOrPoint;  // and arrows, Home, End, F1-F4: no character either
  }
}

// A key in the CSI u form: CSI code[:shifted[:base]] ; mods[:event] ; text u
// (kitty's keyboard protocol; xterm's modifyOtherKeys sends the same as
// CSI code ; mods u, or as CSI 27 ; mods ; code ~). Appends nothing for a
// release, or for a modifier or lock key pressed alone.
void append_unicode_key(long code, long shifted, long mods, long event, long text, std::vector<std::uint8_t>& keys) {
  if (event == kRelease) return;
  if (code == kMissing || code > 0x10FFFF) {
    keys.push_back(kNoCharacter);
    return;
  }
  if ((code >= kKittyFirstModifier && code <= kKittyLastModifier) ||
      (code >= kKittyCapsLock && code <= kKittyNumLock)) {
    return;
  }
  const long held = mods == kMissing || mods < 1 ? 0 : (mods - 1) & 0x3F;  // lock-state bits ignored
  if ((held & (kAlt | kSuper | kHyper | kMeta)) != 0) {
    keys.push_back(kNoCharacter);
    return;
  }
  if (code >= kKittyKeypad0 && code <= kKittyKeypadSeparator) {
    keys.push_back(console::keypad_key_code(keypad_key_of_kitty(code), (held & kCtrl) != 0));
    return;
  }
  if (code >= kPrivateUseFirst && code <= kPrivateUseLast) {  // function, media and other keys
    keys.push_back(kNoCharacter);
    return;
  }
  if ((held & kCtrl) != 0) {
    keys.push_back(console::control_key_code(static_cast<char32_t>(code)));
    return;
  }
  switch (code) {
    case 9: keys.push_back((held & kShift) != 0 ? kNoCharacter : 9); return;  // Shift+Tab has no character
    case 8:
    case 13:
    case 27:
    case 127: keys.push_back(console::character_key_code(static_cast<char32_t>(code))); return;
    default: break;
  }
  long c = code;
  if (text > 0 && text <= 0x10FFFF) {
    c = text;  // the text the key produces, when the terminal says it
  } else if ((held & kShift) != 0) {
    if (shifted > 0 && shifted <= 0x10FFFF) c = shifted;
    else if (code >= 'a' && code <= 'z') c = code - 'a' + 'A';
  }
  if (c >= 0xD800 && c <= 0xDFFF) {
    keys.push_back(kNoCharacter);
    return;
  }
  keys.push_back(console::character_key_code(static_cast<char32_t>(c)));
}

void reply(std::vector<TerminalReply>* replies, TerminalReply::Kind kind, std::string text, int row = 0, int column = 0) {
  if (replies == nullptr) return;
  TerminalReply r;
  r.kind = kind;
  r.row = row;
  r.column = column;
  r.text = std::move(text);
  replies->push_back(std::move(r));
}

}  // namespace

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& keys,
                      std::vector<TerminalReply>* replies) {
  Output out{keys, replies};
  for (std::uint8_t byte : bytes) step(byte, out);
}

void KeyDecoder::flush(std::vector<std::uint8_t>& keys) { resolve_unfinished(keys); }

void KeyDecoder::step(std::uint8_t byte, Output& out) {
  switch (state_) {
    case State::kGround: ground(byte, out); return;
    case State::kEscape: escape(byte, out); return;
    case State::kCsi: csi(byte, out); return;
    case State::kLinuxFunction: linux_function(byte, out); return;
    case State::kSs3: ss3(byte, out); return;
    case State::kString: control_string(byte, out); return;
    case State::kStringEscape: string_escape(byte, out); return;
    case State::kUtf8: utf8(byte, out); return;
  }
}

void KeyDecoder::to_ground() {
  state_ = State::kGround;
  std::string().swap(buffer_);
  overflow_ = false;
}

void KeyDecoder::reread_after_unfinished(std::uint8_t byte, Output& out) {
  resolve_unfinished(out.keys);
  step(byte, out);
}

void KeyDecoder::csi(std::uint8_t byte, Output& out) {
  // The Linux console sends F1-F5 as ESC [ [ A-E, whose second '[' would
  // end the sequence by the grammar.
  if (byte == '[' && buffer_.empty() && !overflow_) {
    state_ = State::kLinuxFunction;
  } else if (is_parameter(byte) || is_intermediate(byte)) {
    collect(byte, kMaxSequenceBytes);
  } else if (is_final(byte)) {
    finish_csi(byte, out);
  } else {
    // A control or non-ASCII byte cannot be part of the sequence. (rxvt's
    // Shift+Insert, CSI 2 $, ends with an intermediate byte and so is
    // resolved here or at the timeout, as one key.)
    reread_after_unfinished(byte, out);
  }
}

void KeyDecoder::linux_function(std::uint8_t byte, Output& out) {
  if (is_final(byte)) {
    out.keys.push_back(kNoCharacter);
    to_ground();
  } else {
    reread_after_unfinished(byte, out);
  }
}

void KeyDecoder::ss3(std::uint8_t byte, Output& out) {
  if (is_parameter(byte)) {
    collect(byte, kMaxSequenceBytes);
  } else if (is_final(byte) || byte == ' ') {  // ESC O SP is the keypad space
    finish_ss3(byte, out);
  } else {
    reread_after_unfinished(byte, out);
  }
}

void KeyDecoder::control_string(std::uint8_t byte, Output& out) {
  if (byte == kBel) {
    finish_string(out);
  } else if (byte == kEsc) {
    state_ = State::kStringEscape;
  } else if (byte == kCan || byte == kSub) {  // ECMA-48: cancels the string
    to_ground();
  } else {
    collect(byte, kMaxStringBytes);
  }
}

void KeyDecoder::string_escape(std::uint8_t byte, Output& out) {
  if (byte == '\\') {
    finish_string(out);
  } else {
    // ESC without '\' ends the string unfinished and begins a new
    // sequence; the string is dropped.
    state_ = State::kEscape;
    escape(byte, out);
  }
}

void KeyDecoder::utf8(std::uint8_t byte, Output& out) {
  const console::Utf8Decoder::Step read = utf8_.feed(byte);
  if (read.cut_short) {
    // Invalid UTF-8: the bytes so far are dropped as if never sent, and
    // this byte is read in the state before them.
    utf8_ = {};
    state_ = utf8_alt_ ? State::kEscape : State::kGround;
    step(byte, out);
  } else if (read.count == 1) {
    out.keys.push_back(utf8_alt_ ? kNoCharacter : console::character_key_code(read.points[0]));
    state_ = State::kGround;
  }
}

void KeyDecoder::ground(std::uint8_t byte, Output& out) {
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte < 0x80) {
    out.keys.push_back(console::character_key_code(byte));
  } else {
    start_utf8(byte, false);
  }
}

void KeyDecoder::escape(std::uint8_t byte, Output& out) {
  buffer_.clear();
  overflow_ = false;
  switch (byte) {
    case '[': state_ = State::kCsi; return;
    case 'O': state_ = State::kSs3; return;
    case ']': state_ = State::kString; string_kind_ = StringKind::kOsc; return;
    case 'P': state_ = State::kString; string_kind_ = StringKind::kDcs; return;
    case '_': state_ = State::kString; string_kind_ = StringKind::kApc; return;
    case '^': state_ = State::kString; string_kind_ = StringKind::kPm; return;
    case 'X': state_ = State::kString; string_kind_ = StringKind::kSos; return;
    case kEsc:
      // ESC ESC: the first one was the Esc key; the second may still begin
      // a sequence.
      out.keys.push_back(27);
      return;
    default: break;
  }
  if (byte < 0x80) {
    out.keys.push_back(kNoCharacter);  // Alt with a key
    state_ = State::kGround;
  } else {
    start_utf8(byte, true);
  }
}

void KeyDecoder::collect(std::uint8_t byte, std::size_t limit) {
  if (overflow_) return;
  if (buffer_.size() >= limit) {
    overflow_ = true;
    std::string().swap(buffer_);
    return;
  }
  buffer_.push_back(static_cast<char>(byte));
}

void KeyDecoder::start_utf8(std::uint8_t lead, bool alt) {
  // A byte that cannot start a UTF-8 character (a stray continuation byte,
  // C0, C1, F5-FF) is dropped, and the state stays as it was.
  utf8_ = {};
  if (utf8_.feed(lead).count != 0) return;
  state_ = State::kUtf8;
  utf8_alt_ = alt;
}

void KeyDecoder::resolve_unfinished(std::vector<std::uint8_t>& keys) {
  switch (state_) {
    case State::kGround:
      break;
    case State::kEscape:
      keys.push_back(27);
      break;
    case State::kCsi:
      // ESC [ alone is Alt+[; a key sequence cut short is still one key; a
      // private-marked one was a report.
      if (!overflow_ && (buffer_.empty() || !is_private_marker(buffer_[0]))) keys.push_back(kNoCharacter);
      break;
    case State::kLinuxFunction:
      keys.push_back(kNoCharacter);
      break;
    case State::kSs3:
      if (!overflow_) keys.push_back(kNoCharacter);
      break;
    case State::kString:
      // ESC ] (or P, _, ^, X) with nothing after it was Alt with that key;
      // a string with content was a report that never ended.
      if (!overflow_ && buffer_.empty()) keys.push_back(kNoCharacter);
      break;
    case State::kStringEscape:
      break;
    case State::kUtf8:
      if (utf8_alt_) keys.push_back(27);  // the unfinished character is dropped; the ESC stays
      break;
  }
  to_ground();
}

void KeyDecoder::finish_csi(std::uint8_t final_byte, Output& out) {
  const bool overflow = overflow_;
  std::string text = std::move(buffer_);  // the body, then the final byte
  to_ground();
  if (overflow) return;
  const std::size_t body_size = text.size();
  text.push_back(static_cast<char>(final_byte));
  const std::string_view body = std::string_view(text).substr(0, body_size);
  const bool is_private = !body.empty() && is_private_marker(body[0]);
  const auto first_intermediate =
      std::find_if(body.begin(), body.end(), [](char c) { return is_intermediate(static_cast<std::uint8_t>(c)); });
  const bool has_intermediates = first_intermediate != body.end();
  const Params params(body.substr(is_private ? 1 : 0));

  if (is_private && body[0] == '?' && final_byte == 'R' && expect_cursor_report_) {
    // DECXCPR: CSI ? row ; column [; page] R
    expect_cursor_report_ = false;
    reply(out.replies, TerminalReply::Kind::kCursorPosition, std::move(text), static_cast<int>(params(0)),
          static_cast<int>(params(1)));
    return;
  }
  // Device attributes (CSI ? … c, CSI > … c), mode reports (CSI ? … $ y),
  // keyboard protocol reports (CSI ? … u), and the rest. Terminals answer
  // in order, and the attributes are asked after the position: once they
  // are in, no position report is on its way.
  if (is_private && final_byte == 'c') expect_cursor_report_ = false;
  if (is_private || has_intermediates) {
    reply(out.replies, TerminalReply::Kind::kOther, std::move(text));
    return;
  }
  if (params(1, 1) == kRelease) return;  // kitty: a key released

  switch (final_byte) {
    case 'R':
      if (expect_cursor_report_ && params.size() == 2 && params(0) >= 1 && params(1) >= 1) {
        expect_cursor_report_ = false;
        reply(out.replies, TerminalReply::Kind::kCursorPosition, std::move(text),
              static_cast<int>(params(0)), static_cast<int>(params(1)));
        return;
      }
      break;
    case 'u':
      append_unicode_key(params(0), params(0, 1), params(1), params(1, 1), params(2), out.keys);
      return;
    case '~':
      if (params(0) == 200 || params(0) == 201) return;  // bracketed paste start / end
      if (params(0) == 27 && params.size() >= 3) {  // xterm modifyOtherKeys
        append_unicode_key(params(2), kMissing, params(1), kMissing, kMissing, out.keys);
        return;
      }
      break;
    case 'I':
    case 'O':
      if (params.empty()) {  // focus in / out
        reply(out.replies, TerminalReply::Kind::kOther, std::move(text));
        return;
      }
      break;
    case 'n':  // device status report (CSI 0 n)
    case 't':  // window reports (CSI 8 ; rows ; columns t)
      reply(out.replies, TerminalReply::Kind::kOther, std::move(text));
      return;
    default:
      break;
  }
  // Cursor, editing and function keys, with or without modifiers.
  out.keys.push_back(kNoCharacter);
}

void KeyDecoder::finish_ss3(std::uint8_t final_byte, Output& out) {
  const bool overflow = overflow_;
  // Older xterms put modifiers in SS3 too (ESC O 5 P, ESC O 1 ; 5 P).
  const Params params(buffer_);
  to_ground();
  if (overflow) return;
  const long mods = params.last();
  const long held = mods == kMissing || mods < 1 ? 0 : (mods - 1) & 0x3F;
  // Any modifier but Shift leaves the key without a character.
  out.keys.push_back(console::keypad_key_code(keypad_key_of_ss3(final_byte), (held & ~kShift) != 0));
}

void KeyDecoder::finish_string(Output& out) {
  const bool overflow = overflow_;
  std::string body = std::move(buffer_);
  to_ground();
  if (overflow) return;
  if (string_kind_ == StringKind::kOsc && body.starts_with("11;")) {
    reply(out.replies, TerminalReply::Kind::kBackground, body.substr(3));
  } else {
    reply(out.replies, TerminalReply::Kind::kOther, std::move(body));
  }
}

}  // namespace terminal
