#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "bench/figures.h"
#include "bench/pty.h"

namespace bench {
namespace {

using std::chrono::milliseconds;

// The program wraps each frame in a synchronized update; its end is the
// end of the frame.
constexpr std::string_view kFrameEnd = "\x1b[?2026l";
constexpr milliseconds kPatience(5000);
constexpr int kStarts = 21;
constexpr int kColourTestRounds = 20;  // 15 keys each
// Between two keys, long enough for the program to be back waiting.
constexpr milliseconds kKeyInterval(2);

double microseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Reads frames until one that draws the given text; frames the program
// draws by itself in between (blinking) are passed over.
bool frame_with(PtyChild& child, std::string_view text) {
  const Clock::time_point deadline = Clock::now() + kPatience;
  std::string frame;
  while (Clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (!child.read_until(kFrameEnd, left, &frame)) return false;
    if (frame.find(text) != std::string::npos) return true;
  }
  return false;
}

// Sends a key and times until the frame with the text has arrived whole.
bool time_key(PtyChild& child, std::string_view key, std::string_view text, Samples& samples) {
  std::this_thread::sleep_for(kKeyInterval);
  const Clock::time_point start = Clock::now();
  child.send(key);
  if (!frame_with(child, text)) return false;
  samples.values.push_back(microseconds_since(start));
  return true;
}

// The same for the echo floor: one byte there and back.
bool time_echo(PtyChild& echo, Samples& samples) {
  std::this_thread::sleep_for(kKeyInterval);
  const Clock::time_point start = Clock::now();
  echo.send("x");
  if (!echo.read_until("x", kPatience)) return false;
  samples.values.push_back(microseconds_since(start));
  return true;
}

void give_up(Samples& samples, const std::string& problem) {
  samples.values.clear();
  samples.problem = problem;
}

void measure_starts(const std::string& program, const std::string& echo_program, TerminalFigures& figures) {
  for (int run = 0; run < kStarts; ++run) {
    {
      PtyChild child(program, 25, 80);
      if (!child.read_until(kFrameEnd, kPatience)) return give_up(figures.start_ms, "no whole frame within 5 s of the start");
      figures.start_ms.values.push_back(microseconds_since(child.started()) / 1000);
    }
    {
      PtyChild echo(echo_program, 25, 80);
      if (!echo.read_until(".", kPatience)) return give_up(figures.floor_start_ms, "the echo program did not start");
      figures.floor_start_ms.values.push_back(microseconds_since(echo.started()) / 1000);
    }
  }
}

// One session of the program: title, notice, menu, then rounds of the
// colour test: "T" from the menu, pages 2 to 15 (they do not blink), "Q"
// back to the menu; Caps Lock is on, so the lower-case keys arrive as
// capitals. Each key is followed by a byte to the echo floor. At the end
// "N": the hand-over, which fails without the game's file and ends the
// program.
void measure_keys(const std::string& program, const std::string& echo_program, TerminalFigures& figures) {
  PtyChild echo(echo_program, 25, 80);
  if (!echo.read_until(".", kPatience)) give_up(figures.key_to_echo_us, "the echo program did not start");
  PtyChild child(program, 25, 80);
  Samples& samples = figures.key_to_frame_us;
  bool ok = child.read_until(kFrameEnd, kPatience);
  if (ok) {
    child.send("  ");
    ok = frame_with(child, "INTRODUCTION");
  }
  if (!ok) give_up(samples, "the program did not reach the menu");
  bool echo_ok = figures.key_to_echo_us.problem.empty();
  auto key = [&](std::string_view typed, std::string_view text) {
    if (ok && !time_key(child, typed, text, samples)) {
      ok = false;
      give_up(samples, "a colour test key brought no frame within 5 s");
    }
    if (echo_ok && !time_echo(echo, figures.key_to_echo_us)) {
      echo_ok = false;
      give_up(figures.key_to_echo_us, "the echo program stopped answering");
    }
  };
  for (int round = 0; (ok || echo_ok) && round < kColourTestRounds; ++round) {
    key("t", "COLORED");
    for (int page = 3; page <= 15; ++page) key(" ", "COLORED");
    key("q", "INTRODUCTION");
  }
  child.send("n");
  const PtyChild::Ending ending = child.wait(kPatience);
  figures.max_rss_kib = ending.max_rss_kib;
  if (!ending.exited) figures.rss_problem = "the program did not end after the hand-over";
}

}  // namespace

double Samples::median() const {
  if (values.empty()) return 0;
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t middle = sorted.size() / 2;
  return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double Samples::quantile(double fraction) const {
  if (values.empty()) return 0;
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(at, sorted.size() - 1)];
}

TerminalFigures measure_terminal(const std::string& program, const std::string& echo_program,
                                 const std::string& minimal_program) {
  TerminalFigures figures;
  measure_starts(program, echo_program, figures);
  measure_keys(program, echo_program, figures);
  PtyChild minimal(minimal_program, 25, 80);
  const PtyChild::Ending ending = minimal.wait(kPatience);
  figures.floor_max_rss_kib = ending.max_rss_kib;
  if (!ending.exited && figures.rss_problem.empty()) figures.rss_problem = "the minimal program did not end";
  return figures;
}

}  // namespace bench
