// The built program in a real terminal multiplexer: tmux (a server of its
// own on a private socket) runs it in a 100 x 30 pane, keys go in with
// send-keys, and the pane must show the glyphs the capture tool writes in
// the colours of the palette. The pane is read two ways: its cells with
// capture-pane -e, which leaves out the cells a row ends with when they were
// erased rather than written, and the picture tmux draws for a client
// attached in a pseudo-terminal, which has every cell and the border. The
// program takes 24-bit colour there (TERM=tmux-256color,
// COLORTERM=truecolor), and tmux passes it on to the client (RGB for its
// xterm-256color), so every colour is the palette's exactly. Every way out
// (Q, the hand-over, error 53, SIGTERM) must leave the picture inside
// 80 x 25 whole, the area around it cleared, the cursor shown at the
// program's cursor and the pen the pane's own, which the shell's prompt
// then shows; SIGTERM must leave the pane as Q does.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <iostream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/screen.h"
#include "console/text_output.h"
#include "headless/run.h"
#include "script/script.h"
#include "tests/e2e/commands.h"
#include "tests/e2e/pty_harness.h"

namespace e2e {
namespace {

constexpr int kRows = 30;
constexpr int kColumns = 100;
constexpr int kWaitMs = 10'000;
const std::string kBuildDir = DREVAKOSH_BUILD_DIR;
const std::string kCaptureTool = DREVAKOSH_CAPTURE;
// What the pane's shell writes once the program has ended and the test lets it.
const std::string kPrompt = "PROMPT$ ";

// One cell of the pane as capture-pane -e gives it; no colour is the
// pane's default.
struct PaneCell {
  char32_t glyph = U' ';
  std::optional<Rgb> fg, bg;
  bool blink = false;
  friend bool operator==(const PaneCell&, const PaneCell&) = default;
};

// What a pane shows: its cells, cursor and default background.
struct PaneState {
  std::vector<PaneCell> cells = std::vector<PaneCell>(kRows * kColumns);
  console::Position cursor;  // 1-based
  bool cursor_visible = false;
  std::optional<Rgb> background;  // set by OSC 11; none for the terminal's own
  std::vector<int> reported = std::vector<int>(kRows, 0);  // cells capture-pane gave, per row
  std::string problem;                                     // what could not be read

  const PaneCell& at(int row, int column) const { return cells[(row - 1) * kColumns + (column - 1)]; }
  PaneCell& at(int row, int column) { return cells[(row - 1) * kColumns + (column - 1)]; }
};

// Reads "#0000aa" (or "default").
std::optional<Rgb> hex_colour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  const unsigned long value = std::stoul(std::string(text.substr(1)), nullptr, 16);
  return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
             static_cast<std::uint8_t>(value)};
}

// The UTF-8 code point at text[i]; i moves past it.
char32_t next_code_point(const std::string& text, std::size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
  char32_t code_point = length == 1 ? byte : byte & (0x3F >> (length - 1));
  for (int k = 1; k < length && i + k < text.size(); ++k) code_point = code_point << 6 | (text[i + k] & 0x3F);
  i += static_cast<std::size_t>(length);
  return code_point;
}

