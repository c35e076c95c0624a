// run_program on a display that records what it is asked: the shows and
// their phases, the waits and their times, the listed keys, the endings and
// the hand-over, as every display (terminal, window, page, headless) gets
// them.
#include "console/run_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "headless/scripted.h"

namespace console {
namespace {

using std::chrono::microseconds;

// Answers its waits from a list: keys, a wake-up (at the time asked, which
// its blink clock then reads), or the end of input; the end of input once
// the list is used up. Every call is written to the log.
class RecordingDisplay : public Display {
 public:
  struct Answer {
    Wake wake;
    std::vector<std::uint8_t> keys = {};
  };

  RecordingDisplay(std::deque<Answer> answers, std::optional<microseconds> clock)
      : answers_(std::move(answers)), clock_(clock) {}

  void show(const Console&, BlinkPhase phase) override {
    log.push_back(phase == BlinkPhase::kVisible ? "show visible" : "show hidden");
  }

  Wake wait(std::vector<std::uint8_t>& keys, std::optional<microseconds> until) override {
    log.push_back(until ? "wait until " + std::to_string(until->count()) : "wait");
    if (answers_.empty()) return Wake::kEnded;
    const Answer answer = answers_.front();
    answers_.pop_front();
    if (answer.wake == Wake::kTime && until) clock_ = *until;
    keys.insert(keys.end(), answer.keys.begin(), answer.keys.end());
    return answer.wake;
  }

  std::optional<microseconds> blink_clock() const override { return clock_; }

  void end(const Console& screen, Ending ending) override {
    log.push_back("end");
    ended_with = screen;
    ended_how = ending;
  }

  std::vector<std::string> log;
  std::optional<Console> ended_with;
  std::optional<Ending> ended_how;

