// drevakosh-bench: the bytes, the time and the memory the program's
// terminal output costs, each against a reference (the curses library or
// the least a program can do), as a table of figures and targets.
//
// Options: --frames (bytes of every frame), --dump=N (the bytes of frame N,
// ours and curses's, into ours-N.bin and curses-N.bin), --strict (exit
// status 1 when a target is missed), --skip-cpu, --program=PATH; the Google
// Benchmark options (--benchmark_min_time=...) are passed on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/figures.h"
#include "bench/frames.h"

namespace {

// Settings read by main from its own options; anything else is passed on to Google Benchmark.
struct Options {
  bool frames = false;
  bool strict = false;
  bool cpu = true;
  std::size_t dump_frame = 0;
  // The program timed on a pseudo-terminal; --program=PATH replaces this default.
  std::string program = DREVAKOSH_BINARY;
};

std::size_t total(const std::vector<std::size_t>& bytes) { return std::accumulate(bytes.begin(), bytes.end(), std::size_t{0}); }

// Formats one double with a printf pattern into a 64-byte buffer; snprintf cuts longer text short.
// For example, ("%.2f", 0.8) gives "0.80".
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Collects the rows of the figures table and counts how many targets held, were missed or could
// not be measured.
class Table {
 public:
  // A row with a target: holds when ratio <= limit.
  void target(const std::string& figure, const std::string& ours, const std::string& reference, std::optional<double> ratio,
              double limit, const std::string& problem = {}) {
    // The target column always shows the limit; for example, a limit of 0.8 becomes "<= 0.80".
    Row row{figure, ours, reference, "", "<= " + format("%.2f", limit), ""};
    // A given problem takes precedence over the ratio: the row counts as unmeasured even if a
    // ratio was computed.
    if (!problem.empty() || !ratio) {
      row.ratio = "-";
      row.holds = "n/a: " + (problem.empty() ? std::string("not measured") : problem);
      ++unmeasured_;
    } else {
      row.ratio = format("%.2f", *ratio);
      // The limit itself holds. For example, 800 B against 1000 B gives 0.80, which holds at a
      // limit of 0.8.
      const bool holds = *ratio <= limit;
      row.holds = holds ? "yes" : "NO";
      holds ? ++held_ : ++missed_;
    }
    rows_.push_back(row);
  }
  // A row with a target given as words, and whether it holds.
  void check(const std::string& figure, const std::string& ours, const std::string& reference, const std::string& target,
             bool holds) {
    // A check row is always counted as held or missed, never as unmeasured.
    rows_.push_back(Row{figure, ours, reference, "-", target, holds ? "yes" : "NO"});
    holds ? ++held_ : ++missed_;
  }
  // A figure for the reader, without a target.
  void info(const std::string& figure, const std::string& ours, const std::string& reference, std::optional<double> ratio) {
    // Info rows are left out of every count, so they never affect all_held.
    rows_.push_back(Row{figure, ours, reference, ratio ? format("%.2f", *ratio) : "-", "-", ""});
  }

  // Runs two passes over the heading and the rows: the first finds the widest cell of each of the
  // six columns, the second pads every cell to that width.
  void print() const {
    std::vector<std::size_t> widths(6, 0);
    const Row heading{"figure", "ours", "reference", "ratio", "target", "holds"};
    for (const Row* row : all(heading)) {
      const std::string* cells[] = {&row->figure, &row->ours, &row->reference, &row->ratio, &row->target, &row->holds};
      for (std::size_t i = 0; i < 6; ++i) widths[i] = std::max(widths[i], cells[i]->size());
    }
    for (const Row* row : all(heading)) {
      const std::string* cells[] = {&row->figure, &row->ours, &row->reference, &row->ratio, &row->target, &row->holds};
      std::string line;
      for (std::size_t i = 0; i < 6; ++i) {
        line += *cells[i];
        // Each cell is padded to its column's width plus two spaces; the last column gets no
        // padding. For example, with a widest figure of 10 characters, "ours" is preceded by 12
        // characters.
        if (i < 5) line += std::string(widths[i] - cells[i]->size() + 2, ' ');
      }
      std::puts(line.c_str());
    }
    // The total includes the unmeasured targets, so "3 of 5" can mean one missed and one not
    // measured.
    std::printf("\ntargets held: %d of %d", held_, held_ + missed_ + unmeasured_);
    if (unmeasured_ > 0) std::printf(" (%d not measured)", unmeasured_);
    std::puts("");
  }
  // An unmeasured target also counts as not held, so --strict fails a run in which a figure could
  // not be taken.
  bool all_held() const { return missed_ == 0 && unmeasured_ == 0; }