// Applies one SGR sequence's parameters to the pen; false for one this
// reader does not know (tmux gives only these for 24-bit cells).
bool apply_sgr(const std::string& parameters, PaneCell& pen) {
  std::vector<int> values;
  std::stringstream in(parameters);
  for (std::string item; std::getline(in, item, ';');) values.push_back(item.empty() ? 0 : std::stoi(item));
  if (values.empty()) values.push_back(0);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int v = values[i];
    if (v == 0) {
      pen = PaneCell{};
    } else if (v == 5) {
      pen.blink = true;
    } else if (v == 25) {
      pen.blink = false;
    } else if (v == 39) {
      pen.fg.reset();
    } else if (v == 49) {
      pen.bg.reset();
    } else if ((v == 38 || v == 48) && i + 4 < values.size() && values[i + 1] == 2) {
      const Rgb colour{static_cast<std::uint8_t>(values[i + 2]), static_cast<std::uint8_t>(values[i + 3]),
                       static_cast<std::uint8_t>(values[i + 4])};
      (v == 38 ? pen.fg : pen.bg) = colour;
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

// The cells of capture-pane -p -e -N: UTF-8 text, rows ended by newlines,
// the pen set by SGR sequences and kept across rows. A row ends at its last
// written cell; what was erased after it is not given.
void read_cells(const std::string& text, PaneState& pane) {
  PaneCell pen;
  int row = 1, column = 1;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\x1b') {
      const std::size_t end = text.find('m', i);
      if (text.compare(i, 2, "\x1b[") != 0 || end == std::string::npos || !apply_sgr(text.substr(i + 2, end - i - 2), pen)) {
        pane.problem = "unexpected sequence at byte " + std::to_string(i);
        return;
      }
      i = end + 1;
      continue;
    }
    if (byte == '\n') {
      ++row;
      column = 1;
      ++i;
      continue;
    }
    const char32_t code_point = next_code_point(text, i);
    if (row <= kRows && column <= kColumns) {
      PaneCell& cell = pane.at(row, column);
      cell = pen;
      cell.glyph = code_point;
      pane.reported[row - 1] = column;
    }
    ++column;
  }
}

// A tmux server of its own: a private socket in a scratch directory, no
// configuration file, /bin/sh for the panes. Killed with its panes at the end.
class TmuxServer {
 public:
  TmuxServer() : socket_("drevakosh-test-" + std::to_string(getpid())) {}
  ~TmuxServer() {
    tmux({"kill-server"});
    if (server_pid_ > 0) {
      if (!wait_until([&] { return kill(server_pid_, 0) != 0; }, 3000)) kill(server_pid_, SIGKILL);
    }
  }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  CommandResult tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
    return run_command(args, {{"TMUX_TMPDIR", scratch_.path()}, {"TMUX", ""}, {"SHELL", "/bin/sh"}}, kWaitMs);
  }

  // Starts the program in a new 100 x 30 session named after the run, in
  // the folder given (by default the build directory, where DREVAV4.DAT
  // is), with a terminal type that takes 24-bit colour. The shell writes
  // its pid, then its exit status; once go() is called, the prompt
  // (kPrompt), and waits.
  ::testing::AssertionResult start(const std::string& name, const std::string& options,
                                   const std::string& directory = kBuildDir) {
    // The shell's own messages (such as "Terminated") go nowhere; the
    // program gets the terminal as its standard error back.
    const std::string program = "exec 3>&2 2>/dev/null; sh -c 'exec 2>&3 3>&-; echo $$ >" + file(name, "pid") +
                                "; exec env TERM=tmux-256color " +
                                "COLORTERM=truecolor LANG=C.UTF-8 " + std::string(DREVAKOSH_BINARY) + " " + options +
                                "'; echo $? >" + file(name, "status") + "; while [ ! -e " + file(name, "go") +
                                " ]; do sleep 0.02; done; printf '" + kPrompt + "'; exec sleep 300";
    const CommandResult started = tmux({"new-session", "-d", "-s", name, "-x", std::to_string(kColumns), "-y",
                                        std::to_string(kRows), "-c", directory, program});
    if (!started.ok()) return ::testing::AssertionFailure() << "tmux new-session: " << started.err;
    if (server_pid_ < 0) {
      const CommandResult pid = tmux({"display-message", "-p", "#{pid}"});
      if (pid.ok()) server_pid_ = std::stoi(pid.out);
      // Clients see the whole pane (no status line), in 24-bit colour.
      if (!tmux({"set-option", "-g", "status", "off"}).ok() ||
          !tmux({"set-option", "-sa", "terminal-features", "xterm-256color:RGB"}).ok()) {
        return ::testing::AssertionFailure() << "tmux set-option failed";
      }
    }
    return ::testing::AssertionSuccess();
  }

  // A client attached to the session in a 100 x 30 pseudo-terminal.
  std::unique_ptr<PtySession> attach(const std::string& name) {
    LaunchOptions options;
    options.program = "/usr/bin/tmux";
    options.args = {"-L", socket_, "-f", "/dev/null", "attach-session", "-t", name};
    options.env["TMUX_TMPDIR"] = scratch_.path();
    options.rows = kRows;
    options.columns = kColumns;
    return std::make_unique<PtySession>(options);
  }

  ::testing::AssertionResult keys(const std::string& name, const std::string& keys) {
    const CommandResult sent = tmux({"send-keys", "-t", name, "-l", keys});
    if (!sent.ok()) return ::testing::AssertionFailure() << "tmux send-keys: " << sent.err;
    return ::testing::AssertionSuccess();
  }

  PaneState capture(const std::string& name) {
    PaneState pane;
    const CommandResult cells = tmux({"capture-pane", "-p", "-e", "-N", "-t", name});
    const CommandResult state =
        tmux({"display-message", "-p", "-t", name, "#{cursor_x} #{cursor_y} #{cursor_flag} #{pane_bg}"});
    if (!cells.ok() || !state.ok()) {
      pane.problem = "tmux capture failed: " + cells.err + state.err;
      return pane;
    }
    read_cells(cells.out, pane);
    std::istringstream fields(state.out);
    int x = 0, y = 0, visible = 0;
    std::string background;
    fields >> x >> y >> visible >> background;
    pane.cursor = console::Position{y + 1, x + 1};
    pane.cursor_visible = visible != 0;
    pane.background = hex_colour(background);
    return pane;
  }

  // Lets the shell write its prompt after the program's end.
  void go(const std::string& name) const { std::ofstream(file(name, "go")).put('\n'); }

  std::string file(const std::string& name, const std::string& what) const {
    return scratch_.path() + "/" + name + "." + what;
  }
  // The program's exit status once it has ended.
  std::optional<std::string> status(const std::string& name, int timeout_ms) const {
    std::optional<std::string> text;
    wait_until([&] { return (text = read_text_file(file(name, "status"))) && !text->empty(); }, timeout_ms);
    return text;
  }

 private:
  ScratchDirectory scratch_{"drevakosh-tmux"};
  std::string socket_;
  pid_t server_pid_ = -1;
};