 private:
  std::deque<Answer> answers_;
  std::optional<microseconds> clock_;
};

// A loader that records the hand-over and lets the module run to its end.
class RecordingLoader : public ModuleLoader {
 public:
  void hand_over(const std::string& path, const HandOverState& state) override {
    handed_path = path;
    handed_keys.assign(state.queued_keys.begin(), state.queued_keys.end());
    if (!module_there) raise_error(code::kFileNotFound);
    throw HandedOver{path, 7, module_screen};
  }
  bool module_there = true;
  // The module's last screen, where a display showed it.
  std::optional<Console> module_screen;
  std::string handed_path;
  std::vector<std::uint8_t> handed_keys;
};

// What the program read, in order.
struct Read {
  std::string keys;
};

// A program that reads `count` keys one at a time and then does `then`.
Program reads(int count, Read& read, std::function<void(Runtime&)> then = {}) {
  return [count, &read, then](Runtime& rt) {
    for (int i = 0; i < count; ++i) {
      const StringValue key = rt.read_keys(1);
      read.keys.append(reinterpret_cast<const char*>(key.bytes().data()), key.bytes().size());
    }
    if (then) then(rt);
    rt.end_program();
  };
}

constexpr std::int16_t kBlinkingWhite = 31;
const std::string kFirstEdge = std::to_string(kBlinkPhaseLength.count());
const std::string kSecondEdge = std::to_string(2 * kBlinkPhaseLength.count());

struct Fixture {
  headless::FixedClock clock;
  RecordingLoader loader;
};

TEST(RunProgram, ListedKeysAnswerOneWaitEachWithoutAWaitThenTheDisplaysKeys) {
  Fixture f;
  RecordingDisplay display({{Display::Wake::kKeys, {'c'}}}, microseconds{0});
  ListedKeys listed({'a', 'b'});
  ProgramSettings settings;
  settings.listed = &listed;
  Read read;
  const ProgramResult result = run_program({display, f.clock, f.loader}, reads(3, read), settings);
  EXPECT_EQ(read.keys, "abc");
  EXPECT_EQ(result.waits_reached, 3);
  EXPECT_EQ(display.log, (std::vector<std::string>{"show visible", "show visible", "show visible", "wait", "end"}));
}

TEST(RunProgram, ListedKeysTypedAheadAllAnswerTheFirstWait) {
  Fixture f;
  RecordingDisplay display({}, microseconds{0});
  ListedKeys listed({'a', 'b', 'c'});
  listed.type_ahead();
  ProgramSettings settings;
  settings.listed = &listed;
  Read read;
  // The first wait takes all three; the later reads find them queued.
  const ProgramResult result = run_program({display, f.clock, f.loader}, reads(3, read), settings);
  EXPECT_EQ(read.keys, "abc");
  EXPECT_EQ(result.waits_reached, 1);
  EXPECT_EQ(display.log, (std::vector<std::string>{"show visible", "end"}));
}

TEST(RunProgram, ABlinkingScreenIsShownInTheClocksPhaseAndWokenAtEachEdge) {
  struct Case {
    const char* name;
    std::optional<microseconds> clock;  // none: the display blinks by itself
    bool blinking;
    std::deque<RecordingDisplay::Answer> answers;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"blinking text on a display the program times",
       microseconds{0},
       true,
       {{Display::Wake::kTime}, {Display::Wake::kTime}, {Display::Wake::kKeys, {'x'}}},
       {"show visible", "wait until " + kFirstEdge, "show hidden", "wait until " + kSecondEdge, "show visible",
        "wait until " + std::to_string(3 * kBlinkPhaseLength.count()), "end"}},
      {"blinking text on a display that blinks by itself",
       std::nullopt,
       true,
       {{Display::Wake::kKeys, {'x'}}},
       {"show visible", "wait", "end"}},
      {"a steady screen",
       microseconds{0},
       false,
       {{Display::Wake::kKeys, {'x'}}},
       {"show visible", "wait", "end"}},
      // A wake-up with no key (a window woken from another thread): the
      // screen is shown again and waited on again.
      {"a wake-up with no key on a steady screen",
       microseconds{0},
       false,
       {{Display::Wake::kTime}, {Display::Wake::kKeys, {'x'}}},
       {"show visible", "wait", "show visible", "wait", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    RecordingDisplay display(c.answers, c.clock);
    Read read;
    const Program program = [&](Runtime& rt) {
      if (c.blinking) rt.set_color(kBlinkingWhite, 1);
      rt.print_text(StringValue("BLINK"));
      reads(1, read)(rt);
    };
    run_program({display, f.clock, f.loader}, program);
    EXPECT_EQ(read.keys, "x");
    EXPECT_EQ(display.log, c.log);
  }
}

// A wake-up from another thread (a module's output for the window) that
// ends the wait just as the blink edge comes goes back to the caller; it is
// not taken for the edge, after which the display would sleep on with the
// output unread.
TEST(ShowAndWait, AWakeUpAtTheBlinkEdgeReachesTheCaller) {
  Console screen;
  screen.at(1, 1) = Cell{'B', 0x8F};  // blinking white
  RecordingDisplay display({{Display::Wake::kTime}}, microseconds{0});
  std::vector<std::uint8_t> keys;
  EXPECT_EQ(show_and_wait(display, screen, keys, microseconds{10 * kBlinkPhaseLength}), Display::Wake::kTime);
  EXPECT_EQ(display.log, (std::vector<std::string>{"show visible", "wait until " + kFirstEdge}));
}

TEST(RunProgram, EveryEndingAndWhatTheDisplayIsLeftWith) {
  struct Case {
    const char* name;
    Program program;
    Ending ending;
    bool end_called;
    int border_left;            // the border colour the display is left with
    std::string report;         // on row 2 of the screen left
  };
  const auto with_border = [](std::function<void(Runtime&)> then) {
    return [then](Runtime& rt) {
      rt.set_color(7, 0, 4);
      then(rt);
    };
  };
  const Case cases[] = {
      {"end_program", with_border([](Runtime& rt) { rt.end_program(); }), Ending::kProgramEnd, true, 0, ""},
      {"the program returns", with_border([](Runtime&) {}), Ending::kReturned, true, 0, ""},
      {"a run-time error", with_border([](Runtime&) { raise_error(code::kFileNotFound); }), Ending::kRuntimeError,
       true, 0, "Error 53"},
      {"no key can come", with_border([](Runtime& rt) { rt.read_keys(1); }), Ending::kInputEnded, true, 4, ""},
      {"the hand-over", with_border([](Runtime& rt) { rt.chain_to(StringValue("NEXT.DAT")); }), Ending::kHandOver,
       true, 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    RecordingDisplay display({}, microseconds{0});
    const ProgramResult result = run_program({display, f.clock, f.loader}, c.program);
    EXPECT_EQ(result.ending, c.ending);
    EXPECT_EQ(display.ended_with.has_value(), c.end_called);
    EXPECT_EQ(result.screen.border_colour(), c.border_left);
    EXPECT_EQ(result.script_screen.border_colour(), 4) << "the program's own screen is kept as it left it";
    if (display.ended_with) {
      EXPECT_EQ(display.ended_how, c.ending);
      EXPECT_EQ(display.ended_with->border_colour(), c.border_left);
      EXPECT_TRUE(display.log.back() == "end") << "end is the display's last call";
    }
    std::string row;
    for (int column = 1; column <= kColumns; ++column) row += static_cast<char>(result.screen.at(2, column).glyph);
    if (c.report.empty()) {
      EXPECT_EQ(row.find("Error"), std::string::npos) << row;
    } else {
      EXPECT_EQ(row.rfind(c.report, 0), 0u) << row;
    }
  }
}

TEST(RunProgram, TheHandOverGetsTheKeysTypedAheadAndTheModulesStatus) {
  Fixture f;
  RecordingDisplay display({}, microseconds{0});
  ListedKeys listed({'N', 27, 'z'});
  listed.type_ahead();
  ProgramSettings settings;
  settings.listed = &listed;
  Read read;
  const ProgramResult result = run_program(
      {display, f.clock, f.loader},
      reads(1, read, [](Runtime& rt) { rt.chain_to(StringValue("DREVAV4.DAT")); }), settings);
  EXPECT_EQ(read.keys, "N");
  EXPECT_EQ(result.ending, Ending::kHandOver);
  EXPECT_EQ(f.loader.handed_path, "DREVAV4.DAT");
  EXPECT_EQ(f.loader.handed_keys, (std::vector<std::uint8_t>{27, 'z'}));
  EXPECT_EQ(result.handed_over.path, "DREVAV4.DAT");
  EXPECT_EQ(result.handed_over.status, 7);
  EXPECT_EQ(display.log, (std::vector<std::string>{"show visible", "end"}));
  EXPECT_EQ(display.ended_how, Ending::kHandOver);

  // Listed keys the program has not come to go on as keys typed ahead, and
  // the display is left with the module's last screen where it showed it.
  Fixture shown;
  shown.loader.module_screen = Console();
  shown.loader.module_screen->at(5, 5) = Cell{'M', 0x1E};
  RecordingDisplay display3({}, microseconds{0});
  ListedKeys one_per_wait({'N', 'a', 'b'});
  settings.listed = &one_per_wait;
  Read read3;
  const ProgramResult shown_result = run_program(
      {display3, shown.clock, shown.loader},
      reads(1, read3, [](Runtime& rt) { rt.chain_to(StringValue("DREVAV4.DAT")); }), settings);
  EXPECT_EQ(read3.keys, "N");
  EXPECT_EQ(shown.loader.handed_keys, (std::vector<std::uint8_t>{'a', 'b'}));
  EXPECT_TRUE(one_per_wait.empty());
  EXPECT_EQ(shown_result.screen, *shown.loader.module_screen);
  ASSERT_TRUE(display3.ended_with.has_value());
  EXPECT_EQ(*display3.ended_with, *shown.loader.module_screen);

  // Without the module the hand-over is error 53, reported and ended.
  Fixture missing;
  missing.loader.module_there = false;
  RecordingDisplay display2({}, microseconds{0});
  const ProgramResult failed =
      run_program({display2, missing.clock, missing.loader}, [](Runtime& rt) { rt.chain_to(StringValue("X.DAT")); });
  EXPECT_EQ(failed.ending, Ending::kRuntimeError);
  ASSERT_TRUE(failed.error.has_value());
  EXPECT_EQ(failed.error->code(), code::kFileNotFound);
  EXPECT_EQ(display2.log, (std::vector<std::string>{"end"}));
}

}  // namespace
}  // namespace console
