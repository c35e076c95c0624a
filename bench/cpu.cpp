#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <string>

#include "bench/curses_screen.h"
#include "bench/figures.h"
#include "bench/pty.h"
#include "console/blink.h"
#include "console/errors.h"
#include "console/runtime.h"
#include "headless/run.h"
#include "terminal/renderer.h"
#include "script/script.h"

namespace bench {
namespace {

// Keeps the time per iteration of each case while the usual table prints.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
        microseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> microseconds;
};

// The CPU time of this thread, user and system: what the drawing costs,
// whatever else the machine is busy with.
double thread_seconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

CpuFigures measure_cpu(const std::vector<console::Console>& frames, CursesInput curses_input) {
  // One iteration draws the whole run, every frame after the one before it
  // (and the first after the last); only the drawing is timed, in CPU time
  // of the drawing thread.
  benchmark::RegisterBenchmark("ours/Renderer::frame", [&](benchmark::State& state) {
    terminal::Renderer renderer(terminal::ColourMode::k256, terminal::BlinkMode::kTerminal);
    renderer.set_terminal_size(console::kRows, console::kColumns);
    renderer.set_osc11(false);
    for (auto _ : state) {
      const double start = thread_seconds();
      for (const console::Console& frame : frames) {
        const std::string& bytes = renderer.frame(frame);
        benchmark::DoNotOptimize(bytes.data());
      }
      state.SetIterationTime(thread_seconds() - start);
    }
  })->UseManualTime()->Unit(benchmark::kMicrosecond);

  // The same with the write of each frame to a pseudo-terminal, as curses's
  // doupdate writes its own.
  benchmark::RegisterBenchmark("ours/Renderer::frame+write", [&](benchmark::State& state) {
    terminal::Renderer renderer(terminal::ColourMode::k256, terminal::BlinkMode::kTerminal);
    renderer.set_terminal_size(console::kRows, console::kColumns);
    renderer.set_osc11(false);
    PtyPair pty(console::kRows, console::kColumns);
    pty.start_discarding();
    for (auto _ : state) {
      const double start = thread_seconds();
      for (const console::Console& frame : frames) write_all(pty.slave(), renderer.frame(frame));
      state.SetIterationTime(thread_seconds() - start);
    }
    pty.stop_discarding();
  })->UseManualTime()->Unit(benchmark::kMicrosecond);

  benchmark::RegisterBenchmark("curses/doupdate", [&](benchmark::State& state) {
    CursesScreen curses(curses_input);
    curses.start_discarding();
    for (auto _ : state) {
      double seconds = 0;
      for (const console::Console& frame : frames) {
        curses.put(frame);
        const double start = thread_seconds();
        curses.update();
        seconds += thread_seconds() - start;
      }
      state.SetIterationTime(seconds);
    }
    curses.stop_discarding();
  })->UseManualTime()->Unit(benchmark::kMicrosecond);

  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double per_frame = 1.0 / static_cast<double>(frames.size());
  CpuFigures figures;
  figures.ours_us = reporter.microseconds["ours/Renderer::frame/manual_time"] * per_frame;
  figures.ours_with_write_us = reporter.microseconds["ours/Renderer::frame+write/manual_time"] * per_frame;
  figures.curses_us = reporter.microseconds["curses/doupdate/manual_time"] * per_frame;
  return figures;
}

double key_work_us() {
  std::vector<std::uint8_t> keys = {' ', ' '};  // title, notice
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    keys.push_back('t');  // Caps Lock makes it "T"
    keys.insert(keys.end(), 13, ' ');
    keys.push_back('q');
  }
  double best = 0;
  for (int run = 0; run < 5; ++run) {
    terminal::Renderer renderer(terminal::ColourMode::k256, terminal::BlinkMode::kSelf);
    renderer.set_terminal_size(console::kRows, console::kColumns);
    std::size_t sent = 0;
    double start = 0;
    headless::RunSettings settings;
    settings.keys = keys;
    settings.key_form = headless::KeyForm::kAsTyped;
    settings.before_wait = [&](headless::WaitControl& at) {
      const console::Console& screen = at.runtime().console();
      sent += renderer.frame(screen).size();
      sent += console::has_blinking(screen) ? 1 : 0;
      if (at.wait() == 3) start = thread_seconds();  // at the menu
    };
    const headless::RunResult result = headless::run_headless(script::run, settings);
    benchmark::DoNotOptimize(sent);
    const double per_key = (thread_seconds() - start) * 1e6 / static_cast<double>(result.waits_reached - 3);
    best = run == 0 ? per_key : std::min(best, per_key);
  }
  return best;
}

}  // namespace bench