// The screen at one key wait, headless, with the keys as the program reads
// them, and the glyphs the capture tool writes for it.
struct Expected {
  console::Console console;
  std::vector<std::u32string> text;  // 25 rows of 80 glyphs
};

// Wait 0: the screen the program leaves at its end.
Expected expected_at(const std::string& keys, int wait) {
  Expected expected;
  headless::RunSettings settings;
  settings.keys.assign(keys.begin(), keys.end());
  settings.keep_wait = headless::every_wait;
  const headless::RunResult run = headless::run_headless(script::run, settings);
  if (wait == 0) {
    expected.console = run.end_screen;
  } else if (const console::Console* screen = run.at_wait(wait)) {
    expected.console = *screen;
  }
  std::vector<std::string> command = {kCaptureTool, "--keys", keys, "--format", "text", "-o", "-"};
  if (wait != 0) command.insert(command.end(), {"--wait", std::to_string(wait)});
  const CommandResult capture = run_command(command);
  std::istringstream lines(capture.out);
  for (std::string line; std::getline(lines, line);) {
    std::u32string glyphs;
    for (std::size_t i = 0; i < line.size();) glyphs += next_code_point(line, i);
    expected.text.push_back(glyphs);
  }
  return expected;
}

std::string describe_colour(const std::optional<Rgb>& colour) { return colour ? to_string(*colour) : "default"; }

// "U+2593".
std::string code_of(char32_t glyph) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(glyph));
  return text;
}

