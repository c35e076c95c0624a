/*
 * Backs headless runs. ScriptedKeys hands out listed keys, and RecordingLoader accepts only listed
 * paths, throwing HandedOver instead of starting anything.
 */
#include "headless/scripted.h"

#include <algorithm>

#include "console/errors.h"

namespace headless {

bool ScriptedKeys::wait_for_keys(std::vector<std::uint8_t>& keys) {
  ++waits_;
  if (on_wait) on_wait();
  // The wait is counted and on_wait is called even after the list has run out.
  if (next_ >= keys_.size()) return false;
  if (typed_ahead) {
    keys.insert(keys.end(), keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end());
    next_ = keys_.size();
  } else {
    keys.push_back(keys_[next_++]);
  }
  return true;
}

void RecordingLoader::hand_over(const std::string& path, const console::HandOverState&) {
  if (std::find(present_.begin(), present_.end(), path) == present_.end()) {
    console::raise_error(console::code::kFileNotFound);
  }
  throw console::HandedOver{path, 0, std::nullopt};
}

}  // namespace headless
