// A guard in front of the terminal interpreter: control sequences with
// more parameters than the interpreter holds are dropped whole, so that no
// module can make it write past its parameter table. Everything else
// passes through unchanged, in pieces of any size.
#pragma once

#include <span>
#include <string>

namespace window {

// The most parameters a control sequence (ESC [ ...) may carry: the
// interpreter keeps 16, and one separator more overruns them.
inline constexpr int kMaxCsiParameters = 16;

class CsiGuard {
 public:
  // Appends to `out` the bytes of `in` that may reach the interpreter. A
  // sequence found too long is ended for the interpreter with CAN (which
  // cancels a sequence in progress) and its remaining bytes are dropped.
  void filter(std::span<const char> in, std::string& out);

 private:
  enum class State {
    kGround,
    kEscape,      // after ESC: '[' starts a sequence
    kParameters,  // leader, digits and separators
    kDropping,    // the rest of a sequence found too long
  };
  State state_ = State::kGround;
  int separators_ = 0;
};

}  // namespace window
