// drevakosh-window as the user sees it: the real program on a private X
// server, keys through the X test extension, the window's pixels compared
// with the capture tool's pictures.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/key_notation.h"
#include "console/text_output.h"
#include "headless/run.h"
#include "raster/palette.h"
#include "raster/raster.h"
#include "script/script.h"
#include "tests/window_e2e/x_harness.h"

namespace window_e2e {
namespace {

using raster::Image;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1200;

const std::string kToMenu = "<enter><enter>";
// From the menu to the colour test's code 20: red on blue, blinking.
const std::string kToBlinkingColour = kToMenu + "T" + std::string(18, ' ');
constexpr int kBlinkingColourWait = 22;

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The story path to the closing note: Y at the menu, then one key for each
// of the three introduction pages, the 36 dialogue lines and the two
// screens after them.
const std::string kToClosingNote = kToMenu + "Y" + repeat("<enter>", 41);
constexpr int kClosingNoteWait = 45;

// The capture tool's picture at a wait in both blink phases.
std::vector<Image> captures_at(const std::string& keys, int wait) {
  return {capture({"--keys", keys, "--wait", std::to_string(wait)}),
          capture({"--keys", keys, "--wait", std::to_string(wait), "--blink-phase", "hidden"})};
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<XServer>(kScreenWidth, kScreenHeight); }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override { directory_ = make_temporary_directory(); }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::unique_ptr<WindowProgram> start(const std::vector<std::string>& args) {
    return std::make_unique<WindowProgram>(*server_, args, directory_);
  }
  void put_module(const std::string& module_file) {
    std::filesystem::copy_file(module_file, directory_ + "/DREVAV4.DAT");
  }
  // Waits until the module has written a line starting with `prefix` to its
  // log, and returns that line.
  std::string module_log_line(const std::string& prefix, const std::string& until = "") {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::istringstream log(read_file(directory_ + "/module.log"));
      for (std::string line; std::getline(log, line);) {
        if (line.starts_with(prefix) && (until.empty() || line.find(until) != std::string::npos)) return line;
      }
      std::this_thread::sleep_for(20ms);
    }
    return "(no line '" + prefix + "' in the module's log: " + read_file(directory_ + "/module.log") + ")";
  }

  static std::unique_ptr<XServer> server_;
  std::string directory_;
};

std::unique_ptr<XServer> WindowTest::server_;

TEST_F(WindowTest, ScreensMatchTheCaptureToolPixelForPixel) {
  auto program = start({"--scale", "1"});
  ASSERT_EQ(program->grab().width(), raster::kImageWidth);
  ASSERT_EQ(program->grab().height(), raster::kImageHeight);
  EXPECT_GE(wait_for_picture(*program, captures_at("", 1), {}, "title"), 0);
  ASSERT_TRUE(program->keys({"Return"}));
  EXPECT_GE(wait_for_picture(*program, captures_at("<enter>", 2), {}, "notice"), 0);
  ASSERT_TRUE(program->keys({"Return"}));
  EXPECT_GE(wait_for_picture(*program, captures_at(kToMenu, 3), {}, "menu"), 0);
  ASSERT_TRUE(program->keys({"t"}));
  EXPECT_GE(wait_for_picture(*program, captures_at(kToMenu + "T", 4), {}, "colour-test"), 0);
  std::vector<std::string> spaces(18, "space");
  ASSERT_TRUE(program->keys(spaces));

  // A blinking colour: both phases show, at the hardware rate, and every
  // picture between is one of them.
  const std::vector<Image> phases = captures_at(kToBlinkingColour, kBlinkingColourWait);
  ASSERT_FALSE(compare(phases[0], phases[1], {}).none()) << "the page does not blink";
  bool seen[2] = {false, false};
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!(seen[0] && seen[1]) && std::chrono::steady_clock::now() < deadline) {
    const int shown = wait_for_picture(*program, phases, {}, "blinking-colour");
    ASSERT_GE(shown, 0);
    seen[shown] = true;
    std::this_thread::sleep_for(40ms);
  }
  EXPECT_TRUE(seen[0]) << "the visible phase never showed";
  EXPECT_TRUE(seen[1]) << "the hidden phase never showed";
}

