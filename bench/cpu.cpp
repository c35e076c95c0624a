#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include "bench/curses_screen.h"
#include "bench/figures.h"
#include "bench/pty.h"
#include "platform/renderer.h"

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

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

CpuFigures measure_cpu(const std::vector<console::Console>& frames, CursesInput curses_input) {
  // One iteration draws the whole run, every frame after the one before it
  // (and the first after the last); only the drawing is timed.
  benchmark::RegisterBenchmark("ours/Renderer::frame", [&](benchmark::State& state) {
    platform::Renderer renderer(platform::ColourMode::k256, platform::BlinkMode::kTerminal);
    renderer.set_terminal_size(console::kRows, console::kColumns);
    renderer.set_osc11(false);
    for (auto _ : state) {
      double seconds = 0;
      for (const console::Console& frame : frames) {
        const Clock::time_point start = Clock::now();
        const std::string& bytes = renderer.frame(frame);
        benchmark::DoNotOptimize(bytes.data());
        seconds += seconds_since(start);
      }
      state.SetIterationTime(seconds);
    }
  })->UseManualTime()->Unit(benchmark::kMicrosecond);

  // The same with the write of each frame to a pseudo-terminal, as curses's
  // doupdate writes its own.
  benchmark::RegisterBenchmark("ours/Renderer::frame+write", [&](benchmark::State& state) {
    platform::Renderer renderer(platform::ColourMode::k256, platform::BlinkMode::kTerminal);
    renderer.set_terminal_size(console::kRows, console::kColumns);
    renderer.set_osc11(false);
    PtyPair pty(console::kRows, console::kColumns);
    pty.start_discarding();
    for (auto _ : state) {
      double seconds = 0;
      for (const console::Console& frame : frames) {
        const Clock::time_point start = Clock::now();
        write_all(pty.slave(), renderer.frame(frame));
        seconds += seconds_since(start);
      }
      state.SetIterationTime(seconds);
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
        const Clock::time_point start = Clock::now();
        curses.update();
        seconds += seconds_since(start);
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

}  // namespace bench
