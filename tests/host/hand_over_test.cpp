/*
 * Tests the byte format and the descriptor and environment transport of the hand-over record. A
 * fully populated sample record and a default one must survive encoding and decoding field by
 * field. Every truncation, one extra byte, patched out-of-range fields and random input must be
 * refused without crashing. The writer trims typed-ahead keys to the reader's bound. State written
 * to a memory file reads back from offset zero, and the receivers take descriptors named in
 * environment variables only once.
 */
#include "host/hand_over.h"

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace host {
namespace {

// A state with something different from the defaults in every field.
HandOverRecord sample_state() {
  HandOverRecord state;
  console::Console& c = state.console;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      // Distinct per-cell values expose a misplaced cell; row 2, column 3 gives glyph 17 and
      // attribute 11, and larger sums wrap through the uint8_t cast.
      c.at(row, column) = console::Cell{static_cast<std::uint8_t>(row * 7 + column),
                                        static_cast<std::uint8_t>(row + column * 3)};
    }
  }
  c.set_current_attribute(0x9F);
  c.set_border_colour(13);
  // The bottom-right corner, the largest row and column the decoder accepts; 26 and 81 are refused
  // below.
  c.set_cursor({25, 80});
  c.set_scroll_pending(true);
  c.set_cursor_visible(true);
  state.flags.value = 0x40;
  state.queued_keys = {'Y', 0, 255, 'n'};
  state.unread_bytes = {0x1B, '[', 'A'};
  state.have_original_settings = true;
  termios& t = state.original_settings;
  t.c_iflag = ICRNL | IXON;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD;
  t.c_lflag = ICANON | ECHO | ISIG;
  t.c_line = 2;
  // Each control-character slot holds a different value, so the memcmp in expect_same catches any
  // shifted slot.
  for (int i = 0; i < NCCS; ++i) t.c_cc[i] = static_cast<cc_t>(i + 1);
  // Input and output speeds differ so that swapping them is caught.
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B38400);
  state.original_background = "\x1b]11;rgb:1e1e/1e1e/2e2e\x1b\\";
  state.cursor_report_outstanding = true;
  return state;
}

// termios is compared member by member, with speeds through cfgetispeed and cfgetospeed, so
// nothing depends on bytes outside these members.
void expect_same(const HandOverRecord& a, const HandOverRecord& b) {
  EXPECT_TRUE(a.console == b.console);
  EXPECT_EQ(a.flags.value, b.flags.value);
  EXPECT_EQ(a.queued_keys, b.queued_keys);
  EXPECT_EQ(a.unread_bytes, b.unread_bytes);
  EXPECT_EQ(a.have_original_settings, b.have_original_settings);
  EXPECT_EQ(a.original_settings.c_iflag, b.original_settings.c_iflag);
  EXPECT_EQ(a.original_settings.c_oflag, b.original_settings.c_oflag);
  EXPECT_EQ(a.original_settings.c_cflag, b.original_settings.c_cflag);
  EXPECT_EQ(a.original_settings.c_lflag, b.original_settings.c_lflag);
  EXPECT_EQ(a.original_settings.c_line, b.original_settings.c_line);
  EXPECT_EQ(0, std::memcmp(a.original_settings.c_cc, b.original_settings.c_cc, NCCS));
  EXPECT_EQ(cfgetispeed(&a.original_settings), cfgetispeed(&b.original_settings));
  EXPECT_EQ(cfgetospeed(&a.original_settings), cfgetospeed(&b.original_settings));
  EXPECT_EQ(a.original_background, b.original_background);
  EXPECT_EQ(a.cursor_report_outstanding, b.cursor_report_outstanding);
}

TEST(HandOverFormat, RoundTripsEveryField) {
  const HandOverRecord state = sample_state();
  const auto decoded = decode_hand_over(encode_hand_over(state));
  ASSERT_TRUE(decoded.has_value());
  expect_same(*decoded, state);

  // Round-tripping the defaults shows that empty key lists and an absent settings flag also
  // encode.
  const HandOverRecord empty;  // the defaults: no settings, nothing queued
  const auto decoded_empty = decode_hand_over(encode_hand_over(empty));
  ASSERT_TRUE(decoded_empty.has_value());
  expect_same(*decoded_empty, empty);
}

TEST(HandOverFormat, EveryTruncationAndAnExtraByteAreRefused) {
  const auto bytes = encode_hand_over(sample_state());
  // Every proper prefix, from 0 bytes up to one short, must fail; the decoder needs the whole
  // record.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    ASSERT_FALSE(decode_hand_over(std::span(bytes).first(length)).has_value()) << "cut to " << length;
  }
  auto longer = bytes;
  // One trailing byte is also refused, so the input must end exactly where the record does.
  longer.push_back(0);
  EXPECT_FALSE(decode_hand_over(longer).has_value());
}