TEST_F(WindowTest, ClosingNoteThenErrorFiftyThreeStaysUntilAKey) {
  auto program = start({"--scale", "1", "--keys", kToClosingNote});
  EXPECT_GE(wait_for_picture(*program, captures_at(kToClosingNote, kClosingNoteWait), {}, "closing-note"), 0);
  // No DREVAV4.DAT here: the hand-over fails as in the terminal.
  ASSERT_TRUE(program->keys({"Return"}));
  EXPECT_GE(wait_for_picture(*program, {capture({"--keys", kToClosingNote + "<enter>"})}, {}, "error-53"), 0);
  EXPECT_FALSE(program->wait_exit(500ms).has_value()) << "the window must stay open with the report";
  ASSERT_TRUE(program->keys({"space"}));
  EXPECT_EQ(program->wait_exit(5s), 0) << program->error_output();
}

TEST_F(WindowTest, HostCapsLockDoesNotChangeTheKeysTheProgramReads) {
  auto program = start({"--scale", "1", "--keys", kToMenu});
  EXPECT_GE(wait_for_picture(*program, captures_at(kToMenu, 3), {}, "menu"), 0);
  // With the host's Caps Lock on, the N key types "N", which is "N" for the
  // program as well: the menu goes on to the hand-over (error 53 here).
  ASSERT_TRUE(program->keys({"Caps_Lock"}));
  const bool typed = program->keys({"n"});
  program->keys({"Caps_Lock"});
  ASSERT_TRUE(typed);
  EXPECT_GE(wait_for_picture(*program, {capture({"--keys", kToMenu + "N"})}, {}, "caps-error-53"), 0);
}

TEST_F(WindowTest, ScaleTwoDrawsEveryPixelAsATwoByTwoBlock) {
  auto program = start({"--scale", "2", "--keys", kToMenu});
  const Image shown = program->grab();
  EXPECT_EQ(shown.width(), 2 * raster::kImageWidth);
  EXPECT_EQ(shown.height(), 2 * raster::kImageHeight);
  EXPECT_GE(wait_for_picture(*program, captures_at(kToMenu, 3), {0, 0, 2}, "menu-scale-2"), 0);
}

TEST_F(WindowTest, ResizeAndFullscreenKeepTheScaleWholeAndThePictureCentred) {
  auto program = start({"--scale", "1", "--keys", kToMenu});
  const std::vector<Image> menu = captures_at(kToMenu, 3);
  const raster::Rgb border = menu[0].at(0, 0);
  ASSERT_GE(wait_for_picture(*program, menu, {}, "menu"), 0);

  // 1600 x 900 holds the picture twice (1504 x 864), centred, with the
  // border colour around it.
  ASSERT_EQ(run({"/usr/bin/xdotool", "windowsize", "--sync", std::to_string(program->window()), "1600", "900"},
                server_->environment()),
            0);
  EXPECT_GE(wait_for_picture(*program, menu, {48, 18, 2}, "resized", 10s, border), 0);

  // Alt+Enter: the whole screen, still twice (1920 / 752 is 2).
  ASSERT_TRUE(program->keys({"alt+Return"}));
  EXPECT_GE(wait_for_picture(*program, menu, {(kScreenWidth - 1504) / 2, (kScreenHeight - 864) / 2, 2},
                             "fullscreen", 10s, border),
            0);
  EXPECT_EQ(program->grab().width(), kScreenWidth);
  // And back.
  ASSERT_TRUE(program->keys({"alt+Return"}));
  EXPECT_GE(wait_for_picture(*program, menu, {48, 18, 2}, "windowed-again", 10s, border), 0);
}

