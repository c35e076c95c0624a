#include "console/run_program.h"

namespace console {

std::uint8_t ListedKeys::typed(std::uint8_t key, KeyboardFlags flags) const {
  // Typed so that the keyboard's lock state turns it back into the code
  // listed.
  return form_ == KeyForm::kAsRead && flags.caps_lock() ? caps_lock_swap(key) : key;
}

bool ListedKeys::take(std::vector<std::uint8_t>& keys, KeyboardFlags flags) {
  if (empty()) return false;
  do {
    keys.push_back(typed(keys_[next_++], flags));
  } while (typed_ahead_ && !empty());
  return true;
}

std::vector<std::uint8_t> ListedKeys::take_rest(KeyboardFlags flags) {
  std::vector<std::uint8_t> keys;
  while (!empty()) keys.push_back(typed(keys_[next_++], flags));
  return keys;
}

std::deque<std::uint8_t> ListedKeys::queue_rest(const std::deque<std::uint8_t>& queued, KeyboardFlags flags) {
  return queue_typed_ahead(queued, flags, take_rest(flags));
}

Display::Wake show_and_wait(Display& display, const Console& screen, std::vector<std::uint8_t>& keys,
                            std::optional<std::chrono::microseconds> until) {
  const std::optional<std::chrono::microseconds> clock = display.blink_clock();
  BlinkStep step = blink_step(screen, clock.value_or(std::chrono::microseconds{}), clock.has_value());
  if (clock && until && (!step.until || *until <= *step.until)) step.until = until;
  display.show(screen, step.phase);
  // A display cannot tell a wake-up from its time running out: whatever
  // ended the wait goes back to the caller, who shows the screen again (in
  // the next phase at a blink edge). A wake-up that came as the edge was
  // reached is never taken for the edge alone and lost.
  return display.wait(keys, step.until);
}

bool show_and_wait(Display& display, const Console& screen, std::vector<std::uint8_t>& keys) {
  for (;;) {
    switch (show_and_wait(display, screen, keys, std::nullopt)) {
      case Display::Wake::kKeys:
        return true;
      case Display::Wake::kEnded:
        return false;
      case Display::Wake::kTime:
        break;
    }
  }
}

namespace {

// The keyboard's source: the listed keys first, then the display's, with
// the screen shown at each wait and again at each blink edge while the
// display waits.
class ProgramKeys : public KeySource {
 public:
  ProgramKeys(Display& display, const ProgramSettings& settings) : display_(&display), settings_(&settings) {}
  void attach(const Runtime& rt) { rt_ = &rt; }

  bool wait_for_keys(std::vector<std::uint8_t>& keys) override {
    ++waits_;
    if (settings_->at_wait) settings_->at_wait(waits_, *rt_);
    const Console& screen = rt_->console();
    if (settings_->listed != nullptr && !settings_->listed->empty()) {
      display_->show(screen, BlinkPhase::kVisible);
      return settings_->listed->take(keys, rt_->keyboard().flags());
    }
    if (show_and_wait(*display_, screen, keys)) return true;
    input_ended_ = true;
    return false;
  }

  int waits() const { return waits_; }
  bool input_ended() const { return input_ended_; }

 private:
  Display* display_;
  const ProgramSettings* settings_;
  const Runtime* rt_ = nullptr;
  int waits_ = 0;
  bool input_ended_ = false;
};

// The host's loader, handing the listed keys not yet taken to the next
// module as keys typed ahead.
class ListedKeysHandedOn : public ModuleLoader {
 public:
  ListedKeysHandedOn(ModuleLoader& loader, ListedKeys* listed) : loader_(&loader), listed_(listed) {}
  void hand_over(const std::string& path, const HandOverState& state) override {
    if (listed_ == nullptr || listed_->empty()) {
      loader_->hand_over(path, state);
      return;
    }
    const std::deque<std::uint8_t> queued = listed_->queue_rest(state.queued_keys, state.flags);
    loader_->hand_over(path, HandOverState{state.console, state.flags, queued});
  }

 private:
  ModuleLoader* loader_;
  ListedKeys* listed_;
};

}  // namespace

ProgramResult run_program(const Host& host, const Program& program, const ProgramSettings& settings) {
  ProgramKeys keys(host.display, settings);
  ListedKeysHandedOn loader(host.loader, settings.listed);
  Runtime rt(keys, host.clock, loader);
  keys.attach(rt);
  if (settings.start.display_cursor) take_over(rt.console(), *settings.start.display_cursor);
  rt.set_keyboard_flags(settings.start.keyboard_flags);
  rt.start_program();

  ProgramResult result;
  try {
    program(rt);
    result.ending = Ending::kReturned;
  } catch (const ProgramEnd&) {
    result.ending = keys.input_ended() ? Ending::kInputEnded : Ending::kProgramEnd;
  } catch (const RuntimeError& error) {
    result.ending = Ending::kRuntimeError;
    result.error = error;
  } catch (const HandedOver& handed) {
    result.ending = Ending::kHandOver;
    result.handed_over = handed;
  }
  result.waits_reached = keys.waits();
  result.script_screen = rt.console();

  Console& screen = rt.console();
  if (result.ending != Ending::kInputEnded && result.ending != Ending::kHandOver) {
    // The display is given back: the border black, the cells as they are,
    // then an error's report below the cursor.
    screen.set_border_colour(0);
    if (result.error) write_error_report(screen, *result.error);
  }
  result.screen = result.handed_over.screen ? *result.handed_over.screen : screen;
  host.display.end(result.screen, result.ending);
  result.keyboard_flags = rt.keyboard().flags();
  result.keys_queued = rt.keyboard().queued();
  return result;
}

}  // namespace console
