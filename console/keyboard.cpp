/*
 * Keeps the keys typed so far in a queue, with the Caps Lock swap already applied, and refills it
 * from the KeySource only when read_keys finds it empty. Keys enter the queue in two ways: resume
 * takes them as already translated, and type translates them by the current flags.
 * queue_typed_ahead uses these same two calls to work out what a hand-over passes on.
 */
#include "console/keyboard.h"

#include <string>

namespace console {

void Keyboard::set_flags(std::int16_t value, Site site) {
  // The cast makes a negative value read as a large one, -1 as 65535, so negatives raise overflow
  // too.
  if (static_cast<std::uint16_t>(value) > 255) raise_error(code::kOverflow, site);
  flags_.value = static_cast<std::uint8_t>(value);
}

std::uint8_t caps_lock_swap(std::uint8_t key) {
  if (key >= 'a' && key <= 'z') return static_cast<std::uint8_t>(key - 'a' + 'A');
  if (key >= 'A' && key <= 'Z') return static_cast<std::uint8_t>(key - 'A' + 'a');
  return key;
}

std::uint8_t Keyboard::translate(std::uint8_t key) const {
  // With Caps Lock on, the unshifted letter (sent in lower case) is the
  // capital and the shifted one the small letter.
  return flags_.caps_lock() ? caps_lock_swap(key) : key;
}

void Keyboard::type(const std::vector<std::uint8_t>& keys) {
  for (std::uint8_t key : keys) queue_.push_back(translate(key));
}

void Keyboard::resume(KeyboardFlags flags, const std::vector<std::uint8_t>& queued) {
  flags_ = flags;
  queue_.insert(queue_.end(), queued.begin(), queued.end());
}

StringValue Keyboard::read_keys(std::int16_t count, Site site) {
  if (count < 0) raise_error(code::kIllegalFunctionCall, site);
  // Tested after the sign so that a negative count raises 5, not 15.
  if (static_cast<std::size_t>(count) > kMaxStringLength) raise_error(code::kStringTooLong, site);
  if (count == 0) return StringValue();
  // Room for the result is taken before any key.
  StringValue result = at_site(site, [&] { return StringValue(std::string(static_cast<std::size_t>(count), '\0')); });
  std::string keys;
  keys.reserve(static_cast<std::size_t>(count));
  std::vector<std::uint8_t> arrived;
  while (keys.size() < static_cast<std::size_t>(count)) {
    if (queue_.empty()) {
      arrived.clear();
      // Keys from the source are translated as they arrive, by the flags in force at that moment.
      if (!source_->wait_for_keys(arrived)) throw ProgramEnd{};
      type(arrived);
      continue;
    }
    keys += static_cast<char>(queue_.front());
    queue_.pop_front();
  }
  result = StringValue();  // give the reserved room back for the real value
  return at_site(site, [&] { return StringValue(keys); });
}

std::deque<std::uint8_t> queue_typed_ahead(const std::deque<std::uint8_t>& queued, KeyboardFlags flags,
                                           const std::vector<std::uint8_t>& typed) {
  // Never asked for keys, because only resume and type run here and neither of them reads the
  // source.
  class NoKeys : public KeySource {
   public:
    bool wait_for_keys(std::vector<std::uint8_t>&) override { return false; }
  } no_keys;
  Keyboard keyboard(no_keys);
  keyboard.resume(flags, std::vector<std::uint8_t>(queued.begin(), queued.end()));
  keyboard.type(typed);
  return keyboard.queued();
}

}  // namespace console