TEST_F(WindowTest, FullscreenFromTheStart) {
  auto program = start({"--fullscreen", "--keys", kToMenu});
  const std::vector<Image> menu = captures_at(kToMenu, 3);
  EXPECT_GE(wait_for_picture(*program, menu, {(kScreenWidth - 1504) / 2, (kScreenHeight - 864) / 2, 2},
                             "fullscreen-start", 10s, menu[0].at(0, 0)),
            0);
}

TEST_F(WindowTest, AspectShowsTheTextAreaOnAFourByThreeShape) {
  auto program = start({"--aspect", "--scale", "1"});
  // The title screen: a black border around a blue backdrop.
  const Image title = capture({"--wait", "1"});
  const raster::Rgb border = title.at(0, 0);
  ASSERT_NE(border, title.at(raster::kImageWidth / 2, raster::kImageHeight / 2));
  std::this_thread::sleep_for(300ms);
  const Image shown = program->grab();
  ASSERT_EQ(shown.width(), 752);
  ASSERT_EQ(shown.height(), 583);  // 432 x 540 / 400
  // Each window row shows the picture row at its height / 1.35, columns
  // exact; checked where the picture rows around it are alike, so that
  // smoothing between rows cannot change it.
  const auto same_rows = [&](int a, int b) {
    for (int x = 0; x < title.width(); ++x) {
      if (title.at(x, a) != title.at(x, b)) return false;
    }
    return true;
  };
  int checked = 0;
  for (int y = 0; y < shown.height(); ++y) {
    const int source = static_cast<int>((y + 0.5) * raster::kImageHeight / shown.height());
    if (source < 1 || source + 1 >= raster::kImageHeight || !same_rows(source - 1, source) ||
        !same_rows(source, source + 1)) {
      continue;
    }
    ++checked;
    for (int x = 0; x < shown.width(); ++x) {
      ASSERT_EQ(shown.at(x, y), title.at(x, source)) << "window pixel " << x << "," << y << ", picture row " << source;
    }
  }
  EXPECT_GT(checked, 50);
  // The border: 16 picture rows, 21 or 22 window rows.
  for (int y : {0, 20, 562, 582}) {
    for (int x = 0; x < shown.width(); ++x) ASSERT_EQ(shown.at(x, y), border) << x << "," << y;
  }
}

TEST_F(WindowTest, AScaleTooLargeForTheDesktopIsClampedAndSaidOnce) {
  // 3 x 752 is wider than the screen's 1920: 2 it is, 4:3 shape and all.
  auto program = start({"--scale", "3", "--aspect"});
  std::this_thread::sleep_for(300ms);
  // Its frame may reach past the screen's edge, where no pixels are to
  // be had: the size alone.
  EXPECT_EQ(program->size(), std::make_pair(1504, 1166));
  const std::string said = program->error_output();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("--scale 3 does not fit"), std::string::npos) << said;
}

