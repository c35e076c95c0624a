#include "bench/frames.h"

#include <stdexcept>

#include "console/cp437.h"
#include "console/errors.h"
#include "headless/run.h"
#include "script/script.h"

namespace bench {
namespace {

// The keys as the terminal delivers them. Caps Lock is on from the title
// screen onwards, so the lower-case letters reach the menu as capitals.
std::vector<std::uint8_t> full_run_keys() {
  std::vector<std::uint8_t> keys;
  auto add = [&](std::uint8_t key, int times) { keys.insert(keys.end(), static_cast<std::size_t>(times), key); };
  add(' ', 2);   // title, notice
  add('t', 1);   // menu: colour test
  add(' ', 30);  // pages 2-31, the last one back to the menu
  add('c', 1);   // menu: distribution notice
  add(' ', 1);
  add('y', 1);   // menu: introduction
  add(' ', 3 + 36 + 2 + 1);  // narration, dialogue, lights back on, note
  return keys;
}

constexpr std::size_t kFullRunWaits = 78;

}  // namespace

std::vector<console::Console> full_run_frames() {
  headless::RunSettings settings;
  settings.keys = full_run_keys();
  settings.key_form = headless::KeyForm::kAsTyped;
  settings.keep_wait = headless::every_wait;  // no module file: the hand-over fails with 53
  const headless::RunResult run = headless::run_headless(script::run, settings);
  std::vector<console::Console> frames;
  for (const headless::WaitScreen& kept : run.kept_waits) frames.push_back(kept.screen);

  std::string ending;
  switch (run.ending) {
    case headless::Ending::kRuntimeError:
      if (run.error_code == console::code::kFileNotFound && frames.size() == kFullRunWaits) return frames;
      ending = "run-time error " + std::to_string(run.error_code) + " after " + std::to_string(frames.size()) +
               " key waits";
      break;
    case headless::Ending::kHandOver:
      ending = "handed over to " + run.hand_over_path;
      break;
    case headless::Ending::kReturned:
      ending = "the script returned";
      break;
    case headless::Ending::kProgramEnd:
    case headless::Ending::kInputEnded:
      ending = "the program ended after " + std::to_string(run.waits_reached) + " key waits";
      break;
  }
  throw std::runtime_error("the full run did not end at the hand-over after " + std::to_string(kFullRunWaits) +
                           " key waits: " + ending);
}

ShownCell shown_cell(console::Cell cell) {
  const int fg = console::foreground_of(cell.attribute);
  const int bg = console::background_of(cell.attribute);
  if (cell.glyph == 0 || cell.glyph == ' ' || cell.glyph == 255 || fg == bg) return ShownCell{' ', bg, bg, false};
  return ShownCell{cell.glyph, fg, bg, console::blinks(cell.attribute)};
}

std::vector<std::size_t> changed_glyph_bytes(const std::vector<console::Console>& frames, bool with_blanks) {
  std::vector<std::size_t> bytes;
  const console::Console* before = nullptr;
  for (const console::Console& frame : frames) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < frame.cells().size(); ++i) {
      const ShownCell now = shown_cell(frame.cells()[i]);
      if (before != nullptr && shown_cell(before->cells()[i]) == now) continue;
      if (now.blank() && !with_blanks) continue;
      total += console::utf8_of_glyph(now.glyph).size();
    }
    bytes.push_back(total);
    before = &frame;
  }
  return bytes;
}

}  // namespace bench
