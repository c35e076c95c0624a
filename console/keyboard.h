// The keyboard: a queue of 8-bit key codes in the order typed, the lock
// state that shapes them, and read_keys.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "console/errors.h"
#include "console/strings.h"

namespace console {

// The keyboard's lock and shift state.
struct KeyboardFlags {
  static constexpr std::uint8_t kRightShift = 1;
  static constexpr std::uint8_t kLeftShift = 2;
  static constexpr std::uint8_t kCtrl = 4;
  static constexpr std::uint8_t kAlt = 8;
  static constexpr std::uint8_t kScrollLock = 16;
  static constexpr std::uint8_t kNumLock = 32;
  static constexpr std::uint8_t kCapsLock = 64;
  static constexpr std::uint8_t kInsert = 128;
  std::uint8_t value = 0;
  bool caps_lock() const { return (value & kCapsLock) != 0; }
};

// The letters A-Z and a-z in the other case, every other code as it is:
// what Caps Lock does to a letter key. Applied twice it gives the key back.
std::uint8_t caps_lock_swap(std::uint8_t key);

// Where key codes come from: the display the program runs on (see
// run_program), or a list in tests.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Blocks until at least one key has been typed and appends the codes of
  // the keys typed so far, as the terminal gives them (before the lock
  // state is applied). Returns false when no key can ever come again.
  virtual bool wait_for_keys(std::vector<std::uint8_t>& keys) = 0;
};

class Keyboard {
 public:
  explicit Keyboard(KeySource& source) : source_(&source) {}

  // Replaces all eight bits; a value outside 0-255 raises 6.
  void set_flags(std::int16_t value, Site site = std::source_location::current());
  KeyboardFlags flags() const { return flags_; }

  // The next count keys, waiting as long as it takes; count < 0 raises 5,
  // count > 32,750 raises 15, both before any key is taken. At the end of
  // input the program ends.
  StringValue read_keys(std::int16_t count, Site site = std::source_location::current());

  // Keys already read from the source and not yet taken, oldest first.
  const std::deque<std::uint8_t>& queued() const { return queue_; }
  // Puts keys at the back of the queue as typed now, with the lock state
  // applied.
  void type(const std::vector<std::uint8_t>& keys);
  // Takes over the state another module left: its flags and the keys it
  // had read, which already have the lock state applied.
  void resume(KeyboardFlags flags, const std::vector<std::uint8_t>& queued);

 private:
  std::uint8_t translate(std::uint8_t key) const;

  KeySource* source_;
  KeyboardFlags flags_{};

  std::deque<std::uint8_t> queue_;
};

// The queue a keyboard in the lock state `flags` holding `queued` has once
// `typed` (as typed, before the lock state) is typed ahead: what a
// hand-over passes on.
std::deque<std::uint8_t> queue_typed_ahead(const std::deque<std::uint8_t>& queued, KeyboardFlags flags,
                                           const std::vector<std::uint8_t>& typed);

}  // namespace console