// The pane's cells against the screen: the glyphs of the capture tool in
// every cell that shows one (blanks elsewhere), each cell's background and
// each shown glyph's colour and blink from the palette, the area around the
// 80 x 25 screen blank in the border colour. A default background is the
// pane's (OSC 11). Of the cells capture-pane leaves out only the glyph (a
// blank) is checked. Once the program has ended (`ended`), the area around
// the screen is blank in the pane's own background instead.
::testing::AssertionResult pane_shows(const PaneState& pane, const Expected& expected, bool ended = false) {
  if (!pane.problem.empty()) return ::testing::AssertionFailure() << pane.problem;
  if (expected.text.size() != console::kRows) {
    return ::testing::AssertionFailure() << "the capture tool wrote " << expected.text.size() << " rows";
  }
  std::ostringstream differences;
  int count = 0;
  const auto differ = [&](int row, int column, const std::string& what) {
    if (++count <= 12) differences << "\n  row " << row << " column " << column << ": " << what;
  };
  const Rgb border = palette_rgb(expected.console.border_colour());
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const PaneCell& got = pane.at(row, column);
      const std::optional<Rgb> bg = got.bg ? got.bg : pane.background;
      const bool reported = column <= pane.reported[row - 1];
      if (row > console::kRows || column > console::kColumns) {
        if (!reported) continue;
        const std::optional<Rgb> want = ended ? std::nullopt : std::optional<Rgb>(border);
        if (got.glyph != U' ' || bg != want) {
          differ(row, column, "outside the screen, want a blank on " + describe_colour(want) + ", got background " +
                                  describe_colour(bg));
        }
        continue;
      }
      const console::Cell cell = expected.console.at(row, column);
      const int fg_code = console::foreground_of(cell.attribute), bg_code = console::background_of(cell.attribute);
      const bool shown = cell.glyph != 0 && cell.glyph != ' ' && cell.glyph != 255 && fg_code != bg_code;
      const char32_t want_glyph = shown ? expected.text[row - 1].at(column - 1) : U' ';
      if (got.glyph != want_glyph) {
        differ(row, column, "want glyph " + code_of(want_glyph) + ", got " + code_of(got.glyph));
      }
      if (!reported) continue;  // erased: a blank, in a colour only the client shows
      if (bg != palette_rgb(bg_code)) {
        differ(row, column, "want background " + to_string(palette_rgb(bg_code)) + ", got " + describe_colour(bg));
      }
      if (shown && got.fg != palette_rgb(fg_code)) {
        differ(row, column, "want colour " + to_string(palette_rgb(fg_code)) + ", got " + describe_colour(got.fg));
      }
      // At the end blinking text shows steady (--blink=self) or stays
      // with the terminal (--blink=terminal): its glyph is what counts.
      if (shown && !ended && got.blink != console::blinks(cell.attribute)) differ(row, column, "blink differs");
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " cells differ:" << differences.str();
}

// Waits until the pane's cells and the client's picture show the screen;
// the last differences otherwise.
::testing::AssertionResult comes_to_show(TmuxServer& tmux, const std::string& name, PtySession& client,
                                         const Expected& expected) {
  ::testing::AssertionResult cells = ::testing::AssertionFailure(), picture = ::testing::AssertionFailure();
  wait_until(
      [&] {
        client.pump(0);
        picture = screen_matches(client.screen(), expected.console);
        cells = pane_shows(tmux.capture(name), expected);
        return picture && cells;
      },
      kWaitMs);
  if (!cells) return ::testing::AssertionFailure() << "capture-pane: " << cells.message();
  if (!picture) return ::testing::AssertionFailure() << "client: " << picture.message();
  return ::testing::AssertionSuccess();
}

// Cells of two panes that differ, and the cursor.
::testing::AssertionResult same_pane(const PaneState& a, const PaneState& b) {
  std::ostringstream differences;
  int count = 0;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const PaneCell &x = a.at(row, column), &y = b.at(row, column);
      if (x == y) continue;
      if (++count <= 12) {
        differences << "\n  row " << row << " column " << column << ": " << code_of(x.glyph) << " "
                    << describe_colour(x.fg) << "/" << describe_colour(x.bg) << (x.blink ? " blink" : "")
                    << " against " << code_of(y.glyph) << " " << describe_colour(y.fg) << "/"
                    << describe_colour(y.bg) << (y.blink ? " blink" : "");
      }
    }
  }
  if (a.cursor != b.cursor) differences << "\n  cursor " << a.cursor.row << "," << a.cursor.column << " against "
                                        << b.cursor.row << "," << b.cursor.column;
  if (a.cursor_visible != b.cursor_visible) differences << "\n  cursor shown " << a.cursor_visible << " against "
                                                        << b.cursor_visible;
  if (a.background != b.background) differences << "\n  background " << describe_colour(a.background)
                                                 << " against " << describe_colour(b.background);
  if (differences.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " cells differ:" << differences.str();
}

