/*
 * Serializes the state a module hand-over passes on into a little-endian byte record led by a
 * magic tag and a version, and parses it back with strict checks. That state is the screen cells
 * and cursor, the keyboard flags and keys, the saved terminal settings, a background string and a
 * pending-report flag. Writer appends fields, and Reader consumes them and latches its first
 * failure, so decoding can read on past a bad field and test ok() once. write_hand_over stores the
 * record at the start of a descriptor and rewinds it. receive_hand_over and receive_module_data
 * read from a descriptor named in the environment, unsetting the variable and closing the
 * descriptor.
 */
#include "host/hand_over.h"

#include <errno.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace host {

namespace {

// The decoder refuses any input whose first four bytes or version differ, so records of another
// layout are refused rather than misread.
constexpr std::uint8_t kMagic[4] = {'D', 'K', 'H', 'O'};
constexpr std::uint16_t kFormatVersion = 2;
// The largest state: the keys and the background at their bounds, the
// cells, and the fixed fields (well under 1 KiB).
constexpr std::size_t kMaxStateBytes =
    kMaxHandOverKeys + kMaxHandOverBackgroundBytes + 2 * console::kRows * console::kColumns + 1024;

// The two bits of the flags byte that follows the cursor; the decoder refuses a byte with any
// other bit set.
constexpr std::uint8_t kScrollPendingBit = 1;
constexpr std::uint8_t kCursorVisibleBit = 2;

class Writer {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  // Little-endian: 0x1234 is written as 0x34 and then 0x12.
  void u16(std::uint16_t v) {
    for (int i = 0; i < 2; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void raw(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  // The layout matches Reader::counted: a 4-byte length, then the raw bytes.
  template <class Bytes>
  void counted(const Bytes& b) {
    u32(static_cast<std::uint32_t>(b.size()));
    raw(b.data(), b.size());
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reads fields from the front of the bytes; after the first shortfall every
// read fails and ok() stays false.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
  bool ok() const { return ok_; }
  bool at_end() const { return rest_.empty(); }

  // After a failure the numeric reads return 0, so no value read here can be trusted until ok() is
  // checked.
  std::uint8_t u8() {
    const auto b = take(1);
    return b.empty() ? 0 : b[0];
  }
  std::uint16_t u16() {
    const auto b = take(2);
    return b.empty() ? 0 : static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint32_t u32() {
    const auto b = take(4);
    if (b.empty()) return 0;
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
  }
  // Once a read has failed, every later take returns an empty span, even one of size zero.
  std::span<const std::uint8_t> take(std::size_t size) {
    if (!ok_ || size > rest_.size()) {
      ok_ = false;
      return {};
    }
    const auto front = rest_.first(size);
    rest_ = rest_.subspan(size);
    return front;
  }
  // A length-prefixed field of at most max bytes.
  std::span<const std::uint8_t> counted(std::size_t max) {
    // An oversized length marks failure, and the take that follows then fails as well, so nothing
    // is consumed.
    const std::uint32_t size = u32();
    if (size > max) ok_ = false;
    return take(size);
  }
  void fail() { ok_ = false; }

 private:
  std::span<const std::uint8_t> rest_;
  bool ok_ = true;
};

}  // namespace

std::vector<std::uint8_t> encode_hand_over(const HandOverRecord& state) {
  Writer w;
  w.raw(kMagic, sizeof kMagic);
  w.u16(kFormatVersion);

  const console::Console& c = state.console;
  // Each cell is written as its glyph then its attribute, in the order cells() yields them; the
  // decoder places them row by row.
  for (const console::Cell& cell : c.cells()) {
    w.u8(cell.glyph);
    w.u8(cell.attribute);
  }
  w.u8(c.current_attribute());
  w.u8(static_cast<std::uint8_t>(c.border_colour()));
  w.u8(static_cast<std::uint8_t>(c.cursor().row));
  w.u8(static_cast<std::uint8_t>(c.cursor().column));
  w.u8(static_cast<std::uint8_t>((c.scroll_pending() ? kScrollPendingBit : 0) |
                                 (c.cursor_visible() ? kCursorVisibleBit : 0)));

  // The keys in the order typed, the oldest kMaxHandOverKeys of them.
  w.u8(state.flags.value);
  // Queued keys and unread bytes share one budget of kMaxHandOverKeys, with the queue first. If
  // the queue alone fills it, no unread bytes are written. The decoder checks against the same
  // shared bound.
  const std::size_t queued = std::min(state.queued_keys.size(), kMaxHandOverKeys);
  const std::size_t unread = std::min(state.unread_bytes.size(), kMaxHandOverKeys - queued);
  w.counted(std::span(state.queued_keys).first(queued));
  w.counted(std::span(state.unread_bytes).first(unread));

  const termios& t = state.original_settings;
  w.u8(state.have_original_settings ? 1 : 0);
  w.u32(static_cast<std::uint32_t>(t.c_iflag));
  w.u32(static_cast<std::uint32_t>(t.c_oflag));
  w.u32(static_cast<std::uint32_t>(t.c_cflag));
  w.u32(static_cast<std::uint32_t>(t.c_lflag));
  w.u8(t.c_line);
  // The c_cc length goes before its raw bytes, so the decoder can refuse a count that differs from
  // its own NCCS.
  w.u8(static_cast<std::uint8_t>(NCCS));
  w.raw(t.c_cc, NCCS);
  // Speeds are read through cfgetispeed and cfgetospeed, so the decoder can restore them with the
  // matching cfset calls.
  w.u32(static_cast<std::uint32_t>(cfgetispeed(&t)));
  w.u32(static_cast<std::uint32_t>(cfgetospeed(&t)));

  // A background longer than the bound is dropped whole rather than cut, and written as an empty
  // counted field.
  const bool background_fits = state.original_background.size() <= kMaxHandOverBackgroundBytes;
  w.counted(background_fits ? std::string_view(state.original_background) : std::string_view());
  w.u8(state.cursor_report_outstanding ? 1 : 0);
  return w.take();
}

std::optional<HandOverRecord> decode_hand_over(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  const auto magic = r.take(sizeof kMagic);
  // On a short input take() gives an empty span. ok() is tested first, so memcmp never reads it.
  if (!r.ok() || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0) return std::nullopt;
  if (r.u16() != kFormatVersion) return std::nullopt;

  HandOverRecord state;
  console::Console& c = state.console;
  // All the cells are taken in one read, and a short buffer returns before any cell is indexed.
  const auto cells = r.take(2 * console::kRows * console::kColumns);
  if (!r.ok()) return std::nullopt;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const std::size_t at = 2 * static_cast<std::size_t>((row - 1) * console::kColumns + (column - 1));
      c.at(row, column) = console::Cell{cells[at], cells[at + 1]};
    }
  }
  c.set_current_attribute(r.u8());
  // The values are range-checked only after they are read, and they are still applied to the local
  // state. A bad one only marks the Reader failed, and the record is then discarded at the ok()
  // test below.
  const int border = r.u8();
  const int row = r.u8();
  const int column = r.u8();
  const std::uint8_t bits = r.u8();
  if (border > 15 || row < 1 || row > console::kRows || column < 1 || column > console::kColumns ||
      (bits & ~(kScrollPendingBit | kCursorVisibleBit)) != 0) {
    r.fail();
  }
  c.set_border_colour(border);
  c.set_cursor({row, column});
  c.set_scroll_pending((bits & kScrollPendingBit) != 0);
  c.set_cursor_visible((bits & kCursorVisibleBit) != 0);

  state.flags.value = r.u8();
  const auto queued = r.counted(kMaxHandOverKeys);
  state.queued_keys.assign(queued.begin(), queued.end());
  // The limit is what remains of kMaxHandOverKeys after the queued count, mirroring the encoder.
  // If the queued read failed its size is 0, but ok() is already false.
  const auto unread = r.counted(kMaxHandOverKeys - queued.size());
  state.unread_bytes.assign(unread.begin(), unread.end());

  // Must be exactly 0 or 1, as with the outstanding flag below.
  const std::uint8_t have_settings = r.u8();
  if (have_settings > 1) r.fail();
  state.have_original_settings = have_settings == 1;
  termios& t = state.original_settings;
  const auto input_flags = static_cast<tcflag_t>(r.u32());
  const auto output_flags = static_cast<tcflag_t>(r.u32());
  const auto control_flags = static_cast<tcflag_t>(r.u32());
  const auto local_flags = static_cast<tcflag_t>(r.u32());
  t.c_line = static_cast<cc_t>(r.u8());
  // The control characters of another build's layout cannot be placed.
  if (r.u8() != NCCS) r.fail();
  const auto cc = r.take(NCCS);
  // Copies only after a successful take, because a failed take holds no data.
  if (r.ok()) std::memcpy(t.c_cc, cc.data(), NCCS);
  const auto input_speed = static_cast<speed_t>(r.u32());
  const auto output_speed = static_cast<speed_t>(r.u32());
  // Returns here so that the cfset calls are made only with speeds that were actually read.
  if (!r.ok()) return std::nullopt;
  // A speed that the platform's cfset functions reject makes the whole record invalid.
  if (cfsetispeed(&t, input_speed) != 0 || cfsetospeed(&t, output_speed) != 0) return std::nullopt;
  // Setting a speed also touches flag bits; the flags as written win.
  t.c_iflag = input_flags;
  t.c_oflag = output_flags;
  t.c_cflag = control_flags;
  t.c_lflag = local_flags;

  const auto background = r.counted(kMaxHandOverBackgroundBytes);
  state.original_background.assign(background.begin(), background.end());
  const std::uint8_t outstanding = r.u8();
  if (outstanding > 1) r.fail();
  state.cursor_report_outstanding = outstanding == 1;
  // Bytes left over after the last field also invalidate the record.
  if (!r.ok() || !r.at_end()) return std::nullopt;
  return state;
}

// Writes the record from offset 0 with pwrite, retrying on EINTR. It then truncates any longer old
// content and rewinds, so a later read of the same descriptor starts at the record. Returns 0, or
// the errno of the call that failed.
int write_hand_over(int fd, const HandOverRecord& state) {
  const std::vector<std::uint8_t> bytes = encode_hand_over(state);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  if (ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
  if (lseek(fd, 0, SEEK_SET) != 0) return errno;
  return 0;
}

namespace {

// Everything from the start of the file on fd (or from where it stands if
// it cannot seek) up to its end; nullopt on a read error or beyond limit.
std::optional<std::vector<std::uint8_t>> read_all(int fd, std::size_t limit) {
  // Any seek error other than ESPIPE gives nullopt.
  if (lseek(fd, 0, SEEK_SET) != 0 && errno != ESPIPE) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) return bytes;
    // The check comes before appending, so a file of exactly limit bytes is accepted and one byte
    // more fails. In read_hand_over this bounds the memory a bad hand-over file can take.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

// The descriptor named by an environment variable, or -1.
int descriptor_from_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return -1;
  char* end = nullptr;
  const long fd = std::strtol(value, &end, 10);
  // Rejects trailing characters ("7x"), negatives and values beyond int. Overflow from strtol is
  // also refused by the int bound. "007" gives 7.
  if (*end != '\0' || fd < 0 || fd > std::numeric_limits<int>::max()) return -1;
  return static_cast<int>(fd);
}

}  // namespace

std::optional<HandOverRecord> read_hand_over(int fd) {
  // kMaxStateBytes caps how much is read before decoding is even tried.
  const auto bytes = read_all(fd, kMaxStateBytes);
  if (!bytes) return std::nullopt;
  return decode_hand_over(*bytes);
}

std::optional<HandOverRecord> receive_hand_over() {
  const int fd = descriptor_from_environment(kHandOverEnvironment);
  if (fd < 0) return std::nullopt;
  // Nothing this module starts may take the number for a hand-over.
  unsetenv(kHandOverEnvironment);
  auto state = read_hand_over(fd);
  // The descriptor is closed whether or not decoding succeeded.
  close(fd);
  return state;
}

std::optional<std::vector<std::uint8_t>> receive_module_data() {
  const int fd = descriptor_from_environment(kModuleDataEnvironment);
  if (fd < 0) return std::nullopt;
  unsetenv(kModuleDataEnvironment);
  // Module data has no format to check: it is bounded only at the largest 32-bit count of bytes
  // and returned as read.
  auto data = read_all(fd, std::numeric_limits<std::uint32_t>::max());
  close(fd);
  return data;
}

}  // namespace host
