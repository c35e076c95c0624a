#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/byte_reader.h"
#include "fuzz/entries.h"
#include "terminal/key_decoder.h"

namespace fuzz {
namespace {

using terminal::KeyDecoder;
using terminal::TerminalReply;

// Split points and timeouts come from a small generator seeded by the input,
// so that every input is replayed the same way.
class SplitChooser {
 public:
  explicit SplitChooser(std::span<const std::uint8_t> data) {
    for (std::uint8_t b : data) state_ = (state_ ^ b) * 0x100000001B3ull;  // FNV-1a
  }
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // Mostly short pieces, so that sequences are cut everywhere; sometimes long.
  std::size_t piece_length() {
    const std::uint32_t r = next();
    return (r & 7) != 0 ? 1 + (r >> 3) % 8 : 1 + (r >> 3) % 4096;
  }

 private:
  std::uint64_t state_ = 0xCBF29CE484222325ull;
};

std::string describe_keys(const std::vector<std::uint8_t>& keys) {
  std::ostringstream out;
  for (std::size_t i = 0; i < keys.size() && i < 32; ++i) out << (i ? " " : "") << int{keys[i]};
  if (keys.size() > 32) out << " …";
  return out.str();
}

// What must hold after every feed: what is held stays within its limit and
// is nothing once no sequence is pending, and no key comes from nothing
// (every key is made of at least one byte).
std::string check_bounds(const KeyDecoder& decoder, std::size_t keys, std::size_t bytes_fed) {
  if (decoder.held_bytes() > terminal::kMaxStringBytes) {
    return "the decoder holds " + std::to_string(decoder.held_bytes()) + " bytes, above " +
           std::to_string(terminal::kMaxStringBytes);
  }
  if (!decoder.pending() && decoder.held_bytes() != 0) {
    return "nothing pending, yet the decoder holds " + std::to_string(decoder.held_bytes()) + " bytes";
  }
  if (keys > bytes_fed) {
    return std::to_string(keys) + " keys from " + std::to_string(bytes_fed) + " bytes";
  }
  return {};
}

// Replies are bounded, and one cursor position report at most is taken,
// only when one was expected.
std::string check_replies(const std::vector<TerminalReply>& replies, bool expect_cursor_report) {
  int cursor_reports = 0;
  for (const TerminalReply& reply : replies) {
    if (reply.text.size() > terminal::kMaxStringBytes + 1) {
      return "a terminal reply of " + std::to_string(reply.text.size()) + " bytes";
    }
    if (reply.kind == TerminalReply::Kind::kCursorPosition && (!expect_cursor_report || ++cursor_reports > 1)) {
      return "a cursor position report while none was expected: " + reply.text;
    }
  }
  return {};
}

std::string check_flushed(const KeyDecoder& decoder) {
  if (decoder.pending() || decoder.held_bytes() != 0) {
    return "after the timeout the decoder still holds " + std::to_string(decoder.held_bytes()) + " bytes";
  }
  return {};
}

// The keys and replies of the three decodings: kept from input to input
// (emptied before each), so that their storage is not allocated and grown
// again every time.
struct Outputs {
  std::vector<std::uint8_t> whole_keys, piece_keys, slow_keys, after;
  std::vector<TerminalReply> whole_replies, piece_replies;

  void clear() {
    whole_keys.clear();
    piece_keys.clear();
    slow_keys.clear();
    after.clear();
    whole_replies.clear();
    piece_replies.clear();
  }
};

}  // namespace

std::string key_decoder(std::span<const std::uint8_t> data) {
  ByteReader reader(data);
  const bool expect_cursor_report = reader.flag();
  const std::span<const std::uint8_t> input = reader.bytes(reader.remaining());
  static Outputs outputs;
  outputs.clear();
  auto& [whole_keys, piece_keys, slow_keys, after, whole_replies, piece_replies] = outputs;

  // The whole input at once, then the timeout.
  KeyDecoder whole;
  whole.expect_cursor_report(expect_cursor_report);
  whole.feed(input, whole_keys, &whole_replies);
  if (auto broken = check_bounds(whole, whole_keys.size(), input.size()); !broken.empty()) return broken;
  whole.flush(whole_keys);
  if (auto broken = check_flushed(whole); !broken.empty()) return broken;
  if (whole_keys.size() > input.size()) return "more keys than bytes after the timeout";
  if (auto broken = check_replies(whole_replies, expect_cursor_report); !broken.empty()) return broken;

  // The same bytes in pieces, as reads from the terminal may cut them: the
  // keys and replies must not depend on where the cuts fall.
  SplitChooser chooser(data);
  KeyDecoder pieces;
  pieces.expect_cursor_report(expect_cursor_report);
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t n = std::min(chooser.piece_length(), input.size() - at);
    pieces.feed(input.subspan(at, n), piece_keys, &piece_replies);
    at += n;
    if (auto broken = check_bounds(pieces, piece_keys.size(), at); !broken.empty()) return broken;
  }
  pieces.flush(piece_keys);
  if (piece_keys != whole_keys) {
    return "keys depend on the cuts: whole " + describe_keys(whole_keys) + "; in pieces " + describe_keys(piece_keys);
  }
  if (piece_replies != whole_replies) return "terminal replies depend on the cuts";

  // Pieces with the escape timeout passing between some of them, as on a
  // slow link: the keys differ, but the bounds hold, each timeout leaves
  // nothing held, and afterwards an ordinary key is read as itself.
  KeyDecoder slow;
  slow.expect_cursor_report(expect_cursor_report);
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t n = std::min(chooser.piece_length(), input.size() - at);
    slow.feed(input.subspan(at, n), slow_keys);
    at += n;
    if (auto broken = check_bounds(slow, slow_keys.size(), at); !broken.empty()) return broken;
    if (chooser.next() % 3 == 0) {
      slow.flush(slow_keys);
      if (auto broken = check_flushed(slow); !broken.empty()) return broken;
    }
  }
  slow.flush(slow_keys);
  if (slow_keys.size() > input.size()) return "more keys than bytes with timeouts";
  const std::uint8_t letter[] = {'x'};
  slow.feed(letter, after);
  if (after.size() != 1 || after[0] != 'x') {
    return "after the input and a timeout, 'x' reads as " + describe_keys(after);
  }
  return {};
}

}  // namespace fuzz
