#include "headless/run.h"

#include "console/errors.h"
#include "console/program.h"
#include "headless/scripted.h"

namespace headless {

std::uint8_t key_as_typed(std::uint8_t key_as_read, bool caps_lock) {
  return caps_lock ? console::caps_lock_swap(key_as_read) : key_as_read;
}

namespace {

// Hands out the listed keys one per wait, typed so that the keyboard's
// lock state turns each back into the code listed.
class KeysAsRead : public console::KeySource {
 public:
  explicit KeysAsRead(headless::ScriptedKeys& keys) : keys_(&keys) {}
  void attach(const console::Keyboard& keyboard) { keyboard_ = &keyboard; }

  bool wait_for_keys(std::vector<std::uint8_t>& keys) override {
    const std::size_t first = keys.size();
    if (!keys_->wait_for_keys(keys)) {
      ran_out_ = true;
      return false;
    }
    const bool caps_lock = keyboard_ != nullptr && keyboard_->flags().caps_lock();
    for (std::size_t i = first; i < keys.size(); ++i) keys[i] = key_as_typed(keys[i], caps_lock);
    return true;
  }
  bool ran_out() const { return ran_out_; }

 private:
  headless::ScriptedKeys* keys_;
  const console::Keyboard* keyboard_ = nullptr;
  bool ran_out_ = false;
};

}  // namespace

RunResult run_headless(const Script& script, const RunSettings& settings) {
  headless::ScriptedKeys scripted(settings.keys);
  KeysAsRead keys(scripted);
  headless::FixedClock clock(settings.ticks);
  headless::RecordingLoader loader(settings.present_files);
  console::Runtime rt(keys, clock, loader);
  keys.attach(rt.keyboard());

  RunResult result;
  scripted.on_wait = [&] {
    result.waits_reached = scripted.waits();
    if (settings.keep_wait && settings.keep_wait(scripted.waits())) {
      result.waits.push_back(WaitScreen{scripted.waits(), rt.console()});
    }
  };

  // The display's restore when the program ends: the border goes back to
  // black; the cells stay as they are.
  const auto restore_display = [&] { rt.console().set_border_colour(0); };
  try {
    script(rt);
    // A script that simply returns has ended like end_program.
    result.ending = Ending::kProgramEnd;
    restore_display();
  } catch (const console::ProgramEnd&) {
    result.ending = keys.ran_out() ? Ending::kKeysRanOut : Ending::kProgramEnd;
    if (!keys.ran_out()) restore_display();
  } catch (const console::RuntimeError& error) {
    result.ending = Ending::kRuntimeError;
    result.error_code = error.code();
    restore_display();
    console::write_error_report(rt.console(), error);
  } catch (const headless::HandedOver& handed) {
    result.ending = Ending::kHandOver;
    result.hand_over_path = handed.path;
  }
  result.end_screen = rt.console();
  return result;
}

}  // namespace headless
