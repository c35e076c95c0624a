/*
 * Carries out the script's statements on one console, keyboard, clock, generator and module
 * loader; statements that can raise do their work inside at_site with the caller's site.
 * Arithmetic records faults in fault_ instead of raising, so they surface only when end_statement
 * is called. start_program must run before the program to reset the variables, the generator and
 * any pending fault.
 */
#include "console/runtime.h"

#include <cmath>
#include <limits>

#include "console/text_output.h"

namespace console {

Runtime::Runtime(KeySource& keys, Clock& clock, ModuleLoader& loader)
    : keyboard_(keys), clock_(&clock), loader_(&loader) {}

void Runtime::set_color(Arg fg, Arg bg, Arg border, Site site) {
  at_site(site, [&] { console_.set_color(fg, bg, border); });
}

void Runtime::clear_screen() { console_.clear_screen(); }

void Runtime::locate(Arg row, Arg column, std::int16_t cursor_flag, Site site) {
  at_site(site, [&] { console_.locate(row, column, cursor_flag); });
}

void Runtime::print_text(const StringValue& text) { console::print_text(console_, text.bytes()); }

void Runtime::print_number(float value, Site site) {
  at_site(site, [&] { console::print_number(console_, value); });
}

void Runtime::new_line() { console::new_line(console_); }

StringValue Runtime::read_keys(std::int16_t count, Site site) { return keyboard_.read_keys(count, site); }

void Runtime::set_keyboard_flags(std::int16_t value, Site site) { keyboard_.set_flags(value, site); }

double Runtime::timer_seconds() { return console::timer_seconds(*clock_); }

// A seed of 1e39 is finite as a double but infinite as a float, so the overflow is recorded and
// the generator is still seeded.
void Runtime::randomize(double seed) {
  // The rounding to single precision overflows for a finite seed beyond its
  // range.
  if (std::isfinite(seed) && std::isinf(static_cast<float>(seed))) fault_.record(code::kOverflow);
  random_.randomize(seed);
}

double Runtime::rnd() { return random_.rnd(); }

std::int16_t Runtime::to_integer(double value) {
  // NaN fails both comparisons and so counts as an overflow. 40000 records an overflow and stores
  // 0, while -32768.4 rounds to -32768 and fits.
  const double rounded = std::nearbyint(value);
  if (!(rounded >= std::numeric_limits<std::int16_t>::min() && rounded <= std::numeric_limits<std::int16_t>::max())) {
    fault_.record(code::kOverflow);
    return 0;
  }
  return static_cast<std::int16_t>(rounded);
}

void Runtime::end_statement(Site site) { fault_.check(site); }

void Runtime::start_program() {
  if (variables_) variables_->reset();
  random_.reset();
  fault_.clear();
}

void Runtime::clear_variables() {
  // The script opens no file, so there is none to close.
  start_program();
}

void Runtime::end_program() { throw ProgramEnd{}; }

// The loader is given the console, the keyboard flags and the keys already queued; a normal return
// from it means the module never started.
void Runtime::chain_to(const StringValue& file_name, Site site) {
  const std::string path = module_file_name(file_name.bytes());
  at_site(site, [&] { loader_->hand_over(path, HandOverState{console_, keyboard_.flags(), keyboard_.queued()}); });
  // A loader that comes back without starting the module has failed.
  raise_error(code::kPathFileAccessError, site);
}

}  // namespace console