 private:
  struct Row {
    std::string figure, ours, reference, ratio, target, holds;
  };
  // Pointers into rows_ and to the caller's heading; they stay valid only while print runs and
  // rows_ is not changed.
  std::vector<const Row*> all(const Row& heading) const {
    std::vector<const Row*> rows{&heading};
    for (const Row& row : rows_) rows.push_back(&row);
    return rows;
  }
  std::vector<Row> rows_;
  int held_ = 0, missed_ = 0, unmeasured_ = 0;
};

// A reference of zero or below gives no ratio, which a target row shows as "not measured".
std::optional<double> ratio_of(double ours, double reference) {
  if (reference <= 0) return std::nullopt;
  return ours / reference;
}

// One line per frame in the order of the run, numbered from 1. Frames that are larger than the
// chosen curses reference are marked.
void print_frames(const bench::ByteFigures& bytes) {
  std::puts("frame  ours-256  ours-24bit  curses(console cells)  curses(shown cells)  floor  changed-cells");
  for (std::size_t i = 0; i < bytes.ours.size(); ++i) {
    std::printf("%5zu  %8zu  %10zu  %21zu  %19zu  %5zu  %13zu%s\n", i + 1, bytes.ours[i], bytes.ours_24bit[i],
                bytes.curses_console_cells[i], bytes.curses_shown_cells[i], bytes.glyph_floor[i], bytes.changed_cells[i],
                bytes.ours[i] > bytes.curses[i] ? "  ours larger" : "");
  }
  std::puts("");
}

// The file is closed even when the write fell short, and both failures throw the same message.
void write_file(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file != nullptr && std::fclose(file) != 0) throw std::runtime_error("cannot write " + path);
  if (!written) throw std::runtime_error("cannot write " + path);
  std::printf("frame bytes written to %s\n", path.c_str());
}

std::string bytes_text(const std::vector<std::size_t>& bytes) { return std::to_string(total(bytes)) + " B"; }