// After the program's end: the pane's cells and the client's picture show
// the screen whole (blinking text shown), the area around it cleared to
// the pane's own background, the cursor shown at the program's cursor;
// then the shell's prompt, let go, shows there in the pane's own colours.
::testing::AssertionResult left_as_picture(TmuxServer& tmux, const std::string& name, PtySession& client,
                                           const Expected& expected) {
  std::ostringstream wrong;
  const PaneState pane = tmux.capture(name);
  if (const ::testing::AssertionResult cells = pane_shows(pane, expected, true); !cells) {
    wrong << "\n capture-pane: " << cells.message();
  }
  const console::Position cursor = expected.console.cursor();
  if (!pane.cursor_visible) wrong << "\n cursor hidden";
  if (pane.cursor != cursor) wrong << "\n cursor at " << pane.cursor.row << "," << pane.cursor.column;
  if (pane.background) wrong << "\n pane background left " << describe_colour(pane.background);
  ::testing::AssertionResult picture = ::testing::AssertionFailure();
  wait_until(
      [&] {
        client.pump(0);
        std::vector<ScreenDifference> differences = compare_with_console(
            client.screen(), expected.console, CompareOptions{.blink = false, .cursor = false, .border = false});
        for (int row = 1; row <= kRows; ++row) {
          for (int column = console::kColumns + 1; column <= kColumns; ++column) {
            if (client.screen().cell(row, column).bg_source != ColourSource::kDefault) {
              differences.push_back({row, column, "outside the screen not cleared"});
            }
          }
        }
        for (int row = console::kRows + 1; row <= kRows; ++row) {
          for (int column = 1; column <= console::kColumns; ++column) {
            if (client.screen().cell(row, column).bg_source != ColourSource::kDefault) {
              differences.push_back({row, column, "below the screen not cleared"});
            }
          }
        }
        picture = differences.empty() ? ::testing::AssertionSuccess()
                                      : ::testing::AssertionFailure() << describe(differences);
        return static_cast<bool>(picture);
      },
      2000);
  if (!picture) wrong << "\n client: " << picture.message();

  tmux.go(name);
  PaneState prompted;
  if (!wait_until([&] { return (prompted = tmux.capture(name)).at(cursor.row, cursor.column).glyph == U'P'; }, kWaitMs)) {
    wrong << "\n no prompt at " << cursor.row << "," << cursor.column;
  } else {
    for (int i = 0; i < static_cast<int>(kPrompt.size()); ++i) {
      const PaneCell& cell = prompted.at(cursor.row, cursor.column + i);
      if (cell.glyph != static_cast<char32_t>(kPrompt[static_cast<std::size_t>(i)]) || cell.fg || cell.bg || cell.blink) {
        wrong << "\n prompt at column " << cursor.column + i << ": " << code_of(cell.glyph) << " "
              << describe_colour(cell.fg) << "/" << describe_colour(cell.bg) << (cell.blink ? " blink" : "")
              << ", want it in the pane's own colours";
      }
    }
  }
  if (wrong.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong.str();
}

TEST(Tmux, PaneShowsTheCapturedScreensInThePalettesColours) {
  ASSERT_TRUE(std::filesystem::exists(kBuildDir + "/DREVAV4.DAT")) << "the example module is not built";
  TmuxServer tmux;
  ASSERT_TRUE(tmux.start("screens", "--blink=terminal"));
  const std::unique_ptr<PtySession> client = tmux.attach("screens");
  // Keys as tmux types them and as the program reads them (Caps Lock on).
  struct Step {
    const char* typed;
    const char* read;  // every key up to here
    const char* screen;
  };
  const Step steps[] = {
      {"", "", "title"},
      {" ", " ", "notice"},
      {" ", "  ", "menu"},
      {"t", "  T", "first colour page"},
      {"x", "  Tx", "second colour page"},
      {"q", "  TxQ", "menu again"},
  };
  int wait = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.screen);
    ++wait;
    if (*step.typed != '\0') {
      ASSERT_TRUE(tmux.keys("screens", step.typed));
    }
    const Expected expected = expected_at(step.read, wait);
    ASSERT_TRUE(comes_to_show(tmux, "screens", *client, expected));
    EXPECT_FALSE(tmux.capture("screens").cursor_visible);
  }

  // N: the hand-over to the example module, which writes its line under
  // the menu in the menu's colours and waits for a key.
  const Expected menu = expected_at("  TxQ", 6);
  ASSERT_TRUE(tmux.keys("screens", "n"));
  const std::string line = "GAME MODULE: 0 KEY(S) HANDED OVER";
  ASSERT_TRUE(client->wait_for_text(line, kWaitMs)) << client->screen().row_text(15);
  const PaneState module = tmux.capture("screens");
  for (int column = 1; column <= static_cast<int>(line.size()); ++column) {
    SCOPED_TRACE("module line, column " + std::to_string(column));
    EXPECT_EQ(module.at(15, column).glyph, static_cast<char32_t>(line[column - 1]));
    if (line[column - 1] != ' ') {
      EXPECT_EQ(module.at(15, column).fg, palette_rgb(15));
      EXPECT_EQ(client->screen().cell(15, column).fg, palette_rgb(15));
    }
    EXPECT_EQ(client->screen().cell(15, column).bg, palette_rgb(1));
  }
  // Above it the menu stays, and the border.
  for (int row = 1; row <= 14; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell cell = menu.console.at(row, column);
      const bool shown = cell.glyph != ' ' && console::foreground_of(cell.attribute) != console::background_of(cell.attribute);
      if (shown) {
        EXPECT_EQ(module.at(row, column).glyph, menu.text[row - 1][column - 1]) << row << "," << column;
      }
    }
  }
  EXPECT_EQ(client->screen().cell(30, 100).bg, palette_rgb(1));

  // A key ends the module and the session: exit status 0, the menu and
  // the module's line stay whole, the cursor shown after the line.
  ASSERT_TRUE(tmux.keys("screens", "x"));
  const std::optional<std::string> status = tmux.status("screens", kWaitMs);
  ASSERT_TRUE(status.has_value()) << "the module did not end";
  EXPECT_EQ(*status, "0\n");
  Expected left = menu;
  console::new_line(left.console);
  console::print_text(left.console, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
  for (std::size_t i = 0; i < line.size(); ++i) left.text[14][i] = static_cast<char32_t>(line[i]);
  ASSERT_EQ(left.console.cursor(), (console::Position{15, static_cast<int>(line.size()) + 1}));
  EXPECT_TRUE(left_as_picture(tmux, "screens", *client, left));
}

