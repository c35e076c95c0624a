#include "window/csi_guard.h"

namespace window {

namespace {

constexpr char kEsc = 0x1b;
constexpr char kCan = 0x18;
constexpr char kSub = 0x1a;

// Bytes the interpreter acts on inside a sequence without leaving it: the
// C0 controls other than ESC, CAN and SUB, and DEL (ignored).
bool kept_inside(unsigned char c) { return (c < 0x20 && c != kEsc && c != kCan && c != kSub) || c == 0x7f; }

// Bytes a sequence's parameters are made of: digits, the separators ';'
// and ':', and the leader bytes '<' to '?'. Counted generously: wherever
// the interpreter could still be reading parameters, so are we.
bool parameter_byte(unsigned char c) { return c >= 0x30 && c <= 0x3f; }

}  // namespace

void CsiGuard::filter(std::span<const char> in, std::string& out) {
  for (const char byte : in) {
    const auto c = static_cast<unsigned char>(byte);
    // ESC, CAN and SUB end whatever sequence was going on, everywhere.
    if (byte == kEsc) {
      state_ = State::kEscape;
      out += byte;
      continue;
    }
    if (byte == kCan || byte == kSub) {
      state_ = State::kGround;
      out += byte;
      continue;
    }
    switch (state_) {
      case State::kGround:
        out += byte;
        break;
      case State::kEscape:
        // Only a printable byte ends an escape: controls and bytes of 8
        // bits between ESC and '[' leave it pending.
        if (byte == '[') {
          state_ = State::kParameters;
          separators_ = 0;
        } else if (c >= 0x20 && c <= 0x7e) {
          state_ = State::kGround;
        }
        out += byte;
        break;
      case State::kParameters:
        if (byte == ';' || byte == ':') {
          if (++separators_ >= kMaxCsiParameters) {
            out += kCan;
            state_ = State::kDropping;
            break;
          }
        } else if (!parameter_byte(c) && !kept_inside(c)) {
          state_ = State::kGround;  // an intermediate or final byte
        }
        out += byte;
        break;
      case State::kDropping:
        // Controls still act; parameter and intermediate bytes belong to
        // the sequence; any other byte is its last.
        if (kept_inside(c)) {
          out += byte;
        } else if (!parameter_byte(c) && !(c >= 0x20 && c <= 0x2f)) {
          state_ = State::kGround;
        }
        break;
    }
  }
}

}  // namespace window
