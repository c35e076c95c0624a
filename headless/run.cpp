#include "headless/run.h"

#include "console/program_control.h"
#include "headless/scripted.h"

namespace headless {

std::uint8_t key_as_typed(std::uint8_t key_as_read, bool caps_lock) {
  return caps_lock ? console::caps_lock_swap(key_as_read) : key_as_read;
}

const console::Console* RunResult::at_wait(int wait) const {
  for (const WaitScreen& kept : waits) {
    if (kept.wait == wait) return &kept.screen;
  }
  return nullptr;
}

namespace {

// Hands out the listed keys; in the form as read, each is typed so that
// the keyboard's lock state turns it back into the code listed.
class ListedKeys : public console::KeySource {
 public:
  ListedKeys(headless::ScriptedKeys& keys, KeyForm form) : keys_(&keys), form_(form) {}
  void attach(const console::Keyboard& keyboard) { keyboard_ = &keyboard; }

  bool wait_for_keys(std::vector<std::uint8_t>& keys) override {
    const std::size_t first = keys.size();
    if (!keys_->wait_for_keys(keys)) {
      ran_out_ = true;
      return false;
    }
    if (form_ == KeyForm::kAsRead) {
      const bool caps_lock = keyboard_ != nullptr && keyboard_->flags().caps_lock();
      for (std::size_t i = first; i < keys.size(); ++i) keys[i] = key_as_typed(keys[i], caps_lock);
    }
    return true;
  }
  bool ran_out() const { return ran_out_; }

 private:
  headless::ScriptedKeys* keys_;
  KeyForm form_;
  const console::Keyboard* keyboard_ = nullptr;
  bool ran_out_ = false;
};

class Control : public WaitControl {
 public:
  Control(const console::Runtime& rt, ScriptedKeys& keys, FixedClock& clock) : rt_(&rt), keys_(&keys), clock_(&clock) {}
  int wait() const override { return keys_->waits(); }
  const console::Runtime& runtime() const override { return *rt_; }
  void set_ticks(std::uint32_t ticks) override { clock_->ticks = ticks; }
  void type_rest_ahead() override { keys_->all_at_once = true; }

 private:
  const console::Runtime* rt_;
  ScriptedKeys* keys_;
  FixedClock* clock_;
};

}  // namespace

RunResult run_headless(const Script& script, const RunSettings& settings) {
  headless::ScriptedKeys scripted(settings.keys);
  scripted.all_at_once = settings.typed_ahead;
  ListedKeys keys(scripted, settings.key_form);
  headless::FixedClock clock(settings.ticks);
  headless::RecordingLoader loader(settings.present_files);
  console::Runtime rt(keys, clock, loader);
  keys.attach(rt.keyboard());
  rt.set_keyboard_flags(settings.keyboard_flags);
  Control control(rt, scripted, clock);

  RunResult result;
  scripted.on_wait = [&] {
    result.waits_reached = scripted.waits();
    if (settings.keep_wait && settings.keep_wait(scripted.waits())) {
      result.waits.push_back(WaitScreen{scripted.waits(), rt.console()});
    }
    if (settings.before_wait) settings.before_wait(control);
  };

  // The display's restore when the program ends: the border goes back to
  // black; the cells stay as they are.
  bool restore_display = true;
  try {
    script(rt);
    result.ending = Ending::kReturned;
  } catch (const console::ProgramEnd&) {
    result.ending = keys.ran_out() ? Ending::kKeysRanOut : Ending::kProgramEnd;
    restore_display = !keys.ran_out();
  } catch (const console::RuntimeError& error) {
    result.ending = Ending::kRuntimeError;
    result.error = error;
    result.error_code = error.code();
  } catch (const headless::HandedOver& handed) {
    result.ending = Ending::kHandOver;
    result.hand_over_path = handed.path;
    restore_display = false;
  }
  result.script_screen = rt.console();
  result.end_screen = rt.console();
  if (restore_display) result.end_screen.set_border_colour(0);
  if (result.error) console::write_error_report(result.end_screen, *result.error);
  result.keyboard_flags = rt.keyboard().flags();
  result.keys_queued = rt.keyboard().queued();
  return result;
}

}  // namespace headless