TEST_F(WindowTest, HandOverShowsTheModulesScreenAndItsLastScreenStaysUntilAKey) {
  put_module(build_dir() + "/DREVAV4.DAT");
  auto program = start({"--scale", "1"});
  ASSERT_TRUE(program->keys({"Return", "Return"}));
  ASSERT_GE(wait_for_picture(*program, captures_at(kToMenu, 3), {}, "menu"), 0);
  ASSERT_TRUE(program->keys({"n"}));

  // The module writes its line under the menu in the colours it found.
  headless::RunSettings settings;
  settings.keys = console::parse_keys(kToMenu);
  settings.keep_wait = [](int wait) { return wait == 3; };
  console::Console expected = headless::run_headless(script::run, settings).kept_waits.at(0).screen;
  const std::string line = "GAME MODULE: 0 KEY(S) HANDED OVER";
  console::new_line(expected);
  console::print_text(expected, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  EXPECT_GE(wait_for_picture(*program,
                             {raster::render_screen(expected, console::BlinkPhase::kVisible),
                              raster::render_screen(expected, console::BlinkPhase::kHidden)},
                             {}, "hand-over"),
            0);

  // A key for the module: it ends; its last screen stays until a key.
  ASSERT_TRUE(program->keys({"x"}));
  EXPECT_FALSE(program->wait_exit(1s).has_value()) << program->error_output();
  ASSERT_TRUE(program->keys({"space"}));
  EXPECT_EQ(program->wait_exit(5s), 0) << program->error_output();
}

TEST_F(WindowTest, HandOverPassesTheKeyboardAndKeysTypedAheadAndTypesIntoTheModule) {
  put_module(build_dir() + "/tests/RECORDER.DAT");
  auto program = start({"--scale", "1", "--exit-on-end", "--keys", kToMenu});
  ASSERT_GE(wait_for_picture(*program, captures_at(kToMenu, 3), {}, "menu"), 0);
  // n, a and b all typed before the program reads any of them: a and b
  // wait in the queue when n starts the hand-over.
  kill(program->pid(), SIGSTOP);
  const bool typed = program->keys({"n", "a", "b"});
  kill(program->pid(), SIGCONT);
  ASSERT_TRUE(typed);
  EXPECT_EQ(module_log_line("flags"), "flags 64");
  EXPECT_EQ(module_log_line("queued"), "queued 65 66");
  EXPECT_EQ(module_log_line("terminal"), "terminal yes");
  EXPECT_EQ(module_log_line("keys"), "keys 65 66");
  // Keys typed in the window reach the module as the program would read
  // them: Esc, an arrow, Ctrl+C, Enter, Shift+X (small with Caps Lock on)
  // and X, which ends it.
  ASSERT_TRUE(program->keys({"Escape", "Up", "ctrl+c", "Return", "shift+x", "x"}));
  EXPECT_EQ(program->wait_exit(10s), 3) << "the program ends with the module's status";
  EXPECT_EQ(module_log_line("keys"), "keys 65 66 27 0 3 13 120 88");
}

TEST_F(WindowTest, ListedKeysLeftAtTheHandOverAreHandedOverAsTypedAhead) {
  put_module(build_dir() + "/tests/RECORDER.DAT");
  auto program = start({"--scale", "1", "--exit-on-end", "--keys", kToMenu + "Nab"});
  EXPECT_EQ(module_log_line("queued"), "queued 97 98");
  EXPECT_EQ(module_log_line("keys", "97 98"), "keys 97 98");
  ASSERT_TRUE(program->keys({"x"}));
  EXPECT_EQ(program->wait_exit(10s), 3) << program->error_output();
}

TEST_F(WindowTest, ClosingTheWindowHangsTheModuleUp) {
  put_module(build_dir() + "/tests/RECORDER.DAT");
  auto program = start({"--scale", "1", "--keys", kToMenu + "N"});
  const std::string pid_line = module_log_line("pid");
  ASSERT_TRUE(pid_line.starts_with("pid ")) << pid_line;
  const pid_t module = std::stoi(pid_line.substr(4));
  ASSERT_TRUE(module_log_line("keys").starts_with("keys"));
  program->close();
  EXPECT_EQ(program->wait_exit(5s), 128 + SIGHUP);
  EXPECT_NE(kill(module, 0), 0) << "the module is still running";
}

TEST_F(WindowTest, HasTheInstalledIconTheDesktopEntrysClassAndAMinimumSize) {
  auto program = start({"--scale", "2"});
  // _NET_WM_ICON: width, height, then ARGB pixels; the largest icon the
  // package installs (built beside the program).
  const std::vector<unsigned long> icon = program->cardinals("_NET_WM_ICON");
  ASSERT_GE(icon.size(), 2u) << "no icon";
  ASSERT_EQ(icon[0], 64u);
  ASSERT_EQ(icon[1], 64u);
  ASSERT_EQ(icon.size(), 2u + 64 * 64);
  const Image installed = read_png(build_dir() + "/package-files/icons/64x64/apps/drevakosh.png");
  long differ = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const unsigned long argb = icon[2 + static_cast<std::size_t>(y * 64 + x)];
      const raster::Rgb shown{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                              static_cast<std::uint8_t>(argb)};
      differ += shown != installed.at(x, y);
    }
  }
  EXPECT_EQ(differ, 0);
  // The class the desktop entry names, so that docks group the window.
  const std::string entry = read_file(std::string(DREVAKOSH_SOURCE_DIR) + "/packaging/drevakosh.desktop");
  const std::size_t at = entry.find("\nStartupWMClass=");
  ASSERT_NE(at, std::string::npos) << entry;
  const std::size_t start = at + std::string("\nStartupWMClass=").size();
  const std::string wm_class = entry.substr(start, entry.find('\n', start) - start);
  EXPECT_EQ(program->window_class().second, wm_class);
  // Never smaller than the picture.
  EXPECT_EQ(program->minimum_size(), std::make_pair(raster::kImageWidth, raster::kImageHeight));
  // Nothing here is a video: the compositor is not asked to step aside.
  const std::vector<unsigned long> bypass = program->cardinals("_NET_WM_BYPASS_COMPOSITOR");
  EXPECT_TRUE(bypass.empty() || bypass == std::vector<unsigned long>{0}) << bypass.size();
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgramAtOnce) {
  auto program = start({"--scale", "1"});
  ASSERT_GE(wait_for_picture(*program, captures_at("", 1), {}, "title"), 0);
  const auto closed_at = std::chrono::steady_clock::now();
  program->close();
  EXPECT_EQ(program->wait_exit(5s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - closed_at, 1s);
}

TEST_F(WindowTest, SavesTheSteadyPictureAndSaysWhere) {
  // A blinking colour: the picture saved shows it, in whichever phase the
  // key comes.
  auto program = start({"--scale", "1", "--keys", kToBlinkingColour});
  const std::vector<Image> phases = captures_at(kToBlinkingColour, kBlinkingColourWait);
  ASSERT_GE(wait_for_picture(*program, phases, {}, "blinking-colour"), 0);
  // Six keys over about three blink phases.
  constexpr std::size_t kSaves = 6;
  for (std::size_t i = 0; i < kSaves; ++i) {
    ASSERT_TRUE(program->keys({"ctrl+shift+s"}));
    std::this_thread::sleep_for(110ms);
  }
  std::vector<std::string> saved;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (saved.size() < kSaves && std::chrono::steady_clock::now() < deadline) {
    saved.clear();
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      if (entry.path().filename().string().starts_with("drevakosh-")) saved.push_back(entry.path());
    }
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(saved.size(), kSaves) << "pictures saved in " << directory_;
  std::this_thread::sleep_for(100ms);
  for (const std::string& file : saved) {
    EXPECT_TRUE(compare(read_png(file), phases[0], {}).none()) << file << " is not the steady picture";
  }
  EXPECT_NE(program->title().find("saved " + directory_ + "/drevakosh-"), std::string::npos) << program->title();
  // The key itself is not one for the program: the page is still there.
  EXPECT_GE(wait_for_picture(*program, phases, {}, "blinking-after-save"), 0);
}

TEST_F(WindowTest, CopiesTheScreenAsText) {
  auto program = start({"--scale", "1", "--keys", kToMenu});
  ASSERT_GE(wait_for_picture(*program, captures_at(kToMenu, 3), {}, "menu"), 0);
  ASSERT_TRUE(program->keys({"ctrl+shift+c"}));
  std::optional<std::string> text;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!text && std::chrono::steady_clock::now() < deadline) {
    text = program->clipboard();
    if (!text) std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(text.has_value()) << "nothing on the clipboard";
  // The capture tool's text of the same screen, line for line, without the
  // spaces at the ends of the lines (the file keeps whole lines).
  const std::string path = directory_ + "/menu.txt";
  ASSERT_EQ(run({build_dir() + "/drevakosh-capture", "--keys", kToMenu, "--wait", "3", "-o", path},
                {"PATH=/usr/bin:/bin"}),
            0);
  std::string trimmed;
  std::istringstream whole(read_file(path));
  for (std::string line; std::getline(whole, line);) {
    line.erase(line.find_last_not_of(' ') + 1);
    trimmed += line + '\n';
  }
  ASSERT_NE(trimmed, read_file(path)) << "the menu has no line ending in spaces";
  EXPECT_EQ(*text, trimmed);
  EXPECT_NE(text->find("WOULD YOU LIKE TO SEE THE INTRODUCTION (Y/N)"), std::string::npos);
}

TEST_F(WindowTest, AHeldKeyRepeats) {
  auto program = start({"--scale", "1", "--keys", kToMenu + "T"});
  ASSERT_GE(wait_for_picture(*program, captures_at(kToMenu + "T", 4), {}, "colour-test"), 0);
  // Held past the X server's repeat delay (660 ms at 25 a second): the
  // colour test moves on by more than one code.
  ASSERT_EQ(run({"/usr/bin/xdotool", "keydown", "space", "sleep", "1.2", "keyup", "space"}, server_->environment()),
            0);
  std::this_thread::sleep_for(300ms);
  std::vector<Image> later;
  for (int wait = 5; wait <= 20; ++wait) {
    for (Image& image : captures_at(kToMenu + "T" + std::string(static_cast<std::size_t>(wait - 4), ' '), wait)) {
      later.push_back(std::move(image));
    }
  }
  const int shown = wait_for_picture(*program, later, {}, "repeated", 2s);
  ASSERT_GE(shown, 0);
  EXPECT_GE(5 + shown / 2, 7) << "the key went on only " << 1 + shown / 2 << " time(s)";
}

TEST(WindowWithoutWindowManager, FullscreenCoversTheScreenAndComesBack) {
  // A bare X server: nobody makes the window fullscreen on request.
  XServer bare(kScreenWidth, kScreenHeight, false);
  const std::string directory = make_temporary_directory();
  WindowProgram program(bare, {"--fullscreen", "--keys", kToMenu}, directory);
  const std::vector<Image> menu = captures_at(kToMenu, 3);
  const raster::Rgb border = menu[0].at(0, 0);
  const Placement fullscreen{(kScreenWidth - 1504) / 2, (kScreenHeight - 864) / 2, 2};
  EXPECT_EQ(program.size(), std::make_pair(kScreenWidth, kScreenHeight));
  EXPECT_GE(wait_for_picture(program, menu, fullscreen, "bare-fullscreen", 10s, border), 0);
  // Alt+Enter: the window at the default scale (2 here), then the whole
  // screen again.
  ASSERT_TRUE(program.keys({"alt+Return"}));
  EXPECT_GE(wait_for_picture(program, menu, {0, 0, 2}, "bare-windowed", 10s, border), 0);
  EXPECT_EQ(program.size(), std::make_pair(1504, 864));
  ASSERT_TRUE(program.keys({"alt+Return"}));
  EXPECT_GE(wait_for_picture(program, menu, fullscreen, "bare-fullscreen-again", 10s, border), 0);
  EXPECT_EQ(program.size(), std::make_pair(kScreenWidth, kScreenHeight));
  std::filesystem::remove_all(directory);
}

TEST(WindowWithoutDisplay, SaysSoInOneLineAndEndsWithStatusOne) {
  // No display named, and one named where no server answers (SDL would
  // draw off screen, unseen, for ever).
  for (const std::string environment : {"", "DISPLAY=:4321"}) {
    SCOPED_TRACE(environment);
    const std::string directory = make_temporary_directory();
    // As for every window started here: no leak check in a sanitizer build
    // (what D-Bus keeps, once SDL has tried the display, is not ours).
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
    if (!environment.empty()) env.push_back(environment);
    const int status =
        run({"/usr/bin/timeout", "10", "/bin/sh", "-c", build_dir() + "/drevakosh-window 2>err.txt"}, env, directory);
    EXPECT_EQ(status, 1);
    const std::string message = read_file(directory + "/err.txt");
    EXPECT_NE(message.find("DISPLAY"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    std::filesystem::remove_all(directory);
  }
}

}  // namespace
}  // namespace window_e2e
