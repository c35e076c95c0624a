// drevakosh-capture's asciicast as built: valid JSON lines, and its output
// replayed through a terminal emulator shows, at the start of each key
// wait's pause, the screen the run had there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "console/clock_random.h"
#include "console/screen.h"
#include "tests/e2e/pty_harness.h"
#include "headless/run.h"
#include "raster/raster.h"
#include "script/script.h"
#include "console/key_notation.h"

namespace e2e {
namespace {

struct CastEvent {
  double time;
  std::string text;
};

// The console as a terminal shows it in a blink phase drawn by the
// program itself: blinking text hidden leaves blanks in its background.
console::Console as_shown(console::Console screen, console::BlinkPhase phase) {
  if (phase == console::BlinkPhase::kVisible) return screen;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      console::Cell& cell = screen.at(row, column);
      if (console::blinks(cell.attribute)) cell.glyph = ' ';
    }
  }
  return screen;
}

TEST(CastRecording, ReplayShowsTheScreenOfEveryWait) {
  // Notice and menu blink; the colour test; N hands over to a module file
  // that is not there, so the run ends with the error report.
  const std::string keys = "<enter><enter>TTQN";
  constexpr double kPause = 0.3;
  const ScratchDirectory scratch("cast_recording_test");
  const std::filesystem::path dir = scratch.path();
  const auto cast = dir / "run.cast";
  const std::string command = std::string(DREVAKOSH_CAPTURE) + " --keys '" + keys + "' --pause 0.3 -o " + cast.string() +
                              " </dev/null 2>" + (dir / "stderr").string();
  // The module file is looked for in the current directory: run from the
  // scratch folder, where there is none.
  ASSERT_EQ(std::system(("cd " + dir.string() + " && " + command).c_str()), 0);

  std::ifstream in(cast);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  const nlohmann::json header = nlohmann::json::parse(line);
  EXPECT_EQ(header.at("version"), 2);
  EXPECT_EQ(header.at("width"), 80);
  EXPECT_EQ(header.at("height"), 25);
  std::vector<CastEvent> events;
  while (std::getline(in, line)) {
    const nlohmann::json event = nlohmann::json::parse(line);  // throws on a line that is not JSON
    ASSERT_TRUE(event.is_array() && event.size() == 3) << line;
    EXPECT_EQ(event[1], "o");
    events.push_back({event[0].get<double>(), event[2].get<std::string>()});
    if (events.size() > 1) {
      EXPECT_GE(events.back().time, events[events.size() - 2].time);
    }
  }
  ASSERT_FALSE(events.empty());

  // The same run headless: the screen of every wait and the end.
  headless::RunSettings settings;
  settings.keys = console::parse_keys(keys);
  settings.ticks = console::ticks_at(12 * 3600.0);
  settings.keep_wait = [](int) { return true; };
  const headless::RunResult run = headless::run_headless(script::run, settings);
  ASSERT_EQ(run.ending, headless::Ending::kRuntimeError);
  std::vector<console::Console> screens;
  for (const auto& w : run.kept_waits) screens.push_back(w.screen);
  screens.push_back(run.end_screen);
  EXPECT_NEAR(header.at("duration").get<double>(), static_cast<double>(screens.size()) * kPause, 1e-6);

  TerminalScreen terminal(25, 80);
  std::size_t next = 0;
  int hidden_compared = 0;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const double at = static_cast<double>(i) * kPause;
    while (next < events.size() && events[next].time <= at + 1e-9) terminal.feed(events[next++].text);
    const bool last = i + 1 == screens.size();
    // The program's end shows blinking text and gives the cursor back.
    const auto phase = last ? console::BlinkPhase::kVisible
                            : console::blink_phase_at(std::chrono::microseconds(static_cast<long>(at * 1e6 + 0.5)));
    if (phase == console::BlinkPhase::kHidden) ++hidden_compared;
    EXPECT_TRUE(screen_matches(terminal, as_shown(screens[i], phase),
                               CompareOptions{.blink = false, .cursor = !last, .border = false}))
        << "screen " << i + 1 << " at " << at << " s";
  }
  EXPECT_EQ(next, events.size()) << "events after the end";
  EXPECT_TRUE(terminal.cursor_visible()) << "the terminal is given back with the cursor shown";
  EXPECT_TRUE(terminal.contains("Error 53 at pgm-ctr: 10566"));
  EXPECT_GE(hidden_compared, 1);
}

// The cast of a run and the program itself in a terminal, for the same
// keys, end the same: the last picture, the cursor, and the pen that text
// written afterwards takes.
TEST(CastRecording, EndsAsTheProgramLeavesTheTerminal) {
  struct Case {
    const char* name;
    std::string cast_keys;  // as the program reads them
    std::string typed;      // the same keys typed into the terminal (Caps Lock on after the title)
  };
  const Case cases[] = {
      {"Q on the notice screen", "aQ", "aq"},
      {"error 53 under the menu", "abN", "abn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDirectory scratch("cast_recording_end");  // no module file there
    const std::string cast = scratch.path() + "/run.cast";
    const std::string command = "cd " + scratch.path() + " && " + DREVAKOSH_CAPTURE + " --keys '" + c.cast_keys +
                                "' --pause 0.1 -o " + cast + " </dev/null 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    TerminalScreen replayed(25, 80);
    std::ifstream in(cast);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));  // the header
    while (std::getline(in, line)) replayed.feed(nlohmann::json::parse(line)[2].get<std::string>());

    LaunchOptions options;
    options.program = DREVAKOSH_BINARY;
    options.working_dir = scratch.path();
    PtySession session(options);
    ASSERT_TRUE(session.wait_for_output("\x1b[?2026l", 0, 10'000));
    for (const char key : c.typed) {
      const std::size_t from = session.output().size();
      ASSERT_TRUE(session.send(std::string(1, key)));
      ASSERT_TRUE(session.wait_for_output("\x1b[?2026l", from, 10'000));
    }
    ASSERT_TRUE(session.wait_exit(10'000).has_value()) << "still running";

    EXPECT_TRUE(replayed.cursor_visible());
    EXPECT_TRUE(same_picture(replayed, session.screen()));
    // What the shell writes next.
    TerminalScreen program_then(25, 80);
    program_then.feed(session.output());
    for (TerminalScreen* screen : {&replayed, &program_then}) screen->feed("PROMPT$ ");
    EXPECT_TRUE(same_picture(replayed, program_then));
  }
}

}  // namespace
}  // namespace e2e