TEST(HandOverFormat, FieldsOutOfRangeAreRefused) {
  const HandOverRecord state = sample_state();
  const auto good = encode_hand_over(state);
  // Offsets into the format: magic 4, version 2, cells 4000, then the
  // console's attribute, border, row, column, bits.
  constexpr std::size_t kConsoleTail = 6 + 4000;
  // Offsets follow the comment above: the tail starts at 4006 (80×25 cells of two bytes, after six
  // header bytes), so keys_length is 4012, settings_flag is 4012+4+4+4+3 = 4027, and nccs is 4045.
  const std::size_t keys_length = kConsoleTail + 6;
  const std::size_t settings_flag = keys_length + 4 + state.queued_keys.size() + 4 + state.unread_bytes.size();
  const std::size_t nccs = settings_flag + 1 + 16 + 1;
  struct Case {
    const char* name;
    std::size_t offset;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"magic", 0, 'X'},
      {"version", 4, 0xEE},
      {"border 16", kConsoleTail + 1, 16},
      {"row 0", kConsoleTail + 2, 0},
      {"row 26", kConsoleTail + 2, 26},
      {"column 0", kConsoleTail + 3, 0},
      {"column 81", kConsoleTail + 3, 81},
      {"unknown console bit", kConsoleTail + 4, 4},
      {"queued keys longer than the rest", keys_length, 200},
      {"queued keys beyond the bound", keys_length + 3, 0x10},
      {"settings flag 2", settings_flag, 2},
      {"control characters of another layout", nccs, NCCS + 1},
  };
  // The unpatched record decodes, so each refusal below comes from its one patched byte.
  ASSERT_TRUE(decode_hand_over(good).has_value());
  for (const Case& c : cases) {
    auto bytes = good;
    // Guards against an offset past the end of the encoding, which would make the write out of
    // bounds.
    ASSERT_LT(c.offset, bytes.size()) << c.name;
    bytes[c.offset] = c.value;
    EXPECT_FALSE(decode_hand_over(bytes).has_value()) << c.name;
  }
}

// Keys a given length long, each telling its place, so that order shows.
std::vector<std::uint8_t> numbered_keys(std::size_t count, std::uint8_t salt) {
  std::vector<std::uint8_t> keys(count);
  // With salt 1 the keys run 1, 8, 15, …; different salts keep queued keys apart from unread
  // bytes.
  for (std::size_t i = 0; i < count; ++i) keys[i] = static_cast<std::uint8_t>(i * 7 + salt);
  return keys;
}

// The writer keeps to the reader's bound: what does not fit of the keys
// typed ahead (queued keys first, then unread bytes, oldest first) is
// dropped from the newest end, as a full keyboard buffer takes no more.
TEST(HandOverFormat, KeysBeyondTheBoundAreDroppedNewestFirst) {
  struct Case {
    const char* name;
    std::size_t queued, unread;
    std::size_t kept_queued, kept_unread;
  };
  // The bound covers both lists together, oldest first: with kMaxHandOverKeys − 1 queued keys and
  // 3 unread bytes, only the first unread byte still fits.
  const Case cases[] = {
      {"queued keys over the bound", kMaxHandOverKeys + 10, 3, kMaxHandOverKeys, 0},
      {"queued keys just under it", kMaxHandOverKeys - 1, 3, kMaxHandOverKeys - 1, 1},
      {"unread bytes over it", 5, kMaxHandOverKeys, 5, kMaxHandOverKeys - 5},
      {"both exactly at it", kMaxHandOverKeys / 2, kMaxHandOverKeys / 2, kMaxHandOverKeys / 2, kMaxHandOverKeys / 2},
  };
  for (const Case& c : cases) {
    HandOverRecord state = sample_state();
    state.queued_keys = numbered_keys(c.queued, 1);
    state.unread_bytes = numbered_keys(c.unread, 2);
    const auto decoded = decode_hand_over(encode_hand_over(state));
    ASSERT_TRUE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded->queued_keys, numbered_keys(c.kept_queued, 1)) << c.name;
    EXPECT_EQ(decoded->unread_bytes, numbered_keys(c.kept_unread, 2)) << c.name;
  }
}

// The largest state the writer makes is read back whole through a file; a
// background reply too long to be a colour is not handed on.
TEST(HandOverDescriptor, LargestStateReadsBack) {
  HandOverRecord state = sample_state();
  state.queued_keys = numbered_keys(kMaxHandOverKeys - 3, 3);
  state.unread_bytes = {0x1B, '[', 'B'};
  // A background exactly at its bound is kept, so the largest record round-trips.
  state.original_background = std::string(kMaxHandOverBackgroundBytes, 'b');
  // A memory file gives a real descriptor without a path on disk.
  const int fd = memfd_create("hand-over-test", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write_hand_over(fd, state), 0);
  const auto read_back = read_hand_over(fd);
  ASSERT_TRUE(read_back.has_value());
  expect_same(*read_back, state);

  // One byte over the bound: the write still succeeds, but the background arrives empty while the
  // keys arrive intact.
  state.original_background = std::string(kMaxHandOverBackgroundBytes + 1, 'b');
  ASSERT_EQ(write_hand_over(fd, state), 0);
  const auto without_background = read_hand_over(fd);
  close(fd);
  ASSERT_TRUE(without_background.has_value());
  EXPECT_EQ(without_background->original_background, "");
  EXPECT_EQ(without_background->queued_keys, state.queued_keys);
}

