// The measurements of the benchmark, each against its reference.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/curses_screen.h"
#include "console/screen.h"

namespace bench {

// Bytes per frame of the full run.
struct ByteFigures {
  std::vector<std::size_t> ours;          // 256 colours, the terminal blinking
  std::vector<std::size_t> ours_24bit;    // the same in 24-bit colour
  std::vector<std::size_t> ours_osc11;    // 256 colours with the border as default background
  // curses doupdate, 256 colours, given the cells either way; the
  // reference is the way that sends fewer bytes in all.
  std::vector<std::size_t> curses_console_cells;
  std::vector<std::size_t> curses_shown_cells;
  std::vector<std::size_t> curses;        // the reference
  CursesInput curses_input = CursesInput::kConsoleCells;
  std::size_t curses_setup = 0;           // what curses sends before its first update
  std::vector<std::size_t> glyph_floor;   // UTF-8 bytes of the changed non-blank cells
  std::vector<std::size_t> changed_cells; // the same with changed blanks as spaces
  // Cells shown wrongly by a terminal emulator, summed over all frames;
  // the byte counts mean something only where these are 0.
  int ours_wrong_cells = 0;
  int ours_24bit_wrong_cells = 0;
  int curses_wrong_cells = 0;             // both ways
  // The bytes of one frame, when asked for: ours (256 colours) and the
  // reference's.
  std::string ours_dump;
  std::string curses_dump;
};
// dump_frame: 1-based number of a frame whose bytes to keep, or 0.
ByteFigures measure_bytes(const std::vector<console::Console>& frames, std::size_t dump_frame = 0);

// Microseconds per frame, averaged over the full run's frames in order.
struct CpuFigures {
  double ours_us = 0;    // Renderer::frame: diff and encode
  double ours_with_write_us = 0;  // and the write to a pseudo-terminal
  double curses_us = 0;  // doupdate (with wnoutrefresh), its write included
};
// Runs the Google Benchmark cases; takes the benchmark library's own
// command-line options.
CpuFigures measure_cpu(const std::vector<console::Console>& frames, CursesInput curses_input);

// The program's own work for one key at the colour test pages, without a
// terminal: the script from the key to the next wait, the frame and the
// blink scan of the default blink mode; microseconds of CPU time per key,
// the best of a few runs of 3000 keys.
double key_work_us();

// Figures from programs on a pseudo-terminal; empty samples with a
// problem when the program could not be measured.
struct Samples {
  std::vector<double> values;
  std::string problem;
  double median() const;
  // The value below which the given fraction of the samples lie.
  double quantile(double fraction) const;
};

// The real program against the floors, measured in turn (one run or key
// of each after the other), so that a busy machine slows both alike.
struct TerminalFigures {
  Samples key_to_frame_us;    // the real program at the colour test pages
  Samples key_to_echo_us;     // the echo floor: one byte in, one byte out
  Samples start_ms;           // the real program: fork to its first whole frame
  Samples floor_start_ms;     // the echo floor: fork to its first byte
  long max_rss_kib = 0;       // the real program over a whole session
  long floor_max_rss_kib = 0; // the minimal C++ program
  std::string rss_problem;
};
TerminalFigures measure_terminal(const std::string& program, const std::string& echo_program,
                                 const std::string& minimal_program);

}  // namespace bench
