#include "session/output_guard.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "console/cp437.h"

namespace session {

namespace {

constexpr char32_t kEsc = 0x1B;
constexpr char32_t kCan = 0x18;
constexpr char32_t kSub = 0x1A;
constexpr char32_t kBel = 0x07;
constexpr char32_t kDel = 0x7F;
constexpr char32_t kStringTerminator = 0x9C;

bool intermediate(char32_t c) { return c >= 0x20 && c <= 0x2F; }
bool final_byte(char32_t c) { return c >= 0x40 && c <= 0x7E; }
bool leader(char32_t c) { return c >= 0x3C && c <= 0x3F; }

// The status requests (DCS $ q and the setting's final bytes) that the
// interpreter answers.
bool answered_status_request(std::string_view request) {
  for (const std::string_view known : {"$qm", "$qr", "$qs", "$q q", "$q\"q"}) {
    if (request == known) return true;
  }
  return false;
}

}  // namespace

void OutputGuard::filter(std::span<const char> in, std::string& out) {
  for (std::size_t at = 0; at < in.size();) {
    // Text, the most of what comes, straight through: a run of printable
    // ASCII outside any sequence.
    if (state_ == State::kGround && !utf8_.pending()) {
      std::size_t end = at;
      while (end < in.size() && in[end] >= 0x20 && in[end] <= 0x7E) ++end;
      if (end > at) {
        out.append(in.data() + at, end - at);
        last_printed_ = static_cast<unsigned char>(in[end - 1]);
        at = end;
        continue;
      }
    }
    const auto byte = static_cast<std::uint8_t>(in[at++]);
    if (byte < 0x80 && !utf8_.pending()) {
      code_point(byte, out);  // the bytes of a sequence, each its own code point
      continue;
    }
    const console::Utf8Decoder::Step step = utf8_.feed(byte);
    for (int i = 0; i < step.count; ++i) code_point(step.points[i], out);
  }
}

void OutputGuard::code_point(char32_t c, std::string& out) {
  if (c == kCan || c == kSub) {
    state_ = State::kGround;  // whatever was going on is dropped
    return;
  }
  if (state_ == State::kStringEscape) {
    if (c == '\\') {
      end_string(out);
      return;
    }
    // The string was cut short; the ESC begins what follows.
    start_escape();
  }
  if (c == kEsc) {
    if (state_ == State::kString) {
      state_ = State::kStringEscape;
    } else {
      start_escape();
    }
    return;
  }
  if (c < 0x20 || c == kDel) {
    if (state_ == State::kString) {
      if (c == kBel) end_string(out);  // the other controls have no place in a string
    } else {
      execute(c, out);
    }
    return;
  }
  if (c >= 0x80 && c <= 0x9F) {
    if (state_ == State::kString && c == kStringTerminator) {
      end_string(out);
      return;
    }
    c1_control(c, out);  // ends whatever was going on
    return;
  }
  switch (state_) {
    case State::kGround:
      print(c, out);
      break;
    case State::kEscape:
      if (intermediate(c)) {
        collect_intermediate(c);
        state_ = State::kEscapeIntermediate;
      } else if (c >= 0x40 && c <= 0x5F) {
        c1_control(c + 0x40, out);
      } else if (c >= 0x30 && c <= 0x7E) {
        dispatch_escape(static_cast<char>(c), out);
      } else {
        state_ = State::kGround;
      }
      break;
    case State::kEscapeIntermediate:
      if (intermediate(c)) {
        collect_intermediate(c);
      } else if (c >= 0x30 && c <= 0x7E) {
        dispatch_escape(static_cast<char>(c), out);
      } else {
        state_ = State::kGround;
      }
      break;
    case State::kCsiEntry:
      state_ = State::kCsiParameter;
      if (leader(c)) {
        leader_ = static_cast<char>(c);
        break;
      }
      [[fallthrough]];
    case State::kCsiParameter:
      if (c >= '0' && c <= '9') {
        Parameter& parameter = parameters_[static_cast<std::size_t>(parameter_count_ - 1)];
        parameter.value = std::min(parameter.value * 10 + static_cast<long>(c - '0'), kLargestParameter);
        parameter.present = true;
      } else if (c == ';' || c == ':') {
        if (parameter_count_ == kMostParameters) {
          too_many_ = true;
        } else {
          parameters_[static_cast<std::size_t>(parameter_count_++)] = Parameter{0, false, static_cast<char>(c)};
        }
      } else if (leader(c)) {
        state_ = State::kCsiIgnore;  // a leader among the parameters
      } else if (intermediate(c)) {
        collect_intermediate(c);
        state_ = State::kCsiIntermediate;
      } else if (final_byte(c)) {
        dispatch_csi(static_cast<char>(c), out);
      } else {
        state_ = State::kGround;
      }
      break;
    case State::kCsiIntermediate:
      if (intermediate(c)) {
        collect_intermediate(c);
      } else if (c >= 0x30 && c <= 0x3F) {
        state_ = State::kCsiIgnore;  // a parameter after an intermediate
      } else if (final_byte(c)) {
        dispatch_csi(static_cast<char>(c), out);
      } else {
        state_ = State::kGround;
      }
      break;
    case State::kCsiIgnore:
      if (!(c >= 0x20 && c <= 0x3F)) state_ = State::kGround;
      break;
    case State::kString:
      if (c <= 0x7E && string_.size() < kLongestString) {
        string_ += static_cast<char>(c);
      } else {
        string_spoilt_ = true;
      }
      break;
    case State::kStringEscape:
      break;  // handled above
  }
}

void OutputGuard::execute(char32_t control, std::string& out) {
  // The controls that act on a screen; NUL, DEL and the rest do nothing
  // there and are dropped.
  if ((control >= 0x07 && control <= 0x0F)) out += static_cast<char>(control);
}

void OutputGuard::c1_control(char32_t control, std::string& out) {
  state_ = State::kGround;
  switch (control) {
    case 0x9B:
      start_csi();
      break;
    case 0x9D:
      start_string(StringKind::kOsc);
      break;
    case 0x90:
      start_string(StringKind::kDcs);
      break;
    case 0x98:  // SOS
    case 0x9E:  // PM
    case 0x9F:  // APC
      start_string(StringKind::kDropped);
      break;
    case 0x84:  // IND
    case 0x85:  // NEL
    case 0x88:  // HTS
    case 0x8D:  // RI
    case 0x8E:  // SS2
    case 0x8F:  // SS3
      out += '\x1b';
      out += static_cast<char>(control - 0x40);
      break;
    default:
      break;  // ST alone, and controls no screen acts on
  }
}

void OutputGuard::print(char32_t c, std::string& out) {
  console::append_utf8(out, c);
  last_printed_ = c;
}

void OutputGuard::start_escape() {
  state_ = State::kEscape;
  intermediates_.clear();
}

void OutputGuard::start_csi() {
  state_ = State::kCsiEntry;
  leader_ = 0;
  parameters_[0] = Parameter{};
  parameter_count_ = 1;
  too_many_ = false;
  intermediates_.clear();
}

void OutputGuard::start_string(StringKind kind) {
  state_ = State::kString;
  string_kind_ = kind;
  string_.clear();
  string_spoilt_ = false;
}

void OutputGuard::end_string(std::string& out) {
  state_ = State::kGround;
  if (string_spoilt_ || string_kind_ == StringKind::kDropped) return;
  if (string_kind_ == StringKind::kDcs && !answered_status_request(string_)) return;
  out += string_kind_ == StringKind::kOsc ? "\x1b]" : "\x1bP";
  out += string_;
  out += "\x1b\\";
}

void OutputGuard::collect_intermediate(char32_t c) {
  // One more than allowed is kept, so that the sequence is known too long.
  if (intermediates_.size() <= kMostIntermediates) intermediates_ += static_cast<char>(c);
}

void OutputGuard::dispatch_escape(char final, std::string& out) {
  state_ = State::kGround;
  if (intermediates_.size() > kMostIntermediates) return;
  // After intermediates these finals still open a sequence or a string for
  // the interpreter; for a terminal they are nothing.
  if (!intermediates_.empty() && std::string_view("P[]X^_").find(final) != std::string_view::npos) return;
  out += '\x1b';
  out += intermediates_;
  out += final;
}

void OutputGuard::dispatch_csi(char final, std::string& out) {
  state_ = State::kGround;
  if (too_many_ || intermediates_.size() > kMostIntermediates) return;
  if (final == 'b' && leader_ == 0 && intermediates_.empty()) {
    // REP: the last character again, as that many characters; nothing when
    // no character was written yet.
    if (last_printed_ == 0) return;
    const Parameter& first = parameters_[0];
    const long count = std::min(first.present && first.value > 0 ? first.value : 1, kLongestRepeat);
    std::string character;
    console::append_utf8(character, last_printed_);
    out.reserve(out.size() + character.size() * static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) out += character;
    return;
  }
  // Written whole into a buffer that holds the longest sequence the bounds
  // allow, then appended at once.
  std::array<char, 4 + kMostParameters * 6 + kMostIntermediates + 1> sequence;
  char* at = sequence.data();
  *at++ = '\x1b';
  *at++ = '[';
  if (leader_ != 0) *at++ = leader_;
  for (int i = 0; i < parameter_count_; ++i) {
    const Parameter& parameter = parameters_[static_cast<std::size_t>(i)];
    if (i > 0) *at++ = parameter.separator;
    if (parameter.present) at = std::to_chars(at, sequence.data() + sequence.size(), parameter.value).ptr;
  }
  at = std::copy(intermediates_.begin(), intermediates_.end(), at);
  *at++ = final;
  out.append(sequence.data(), at);
}

}  // namespace session