TEST(HandOverFormat, GarbageNeverDecodesAndNeverCrashes) {
  // A fixed seed makes any failing round reproducible.
  std::mt19937 generator(1234);
  const auto good = encode_hand_over(sample_state());
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> bytes;
    if (round % 2 == 0) {
      // Random bytes behind a valid magic and version.
      bytes.assign(good.begin(), good.begin() + 6);
      bytes.resize(6 + generator() % 5000);
      for (std::size_t i = 6; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(generator());
      EXPECT_FALSE(decode_hand_over(bytes).has_value());
    } else {
      // A valid state with a few bytes flipped: it may or may not decode,
      // but a decoded state has its console in range.
      bytes = good;
      for (int flips = 0; flips < 3; ++flips) {
        // The XOR value is never zero, so each chosen byte changes.
        bytes[generator() % bytes.size()] ^= static_cast<std::uint8_t>(1 + generator() % 255);
      }
      if (const auto decoded = decode_hand_over(bytes)) {
        EXPECT_LE(decoded->console.border_colour(), 15);
        EXPECT_GE(decoded->console.cursor().row, 1);
        EXPECT_LE(decoded->console.cursor().row, 25);
        EXPECT_GE(decoded->console.cursor().column, 1);
        EXPECT_LE(decoded->console.cursor().column, 80);
      }
    }
  }
}

// Owns a memory-file descriptor and closes it on destruction unless release handed it on.
class MemoryFile {
 public:
  // fd_ is negative if memfd_create fails; the tests check fd() before using it.
  MemoryFile() : fd_(memfd_create("hand-over-test", MFD_CLOEXEC)) {}
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }
  // Leaving -1 behind makes the destructor skip close once another function owns the descriptor.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

TEST(HandOverDescriptor, WrittenStateReadsBackFromTheStart) {
  MemoryFile file;
  ASSERT_GE(file.fd(), 0);
  // A longer state first: the shorter one written after it must not keep its tail.
  HandOverRecord longer = sample_state();
  // The longer record leaves a tail in the file that a later shorter write must not let the reader
  // see.
  longer.queued_keys.assign(10000, 'x');
  ASSERT_EQ(write_hand_over(file.fd(), longer), 0);
  const HandOverRecord state = sample_state();
  ASSERT_EQ(write_hand_over(file.fd(), state), 0);
  // write_hand_over leaves the offset at zero, so read_hand_over reads from the start.
  EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), 0);
  const auto read_back = read_hand_over(file.fd());
  ASSERT_TRUE(read_back.has_value());
  expect_same(*read_back, state);

  // Garbage in the file: refused, not a crash.
  const char garbage[] = "DKHO\x01\x00 not a state";
  // The file is emptied and pwrite places the bytes at offset 0 without moving the file offset.
  ASSERT_EQ(ftruncate(file.fd(), 0), 0);
  ASSERT_EQ(pwrite(file.fd(), garbage, sizeof garbage, 0), static_cast<ssize_t>(sizeof garbage));
  EXPECT_FALSE(read_hand_over(file.fd()).has_value());
  // A negative descriptor is refused rather than read.
  EXPECT_FALSE(read_hand_over(-1).has_value());
}

TEST(HandOverDescriptor, ModuleReceivesStateAndDataNamedByTheEnvironment) {
  MemoryFile state_file;
  MemoryFile data_file;
  ASSERT_EQ(write_hand_over(state_file.fd(), sample_state()), 0);
  const std::uint8_t data[] = {1, 2, 3, 0, 255};
  ASSERT_EQ(write(data_file.fd(), data, sizeof data), static_cast<ssize_t>(sizeof data));

  // The environment carries descriptor numbers as decimal text.
  setenv(kHandOverEnvironment, std::to_string(state_file.fd()).c_str(), 1);
  setenv(kModuleDataEnvironment, std::to_string(data_file.fd()).c_str(), 1);
  const auto state = receive_hand_over();
  const auto module_data = receive_module_data();
  // The receivers have closed these descriptors, so the guards must not close them again.
  state_file.release();  // closed by the receivers
  data_file.release();
  ASSERT_TRUE(state.has_value());
  expect_same(*state, sample_state());
  ASSERT_TRUE(module_data.has_value());
  EXPECT_EQ(*module_data, std::vector<std::uint8_t>(std::begin(data), std::end(data)));
  // Taken once: the variables are gone afterwards.
  EXPECT_EQ(getenv(kHandOverEnvironment), nullptr);
  // A second call fails because the first one removed the variables.
  EXPECT_FALSE(receive_hand_over().has_value());
  EXPECT_FALSE(receive_module_data().has_value());

  // Empty text, trailing junk, a negative number and an out-of-range number are all refused.
  for (const char* bad : {"", "3x", "-1", "99999999999"}) {
    setenv(kHandOverEnvironment, bad, 1);
    EXPECT_FALSE(receive_hand_over().has_value()) << bad;
  }
  // The variable is removed so later tests do not find it set.
  unsetenv(kHandOverEnvironment);
}

}  // namespace
}  // namespace host