TEST(Tmux, Error53LeavesTheMenuAndTheReportWhole) {
  TmuxServer tmux;
  const ScratchDirectory empty("drevakosh-tmux-no-module");  // no DREVAV4.DAT there
  ASSERT_TRUE(tmux.start("error", "", empty.path()));
  const std::unique_ptr<PtySession> client = tmux.attach("error");
  ASSERT_TRUE(client->wait_for_text("DREVA KOSH", kWaitMs));
  ASSERT_TRUE(tmux.keys("error", " "));
  ASSERT_TRUE(client->wait_for_text("IS REGARDED AS SHAREWARE", kWaitMs));
  ASSERT_TRUE(tmux.keys("error", " "));
  ASSERT_TRUE(client->wait_for_text("(Y/N)", kWaitMs));
  ASSERT_TRUE(tmux.keys("error", "n"));
  const std::optional<std::string> status = tmux.status("error", kWaitMs);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, "0\n");
  const Expected left = expected_at("  N", 0);
  ASSERT_EQ(left.console.cursor(), (console::Position{15, 27}));
  EXPECT_TRUE(left_as_picture(tmux, "error", *client, left));
}

TEST(Tmux, SigtermLeavesThePaneAsQDoes) {
  TmuxServer tmux;
  const Expected notice = expected_at(" ", 2);
  // Where "PLEASE READ" stands: its P is hidden in the off phase.
  console::Position please{0, 0};
  for (int row = 1; row <= console::kRows && please.row == 0; ++row) {
    const std::size_t at = notice.text[row - 1].find(U"PLEASE READ");
    if (at != std::u32string::npos) please = console::Position{row, static_cast<int>(at) + 1};
  }
  ASSERT_NE(please.row, 0) << "no PLEASE READ on the notice screen";

  // With the program's own blinking (the default): on the notice screen
  // "* * PLEASE READ * *" blinks.
  ASSERT_TRUE(tmux.start("by-q", ""));
  ASSERT_TRUE(tmux.start("by-sigterm", ""));
  const std::unique_ptr<PtySession> client_q = tmux.attach("by-q");
  const std::unique_ptr<PtySession> client_term = tmux.attach("by-sigterm");
  for (PtySession* client : {client_q.get(), client_term.get()}) {
    ASSERT_TRUE(client->wait_for_text("DREVA KOSH", kWaitMs));
  }
  for (const char* name : {"by-q", "by-sigterm"}) {
    ASSERT_TRUE(tmux.keys(name, " "));
  }
  for (PtySession* client : {client_q.get(), client_term.get()}) {
    ASSERT_TRUE(client->wait_for_text("IS REGARDED AS SHAREWARE", kWaitMs));
  }

  ASSERT_TRUE(tmux.keys("by-q", "q"));
  ASSERT_TRUE(tmux.status("by-q", kWaitMs).has_value()) << "Q did not end the program";
  const PaneState by_q = tmux.capture("by-q");

  // SIGTERM while the blinking text is hidden, where that can be caught.
  const std::optional<std::string> pid_text = read_text_file(tmux.file("by-sigterm", "pid"));
  ASSERT_TRUE(pid_text.has_value());
  const pid_t pid = std::stoi(*pid_text);
  bool hidden = false;
  for (int look = 0; look < 50 && !hidden; ++look) {
    hidden = tmux.capture("by-sigterm").at(please.row, please.column).glyph != U'P';
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  const std::optional<std::string> status = tmux.status("by-sigterm", kWaitMs);
  ASSERT_TRUE(status.has_value()) << "SIGTERM did not end the program";
  EXPECT_EQ(*status, std::to_string(128 + SIGTERM) + "\n");
  const PaneState by_sigterm = tmux.capture("by-sigterm");
  if (!hidden) std::cout << "[ note     ] SIGTERM came in the shown phase of the blinking text\n";

  // Q's end: the notice whole with its blinking text shown, the cursor at
  // row 22.
  EXPECT_EQ(by_q.at(please.row, please.column).glyph, U'P');
  EXPECT_TRUE(same_pane(by_sigterm, by_q));
  // The clients' pictures, with every cell and the border.
  ASSERT_TRUE(wait_until(
      [&] {
        client_q->pump(0);
        client_term->pump(0);
        return static_cast<bool>(same_picture(client_term->screen(), client_q->screen()));
      },
      2000))
      << same_picture(client_term->screen(), client_q->screen()).message();
  const Expected left = expected_at(" Q", 0);
  ASSERT_EQ(left.console.cursor(), (console::Position{22, 1}));
  EXPECT_TRUE(left_as_picture(tmux, "by-q", *client_q, left));
  EXPECT_TRUE(left_as_picture(tmux, "by-sigterm", *client_term, left));
}

}  // namespace
}  // namespace e2e