int run(const Options& options) {
  const std::vector<console::Console> frames = bench::full_run_frames();
  std::printf("%zu frames of the full run\n\n", frames.size());
  // A --dump beyond the last frame is refused before any measuring; 0, the default, asks for no
  // dump.
  if (options.dump_frame > frames.size()) throw std::runtime_error("there is no frame " + std::to_string(options.dump_frame));
  const bench::ByteFigures bytes = bench::measure_bytes(frames, options.dump_frame);
  if (options.frames) print_frames(bytes);
  if (options.dump_frame > 0) {
    write_file("ours-" + std::to_string(options.dump_frame) + ".bin", bytes.ours_dump);
    write_file("curses-" + std::to_string(options.dump_frame) + ".bin", bytes.curses_dump);
  }

  std::optional<bench::CpuFigures> cpu;
  if (options.cpu) {
    // The CPU figures for curses use the input way that sent fewer bytes, so bytes and time
    // compare the same reference.
    cpu = bench::measure_cpu(frames, bytes.curses_input);
    std::puts("");
  }
  // The terminal figures are measured on every run, including with --skip-cpu.
  const bench::TerminalFigures terminal =
      bench::measure_terminal(options.program, DREVAKOSH_FLOOR_ECHO, DREVAKOSH_FLOOR_MINIMAL);

  Table table;
  const auto ours = static_cast<double>(total(bytes.ours));
  const auto curses = static_cast<double>(total(bytes.curses));
  const auto glyphs = static_cast<double>(total(bytes.glyph_floor));
  const std::string curses_bytes = "curses " + bytes_text(bytes.curses);
  std::size_t larger = 0;
  // Counts the frames in which the program sent more bytes than the curses reference, frame by
  // frame and not in total.
  for (std::size_t i = 0; i < bytes.ours.size(); ++i) larger += bytes.ours[i] > bytes.curses[i] ? 1 : 0;

  // All three wrong-cell counts must be 0; the byte figures below mean something only then.
  table.check("screens drawn right (emulator)",
              std::to_string(bytes.ours_wrong_cells + bytes.ours_24bit_wrong_cells) + " cells wrong",
              "curses " + std::to_string(bytes.curses_wrong_cells) + " cells wrong", "0 wrong",
              bytes.ours_wrong_cells == 0 && bytes.ours_24bit_wrong_cells == 0 && bytes.curses_wrong_cells == 0);
  table.target("bytes, full run, 256 colours", bytes_text(bytes.ours), curses_bytes, ratio_of(ours, curses), 0.8);
  table.check("frames larger than curses's", std::to_string(larger) + " of " + std::to_string(frames.size()), "-", "none",
              larger == 0);
  table.info("  curses given the console's cells", "-", "curses " + bytes_text(bytes.curses_console_cells),
             ratio_of(ours, static_cast<double>(total(bytes.curses_console_cells))));
  table.info("  curses given the shown cells", "-", "curses " + bytes_text(bytes.curses_shown_cells),
             ratio_of(ours, static_cast<double>(total(bytes.curses_shown_cells))));
  table.info("  curses set-up before its first update", "-", "curses " + std::to_string(bytes.curses_setup) + " B",
             std::nullopt);
  table.info("bytes, full run, 24-bit colour", bytes_text(bytes.ours_24bit), curses_bytes,
             ratio_of(static_cast<double>(total(bytes.ours_24bit)), curses));
  table.info("bytes, 256 colours, border by OSC 11", bytes_text(bytes.ours_osc11), curses_bytes,
             ratio_of(static_cast<double>(total(bytes.ours_osc11)), curses));
  table.target("floor: glyphs of the changed cells", bytes_text(bytes.ours), "floor " + bytes_text(bytes.glyph_floor),
               ratio_of(ours, glyphs), 1.4);
  table.info("  curses against the floor", curses_bytes, "floor " + bytes_text(bytes.glyph_floor), ratio_of(curses, glyphs));
  table.info("  changed blanks as spaces too", bytes_text(bytes.ours), "cells " + bytes_text(bytes.changed_cells),
             ratio_of(ours, static_cast<double>(total(bytes.changed_cells))));
  if (cpu) {
    table.target("CPU per frame (diff + encode)", format("%.2f us", cpu->ours_us),
                 "curses doupdate " + format("%.2f us", cpu->curses_us), ratio_of(cpu->ours_us, cpu->curses_us), 0.5);
    table.info("  with the write to the terminal", format("%.2f us", cpu->ours_with_write_us),
               "curses doupdate " + format("%.2f us", cpu->curses_us), ratio_of(cpu->ours_with_write_us, cpu->curses_us));
  }
  const bench::Samples& keys = terminal.key_to_frame_us;
  const bench::Samples& echoes = terminal.key_to_echo_us;
  // The problem of the program's samples is reported first, and the echo floor's problem only when
  // the program has none.
  table.target("key to whole frame, median of " + std::to_string(keys.values.size()), format("%.1f us", keys.median()),
               "echo floor " + format("%.1f us", echoes.median()), ratio_of(keys.median(), echoes.median()), 1.2,
               !keys.problem.empty() ? keys.problem : echoes.problem);
  // The quantiles are printed only when both sample sets were measured.
  if (keys.problem.empty() && echoes.problem.empty()) {
    table.info("  10% and 90% of the keys within", format("%.1f", keys.quantile(0.1)) + format(" / %.1f us", keys.quantile(0.9)),
               "echo floor " + format("%.1f", echoes.quantile(0.1)) + format(" / %.1f us", echoes.quantile(0.9)),
               std::nullopt);
  }
  // key_work_us runs its headless runs here, while the table is built, and not before.
  table.info("  the program's own work per key, headless", format("%.1f us", bench::key_work_us()), "-", std::nullopt);
  const bench::Samples& starts = terminal.start_ms;
  const bench::Samples& floor_starts = terminal.floor_start_ms;
  table.target("start to first whole frame, median of " + std::to_string(starts.values.size()),
               format("%.2f ms", starts.median()), "one-byte floor " + format("%.2f ms", floor_starts.median()),
               ratio_of(starts.median(), floor_starts.median()), 1.2,
               !starts.problem.empty() ? starts.problem : floor_starts.problem);
  table.target("peak resident memory", format("%.0f KiB", static_cast<double>(terminal.max_rss_kib)),
               "minimal C++ " + format("%.0f KiB", static_cast<double>(terminal.floor_max_rss_kib)),
               ratio_of(static_cast<double>(terminal.max_rss_kib), static_cast<double>(terminal.floor_max_rss_kib)), 1.5,
               terminal.rss_problem);
  table.print();
  // The timed figures move with what else the machine runs; say how busy it was.
  if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
    double one_minute = 0;
    if (std::fscanf(load, "%lf", &one_minute) == 1) std::printf("load average (1 min) at the end: %.2f\n", one_minute);
    std::fclose(load);
  }
  // Missed or unmeasured targets change the exit status only with --strict.
  return options.strict && !table.all_held() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Google Benchmark expects the program name first, so the list it gets starts with argv[0].
  std::vector<char*> passed_on{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--frames") {
      options.frames = true;
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (arg.starts_with("--dump=")) {
      const std::string_view number = arg.substr(std::strlen("--dump="));
      // The whole text after --dump= must be a number: trailing characters, overflow and 0 are all
      // refused. For example, "--dump=3x" fails because parsed.ptr stops at the x.
      const auto parsed = std::from_chars(number.data(), number.data() + number.size(), options.dump_frame);
      if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size() || options.dump_frame == 0) {
        std::fprintf(stderr, "drevakosh-bench: --dump wants a frame number from 1\n");
        // Exit status 2 marks a bad command line, as with leftover options below.
        return 2;
      }
    } else if (arg == "--skip-cpu") {
      options.cpu = false;
    } else if (arg.starts_with("--program=")) {
      options.program = std::string(arg.substr(std::strlen("--program=")));
    } else {
      passed_on.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(passed_on.size());
  // Initialize takes the options it knows out of the list and lowers count; any that remain are
  // reported, and the program ends with status 2.
  benchmark::Initialize(&count, passed_on.data());
  if (benchmark::ReportUnrecognizedArguments(count, passed_on.data())) return 2;
  try {
    // An exception from any measurement, such as a full run that goes another way, ends the
    // program with status 1.
    return run(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "drevakosh-bench: %s\n", error.what());
    return 1;
  }
}
