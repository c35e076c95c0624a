// The guard in front of the terminal interpreter. A module is somebody
// else's program and may write any bytes at all; the interpreter only ever
// sees what this guard has read whole and written out again itself, in one
// canonical form that the interpreter reads exactly as the guard does:
// - text as well-formed UTF-8, every malformed sequence as U+FFFD;
// - the C0 controls that act on the screen (BEL, BS, HT, LF, VT, FF, CR,
//   SO, SI), and the C1 controls IND, NEL, HTS, RI, SS2 and SS3 in their
//   7-bit form, whether they came as 8-bit codes in UTF-8 or as ESC Fe;
// - escape sequences: ESC, at most two intermediates, the final byte;
// - control sequences: ESC [, at most one private leader, at most 16
//   parameters and sub-parameters of at most 65535 each, at most two
//   intermediates, the final byte;
// - the string OSC, printable ASCII of at most 1024 bytes, always ended
//   with ESC \ (ST), whichever terminator it came with;
// - the string DCS only as a status request the interpreter answers
//   (DECRQSS of SGR, DECSTBM, DECSLRM, DECSCUSR or DECSCA), ended the same
//   way: the interpreter acts on no other, and formats its answer to any
//   other request with undefined behaviour.
// Everything else is dropped whole: a sequence with too much in it or a
// byte that does not belong, a string cut short by CAN, SUB or ESC, any
// other DCS, the strings SOS, PM and APC. A control that comes inside a
// sequence acts in place, so it is written before the sequence, which is
// written only once it is complete. REP (repeat the last character) is written out as the
// characters it repeats, at most a screenful.
//
// The state carries across calls: output cut into pieces anywhere is read
// the same as in one piece, and the guard's output read again by a guard is
// unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "console/utf8.h"

namespace session {

// The interpreter's table of parameters holds 16.
inline constexpr int kMostParameters = 16;
inline constexpr long kLargestParameter = 65535;
inline constexpr std::size_t kMostIntermediates = 2;
inline constexpr std::size_t kLongestString = 1024;
// The most characters a REP writes: the screen's cells.
inline constexpr long kLongestRepeat = 80 * 25;

class OutputGuard {
 public:
  // Appends to `out` the canonical form of what `in` completes.
  void filter(std::span<const char> in, std::string& out);

 private:
  enum class State {
    kGround,
    kEscape,              // after ESC
    kEscapeIntermediate,  // ESC and intermediates
    kCsiEntry,            // after CSI: a leader may come
    kCsiParameter,
    kCsiIntermediate,
    kCsiIgnore,    // a malformed control sequence, read to its end and dropped
    kString,       // OSC, DCS, SOS, PM, APC
    kStringEscape  // ESC in a string: ST if '\' follows
  };
  enum class StringKind { kOsc, kDcs, kDropped };
  struct Parameter {
    long value = 0;
    bool present = false;
    char separator = ';';  // the one before it (none before the first)
  };

  void code_point(char32_t c, std::string& out);
  void execute(char32_t control, std::string& out);
  void c1_control(char32_t control, std::string& out);
  void print(char32_t c, std::string& out);
  void start_escape();
  void start_csi();
  void start_string(StringKind kind);
  void end_string(std::string& out);
  void dispatch_escape(char final, std::string& out);
  void dispatch_csi(char final, std::string& out);
  void collect_intermediate(char32_t c);

  State state_ = State::kGround;
  console::Utf8Decoder utf8_;
  // The sequence being read.
  char leader_ = 0;
  std::array<Parameter, kMostParameters> parameters_{};
  int parameter_count_ = 0;
  bool too_many_ = false;
  std::string intermediates_;
  StringKind string_kind_ = StringKind::kDropped;
  std::string string_;
  bool string_spoilt_ = false;
  // The last character written, for REP; 0 before any.
  char32_t last_printed_ = 0;
};

}  // namespace session
