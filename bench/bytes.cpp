/*
 * Counts the bytes of terminal output for each frame of a run, drawn by the program's Renderer and
 * by curses, and checks each frame against an emulated screen. draw_ours and draw_curses send each
 * frame's bytes to a ScreenCheck and add up the cells that differ from the frame. measure_bytes
 * runs the Renderer with three colour settings and curses with both kinds of input. It keeps as
 * the curses reference whichever input sends fewer bytes in total, and adds the two floors from
 * changed_glyph_bytes.
 */
#include "bench/curses_screen.h"
#include "bench/figures.h"
#include "bench/frames.h"
#include "bench/screen_check.h"
#include "terminal/renderer.h"

namespace bench {
namespace {

struct Drawn {
  std::vector<std::size_t> bytes;  // per frame
  std::string dump;                // the frame asked for
  int wrong_cells = 0;
  // Bytes curses sends before the first frame; only draw_curses sets it, and it is kept out of the
  // per-frame counts.
  std::size_t setup = 0;
};

std::size_t total(const std::vector<std::size_t>& bytes) {
  std::size_t sum = 0;
  for (std::size_t b : bytes) sum += b;
  return sum;
}

Drawn draw_ours(const std::vector<console::Console>& frames, terminal::ColourMode colours, bool osc11, std::size_t dump_frame) {
  // kTerminal leaves blinking to the terminal, as curses does with A_BLINK, so both send the same
  // kind of output.
  terminal::Renderer renderer(colours, terminal::BlinkMode::kTerminal);
  renderer.set_terminal_size(console::kRows, console::kColumns);
  renderer.set_osc11(osc11);
  ScreenCheck check(colours);
  Drawn drawn;
  for (const console::Console& frame : frames) {
    const std::string& bytes = renderer.frame(frame);
    drawn.bytes.push_back(bytes.size());
    // Right after push_back, the size equals the 1-based number of the current frame; a dump_frame
    // of 0 therefore never matches and no dump is kept.
    if (drawn.bytes.size() == dump_frame) drawn.dump = bytes;
    // The checker keeps its screen from one frame to the next, so each frame is judged by what the
    // terminal holds after all the bytes sent so far.
    check.feed(bytes);
    drawn.wrong_cells += check.differing_cells(frame);
  }
  return drawn;
}

Drawn draw_curses(const std::vector<console::Console>& frames, CursesInput input, std::size_t dump_frame) {
  CursesScreen curses(input);
  // Checked in 256 colours, the palette the curses pairs were set up with.
  ScreenCheck check(terminal::ColourMode::k256);
  Drawn drawn;
  // Taken before any frame is put, this holds only the set-up output.
  drawn.setup = curses.take_output().size();
  for (const console::Console& frame : frames) {
    curses.put(frame);
    curses.update();
    const std::string bytes = curses.take_output();
    drawn.bytes.push_back(bytes.size());
    if (drawn.bytes.size() == dump_frame) drawn.dump = bytes;
    check.feed(bytes);
    drawn.wrong_cells += check.differing_cells(frame);
  }
  return drawn;
}

}  // namespace

ByteFigures measure_bytes(const std::vector<console::Console>& frames, std::size_t dump_frame) {
  ByteFigures figures;
  // The comparison leaves out OSC 11: curses has no such thing, and the
  // program's border colour reaches the window padding only that way.
  const Drawn ours = draw_ours(frames, terminal::ColourMode::k256, false, dump_frame);
  figures.ours = ours.bytes;
  figures.ours_wrong_cells = ours.wrong_cells;
  // The later runs pass 0, so only the 256-colour run and the curses runs keep a dump.
  const Drawn ours_24bit = draw_ours(frames, terminal::ColourMode::kTrueColour, false, 0);
  figures.ours_24bit = ours_24bit.bytes;
  figures.ours_24bit_wrong_cells = ours_24bit.wrong_cells;
  figures.ours_osc11 = draw_ours(frames, terminal::ColourMode::k256, true, 0).bytes;

  const Drawn console_cells = draw_curses(frames, CursesInput::kConsoleCells, dump_frame);
  const Drawn shown_cells = draw_curses(frames, CursesInput::kShownCells, dump_frame);
  figures.curses_console_cells = console_cells.bytes;
  figures.curses_shown_cells = shown_cells.bytes;
  // Wrong cells from both curses inputs are summed, so the check needs both ways to be right.
  figures.curses_wrong_cells = console_cells.wrong_cells + shown_cells.wrong_cells;
  // When the totals are equal, the console-cells way is kept as the reference.
  const bool shown_fewer = total(shown_cells.bytes) < total(console_cells.bytes);
  figures.curses_input = shown_fewer ? CursesInput::kShownCells : CursesInput::kConsoleCells;
  figures.curses = shown_fewer ? shown_cells.bytes : console_cells.bytes;
  figures.curses_setup = shown_fewer ? shown_cells.setup : console_cells.setup;
  figures.ours_dump = ours.dump;
  figures.curses_dump = shown_fewer ? shown_cells.dump : console_cells.dump;

  // The same frames measured twice: without the blanks this is the glyph floor, and with changed
  // blanks counted as spaces it is the changed-cells figure.
  figures.glyph_floor = changed_glyph_bytes(frames, false);
  figures.changed_cells = changed_glyph_bytes(frames, true);
  return figures;
}

}  // namespace bench
