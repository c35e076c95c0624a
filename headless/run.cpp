/*
 * Runs a script without a terminal by passing console::run_program a display that shows nothing,
 * keys from a list, a fixed clock and a recording loader, then copying the program's result into a
 * RunResult. At each key wait, the at_wait callback first copies the screen if keep_wait asks for
 * it. It then points the Control at this wait and runtime, and only then calls before_wait. So the
 * callback sees the current wait and can still move the clock or type ahead before a key is handed
 * out.
 */
#include "headless/run.h"

#include "console/program_control.h"
#include "headless/scripted.h"

namespace headless {

// A linear search over the kept screens. The pointer stays valid only while kept_waits is left
// unchanged.
const console::Console* RunResult::at_wait(int wait) const {
  for (const WaitScreen& kept : kept_waits) {
    if (kept.wait == wait) return &kept.screen;
  }
  return nullptr;
}

namespace {

// No display: nothing is shown, and no key is ever typed beyond the list.
class NoDisplay : public console::Display {
 public:
  void show(const console::Console&, console::BlinkPhase) override {}
  // Returns kEnded at once without adding any keys, so waiting on the display never blocks.
  Wake wait(std::vector<std::uint8_t>&, std::optional<std::chrono::microseconds>) override { return Wake::kEnded; }
  std::optional<std::chrono::microseconds> blink_clock() const override { return std::nullopt; }
};

class Control : public WaitControl {
 public:
  // Holds pointers, so the key list and clock must outlive the Control, as the locals in
  // run_headless do.
  Control(console::ListedKeys& keys, FixedClock& clock) : keys_(&keys), clock_(&clock) {}
  void at(int wait, const console::Runtime& rt) {
    wait_ = wait;
    rt_ = &rt;
  }
  int wait() const override { return wait_; }
  // Valid only after at() has set the runtime for the current wait.
  const console::Runtime& runtime() const override { return *rt_; }
  void set_ticks(std::uint32_t ticks) override { clock_->ticks = ticks; }
  void type_ahead() override { keys_->type_ahead(); }

 private:
  console::ListedKeys* keys_;
  FixedClock* clock_;
  int wait_ = 0;
  const console::Runtime* rt_ = nullptr;
};

}  // namespace

RunResult run_headless(const console::Program& script, const RunSettings& settings) {
  console::ListedKeys keys(settings.keys, settings.key_form);
  if (settings.typed_ahead) keys.type_ahead();
  NoDisplay display;
  FixedClock clock(settings.ticks);
  RecordingLoader loader(settings.present_files);
  Control control(keys, clock);

  RunResult result;
  console::ProgramSettings run;
  run.start.keyboard_flags = settings.keyboard_flags;
  run.listed = &keys;
  run.at_wait = [&](int wait, const console::Runtime& rt) {
    if (settings.keep_wait && settings.keep_wait(wait)) result.kept_waits.push_back(WaitScreen{wait, rt.console()});
    control.at(wait, rt);
    if (settings.before_wait) settings.before_wait(control);
  };
  const console::ProgramResult ended = console::run_program({display, clock, loader}, script, run);

  result.waits_reached = ended.waits_reached;
  result.ending = ended.ending;
  result.error = ended.error;
  // error_code is set only when the run ended with an error; otherwise it stays 0.
  if (ended.error) result.error_code = ended.error->code();
  result.hand_over_path = ended.handed_over.path;
  result.script_screen = ended.script_screen;
  result.end_screen = ended.screen;
  result.keyboard_flags = ended.keyboard_flags;
  result.keys_queued = ended.keys_queued;
  return result;
}

}  // namespace headless
