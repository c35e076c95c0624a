// The built program in a real xterm on an X server without a screen
// (Xvfb, a display number of its own): xterm with a known bitmap-exact font
// (DejaVu Sans Mono without anti-aliasing) and a size of 100 x 30, keys
// typed through the X server (xdotool), and the window's pixels read back
// (xwd). While the program runs, every cell holds only the palette's colours
// of its character and background (24-bit colour, exact), and the area
// around the 80 x 25 screen the border colour. After each way out (Q, the
// hand-over, error 53, SIGTERM) the picture inside 80 x 25 stays whole,
// everything around it is xterm's own background again, xterm's cursor
// shows at the program's cursor (drawn in a colour of its own, so that it
// shows on any cell), and the shell's prompt written then is in xterm's own
// colours.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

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
constexpr Rgb kXtermBackground{0xFF, 0xFF, 0xFF};  // -bg white
constexpr Rgb kXtermForeground{0x00, 0x00, 0x00};  // -fg black
// -cr: a colour of no cell of the program or of xterm's own, so that the
// cursor shows on whatever cell it stands.
constexpr Rgb kCursorColour{0xFF, 0x80, 0x00};
const std::string kBuildDir = DREVAKOSH_BUILD_DIR;
const std::string kPrompt = "PROMPT$ ";
// The window title the shell sets after its prompt: once the window has it,
// the prompt before it is drawn (xterm sends both to the X server in order).
const std::string kPromptTitle = "prompt shown";

// A picture of a window, from xwd's file format.
struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

int shift_of(std::uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Reads a 24- or 32-bit TrueColor xwd dump (the header's fields are
// big-endian CARD32s; the pixels in the byte order the header gives).
std::optional<Picture> read_xwd(const std::string& bytes) {
  if (bytes.size() < 100) return std::nullopt;
  const auto field = [&](int index) { return big_endian(bytes, static_cast<std::size_t>(index) * 4); };
  const std::uint32_t header_size = field(0), width = field(4), height = field(5), byte_order = field(7),
                      bits_per_pixel = field(11), bytes_per_line = field(12), red_mask = field(14),
                      green_mask = field(15), blue_mask = field(16), colours = field(19);
  if (field(1) != 7 || field(2) != 2 || (bits_per_pixel != 32 && bits_per_pixel != 24)) return std::nullopt;
  const std::size_t data = header_size + colours * 12;
  if (bytes.size() < data + static_cast<std::size_t>(bytes_per_line) * height) return std::nullopt;
  Picture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.pixels.reserve(static_cast<std::size_t>(width) * height);
  const std::size_t step = bits_per_pixel / 8;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = data + static_cast<std::size_t>(y) * bytes_per_line + x * step;
      std::uint32_t value = 0;
      for (std::size_t i = 0; i < step; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + i]);
        value |= byte_order == 0 ? static_cast<std::uint32_t>(byte) << (8 * i) : 0;
        if (byte_order != 0) value = value << 8 | byte;
      }
      const auto channel = [&](std::uint32_t mask) {
        return static_cast<std::uint8_t>((value & mask) >> shift_of(mask));
      };
      picture.pixels.push_back(Rgb{channel(red_mask), channel(green_mask), channel(blue_mask)});
    }
  }
  return picture;
}

// An X server of its own (Xvfb, the first free display number, no TCP).
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    server_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
        Environment{}, pipe_fds[1], 3);
    close(pipe_fds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    pollfd ready{pipe_fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           poll(&ready, 1, 100) >= 0) {
      char buffer[16];
      if ((ready.revents & POLLIN) == 0) continue;
      const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    if (number.find('\n') != std::string::npos) name_ = ":" + number.substr(0, number.find('\n'));
  }
  // Empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<BackgroundProcess> server_;
  std::string name_;
};

// An xterm of 100 x 30 cells at the top left of the display, black on
// white, with a known font, the cursor in kCursorColour drawn as when it
// has the focus and not blinking, and no user settings. Its shell runs the
// program in the folder given, then writes its exit status and, once the
// test lets it (go()), a prompt (and a window title that says so) and waits.
class Xterm {
 public:
  // geometry: xterm's -geometry; resources: more -xrm settings; locale:
  // LANG and LC_ALL of xterm and the program (xterm in UTF-8 for a UTF-8
  // one). The terminal's size as the program starts is kept (size_before:
  // "ROWS COLUMNS").
  Xterm(const VirtualDisplay& display, const std::string& options, const std::string& directory,
        const std::string& geometry = "100x30+0+0", const std::vector<std::string>& resources = {},
        const std::string& locale = "C.UTF-8")
      : display_(display.name()), locale_(locale) {
    // The shell's own messages (such as "Terminated") go nowhere; the
    // program gets the terminal as its standard error back.
    const std::string script = "exec 3>&2 2>/dev/null; echo $WINDOWID >" + file("window") + "; cd " + directory +
                               "; sh -c 'exec 2>&3 3>&-; stty size >" + file("size-before") + "; echo $$ >" + file("pid") +
                               "; exec env TERM=xterm-256color COLORTERM=truecolor " +
                               std::string(DREVAKOSH_BINARY) + " " + options + "'; echo $? >" + file("status") +
                               "; while [ ! -e " + file("go") + " ]; do sleep 0.02; done; printf '" + kPrompt +
                               "\\033]2;" + kPromptTitle + "\\007'; exec sleep 300";
    std::vector<std::string> command{"xterm", "-geometry", geometry, "-fa", "DejaVu Sans Mono:antialias=false",
                                     "-fs", "10", locale.ends_with("UTF-8") ? "-u8" : "+u8", "+sb", "-b", "0", "-bw", "0",
                                     "-fg", "black", "-bg", "white",
                                     "-cr", "#FF8000",
                                     "-xrm", "*VT100.alwaysHighlight: true", "-xrm", "*VT100.cursorBlink: false"};
    for (const std::string& resource : resources) {
      command.push_back("-xrm");
      command.push_back(resource);
    }
    for (const std::string& part : {std::string("-e"), std::string("/bin/sh"), std::string("-c"), script}) command.push_back(part);
    process_ = std::make_unique<BackgroundProcess>(command, environment());
  }

  Environment environment() const {
    return {{"DISPLAY", display_}, {"HOME", scratch_.path()}, {"XENVIRONMENT", scratch_.path() + "/none"},
            {"XAPPLRESDIR", scratch_.path()}, {"LANG", locale_}, {"LC_ALL", locale_}};
  }
  std::string file(const std::string& what) const { return scratch_.path() + "/" + what; }

  // The window's id, once xterm has started its shell.
  ::testing::AssertionResult started() {
    std::optional<std::string> id;
    if (!wait_until([&] { return (id = read_text_file(file("window"))) && id->find('\n') != std::string::npos; },
                    kWaitMs)) {
      return ::testing::AssertionFailure() << "xterm did not start its shell";
    }
    window_ = id->substr(0, id->find('\n'));
    // Keys go to the window under the pointer (no window manager).
    if (!run_command({"xdotool", "mousemove", "400", "250"}, environment()).ok()) {
      return ::testing::AssertionFailure() << "xdotool mousemove failed";
    }
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult type(const std::string& key) {
    const CommandResult typed = run_command({"xdotool", "key", key}, environment());
    if (!typed.ok()) return ::testing::AssertionFailure() << "xdotool key " << key << ": " << typed.err;
    return ::testing::AssertionSuccess();
  }

  std::optional<Picture> picture() {
    const CommandResult dump = run_command({"xwd", "-silent", "-id", window_}, environment());
    if (!dump.ok()) return std::nullopt;
    return read_xwd(dump.out);
  }

  bool titled(const std::string& title) {
    const CommandResult name = run_command({"xdotool", "getwindowname", window_}, environment());
    return name.ok() && name.out == title + "\n";
  }

  std::optional<pid_t> program_pid() const {
    const std::optional<std::string> text = read_text_file(file("pid"));
    if (!text || text->empty()) return std::nullopt;
    return static_cast<pid_t>(std::stoi(*text));
  }
  std::optional<std::string> size_before() const { return read_text_file(file("size-before")); }
  // Lets the shell write its prompt.
  void go() const { std::ofstream(file("go")).put('\n'); }
  bool program_ended() const {
    const std::optional<std::string> status = read_text_file(file("status"));
    return status && !status->empty();
  }
  // The program's exit status, once it has ended ("1\n").
  std::optional<std::string> status() const { return read_text_file(file("status")); }

 private:
  std::string display_;
  std::string locale_;
  ScratchDirectory scratch_{"drevakosh-xterm"};
  std::string window_;
  std::unique_ptr<BackgroundProcess> process_;
};

// The cells of a window of 100 x 30 cells without a border.
class Cells {
 public:
  explicit Cells(const Picture& picture)
      : picture_(&picture), width_(picture.width / kColumns), height_(picture.height / kRows) {}
  bool fits() const { return width_ * kColumns == picture_->width && height_ * kRows == picture_->height; }

  // How many pixels of the cell (1-based) have each colour, leaving out
  // its first and last pixel column, which some glyphs of the neighbours
  // reach into.
  std::map<std::uint32_t, int> colours(int row, int column) const {
    std::map<std::uint32_t, int> counts;
    for (int y = 0; y < height_; ++y) {
      for (int x = 1; x + 1 < width_; ++x) ++counts[key(pixel(row, column, x, y))];
    }
    return counts;
  }
  Rgb centre(int row, int column) const { return pixel(row, column, width_ / 2, height_ / 2); }
  int pixels() const { return (width_ - 2) * height_; }

  static std::uint32_t key(Rgb c) { return static_cast<std::uint32_t>(c.red) << 16 | c.green << 8 | c.blue; }

 private:
  Rgb pixel(int row, int column, int x, int y) const {
    return picture_->at((column - 1) * width_ + x, (row - 1) * height_ + y);
  }
  const Picture* picture_;
  int width_, height_;
};

std::string hex(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", colour);
  return text;
}

// The window against the screen: a cell that shows a glyph holds its
// colour and, unless the glyph fills it, its background, and nothing else;
// any other cell only its background; around the 80 x 25 screen the
// border colour, or once the program has ended (`ended`) xterm's own
// background, and the cell at the screen's cursor left to the cursor.
::testing::AssertionResult window_shows(const std::optional<Picture>& picture, const console::Console& expected,
                                        bool ended = false) {
  if (!picture) return ::testing::AssertionFailure() << "no picture of the window";
  const Cells cells(*picture);
  if (!cells.fits()) {
    return ::testing::AssertionFailure() << "a window of " << picture->width << " x " << picture->height
                                         << " pixels is not 100 x 30 whole cells";
  }
  std::ostringstream differences;
  int count = 0;
  const std::uint32_t border = Cells::key(ended ? kXtermBackground : palette_rgb(expected.border_colour()));
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (ended && console::Position{row, column} == expected.cursor()) continue;
      std::uint32_t fg = border, bg = border;
      bool shown = false;
      if (row <= console::kRows && column <= console::kColumns) {
        const console::Cell cell = expected.at(row, column);
        fg = Cells::key(palette_rgb(console::foreground_of(cell.attribute)));
        bg = Cells::key(palette_rgb(console::background_of(cell.attribute)));
        shown = cell.glyph != 0 && cell.glyph != ' ' && cell.glyph != 255 && fg != bg;
      }
      const std::map<std::uint32_t, int> colours = cells.colours(row, column);
      std::string wrong;
      for (const auto& [colour, pixels] : colours) {
        if (colour != bg && !(shown && colour == fg)) wrong += " " + hex(colour) + " x" + std::to_string(pixels);
      }
      if (shown && colours.count(fg) == 0) wrong += " no pixel in " + hex(fg);
      if (wrong.empty()) continue;
      if (++count <= 12) {
        differences << "\n  row " << row << " column " << column << " (want " << hex(fg) << " on " << hex(bg)
                    << "):" << wrong;
      }
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " cells differ:" << differences.str();
}

// Waits until the window shows the screen.
::testing::AssertionResult comes_to_show(Xterm& xterm, const console::Console& expected) {
  ::testing::AssertionResult last = ::testing::AssertionFailure();
  wait_until([&] { return static_cast<bool>(last = window_shows(xterm.picture(), expected)); }, kWaitMs);
  return last;
}

// Whether most of the cell's pixels are in the colour.
bool mostly(const Cells& cells, int row, int column, Rgb colour) {
  const std::map<std::uint32_t, int> colours = cells.colours(row, column);
  const auto found = colours.find(Cells::key(colour));
  return found != colours.end() && found->second * 2 > cells.pixels();
}

// Whether the cursor stands on the cell: its colour, which no cell of the
// picture has, shows there (around the glyph, which keeps its own colour).
bool cursor_on(const Cells& cells, int row, int column) {
  return cells.colours(row, column).count(Cells::key(kCursorColour)) != 0;
}

// After the program: the window shows the picture it left, whole, with
// xterm's own background around it and xterm's cursor at the program's
// cursor; then the shell's prompt, let go, comes there in xterm's own
// colours (black glyphs on white), with the cursor after it.
::testing::AssertionResult left_as_picture(Xterm& xterm, const console::Console& left) {
  std::ostringstream wrong;
  ::testing::AssertionResult picture = ::testing::AssertionFailure();
  const console::Position at = left.cursor();
  bool cursor_shown = false;
  wait_until(
      [&] {
        const std::optional<Picture> shot = xterm.picture();
        picture = window_shows(shot, left, true);
        cursor_shown = shot && Cells(*shot).fits() && cursor_on(Cells(*shot), at.row, at.column);
        return picture && cursor_shown;
      },
      kWaitMs);
  if (!picture) wrong << "\n the picture left: " << picture.message();
  if (!cursor_shown) {
    wrong << "\n no cursor at row " << at.row << ", column " << at.column << ":";
    if (const std::optional<Picture> shot = xterm.picture(); shot && Cells(*shot).fits()) {
      for (const auto& [colour, pixels] : Cells(*shot).colours(at.row, at.column)) wrong << " " << hex(colour) << " x" << pixels;
    }
  }

  xterm.go();
  if (!wait_until([&] { return xterm.titled(kPromptTitle); }, kWaitMs)) {
    return ::testing::AssertionFailure() << wrong.str() << "\n the shell wrote no prompt";
  }
  const std::optional<Picture> shot = xterm.picture();
  if (!shot) return ::testing::AssertionFailure() << wrong.str() << "\n no picture of the window";
  const Cells cells(*shot);
  const int end = at.column + static_cast<int>(kPrompt.size());
  for (int column = at.column; column < end; ++column) {
    const std::map<std::uint32_t, int> colours = cells.colours(at.row, column);
    std::string others;
    for (const auto& [colour, pixels] : colours) {
      if (colour != Cells::key(kXtermBackground) && colour != Cells::key(kXtermForeground)) {
        others += " " + hex(colour) + " x" + std::to_string(pixels);
      }
    }
    if (!others.empty() || !mostly(cells, at.row, column, kXtermBackground)) {
      wrong << "\n the prompt at column " << column << " is not black on white:" << others;
    }
  }
  if (!cursor_on(cells, at.row, end)) wrong << "\n no cursor after the prompt, at column " << end;
  if (wrong.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong.str();
}

// The screen at one key wait, with the keys as the program reads them.
console::Console headless_screen(const std::string& keys, int wait) {
  headless::RunSettings settings;
  settings.keys.assign(keys.begin(), keys.end());
  settings.keep_wait = headless::every_wait;
  const headless::RunResult run = headless::run_headless(script::run, settings);
  const console::Console* screen = run.at_wait(wait);
  if (screen == nullptr) ADD_FAILURE() << "wait " << wait << " not reached";
  return screen != nullptr ? *screen : console::Console{};
}

// How the program is left.
enum class Way { kQ, kHandOver, kError53, kSigterm };

class XtermTest : public ::testing::TestWithParam<Way> {};

TEST_P(XtermTest, ShowsThePaletteAndLeavesThePictureWhole) {
  ASSERT_TRUE(std::filesystem::exists(kBuildDir + "/DREVAV4.DAT")) << "the example module is not built";
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  // Error 53 where there is no module file; the others in the build folder,
  // where there is.
  const ScratchDirectory empty("drevakosh-xterm-no-module");
  Xterm xterm(display, "--blink=off", GetParam() == Way::kError53 ? empty.path() : kBuildDir);
  ASSERT_TRUE(xterm.started());

  const console::Console title = headless_screen("", 1);
  ASSERT_TRUE(comes_to_show(xterm, title)) << "title screen";
  ASSERT_TRUE(xterm.type("space"));
  const console::Console notice = headless_screen(" ", 2);
  ASSERT_TRUE(comes_to_show(xterm, notice)) << "notice screen";

  console::Console left;  // the picture the program leaves
  switch (GetParam()) {
    case Way::kQ:
      ASSERT_TRUE(xterm.type("q"));
      left = notice;
      break;
    case Way::kHandOver: {
      ASSERT_TRUE(xterm.type("space"));
      left = headless_screen("  ", 3);
      ASSERT_TRUE(comes_to_show(xterm, left)) << "menu";
      ASSERT_TRUE(xterm.type("n"));
      // The module writes its line under the menu and waits for a key.
      const std::string line = "GAME MODULE: 0 KEY(S) HANDED OVER";
      console::new_line(left);
      console::print_text(left, std::span(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
      ASSERT_TRUE(comes_to_show(xterm, left)) << "the module's line";
      ASSERT_TRUE(xterm.type("x"));
      break;
    }
    case Way::kError53: {
      ASSERT_TRUE(xterm.type("space"));
      ASSERT_TRUE(comes_to_show(xterm, headless_screen("  ", 3))) << "menu";
      ASSERT_TRUE(xterm.type("n"));
      headless::RunSettings settings;
      settings.keys = {' ', ' ', 'N'};
      left = headless::run_headless(script::run, settings).end_screen;
      break;
    }
    case Way::kSigterm: {
      ASSERT_TRUE(xterm.type("space"));
      left = headless_screen("  ", 3);
      ASSERT_TRUE(comes_to_show(xterm, left)) << "menu";
      const std::optional<pid_t> pid = xterm.program_pid();
      ASSERT_TRUE(pid.has_value());
      ASSERT_EQ(kill(*pid, SIGTERM), 0);
      break;
    }
  }
  ASSERT_TRUE(wait_until([&] { return xterm.program_ended(); }, kWaitMs)) << "the program did not end";
  EXPECT_TRUE(left_as_picture(xterm, left));
}

// An xterm of 80 x 24 that allows window operations grows to 80 x 25 when
// the program asks, shows the picture (not the too-small message), and
// gets its old size back when the program ends.
TEST(XtermWindowOps, An80By24WindowGrowsForThePictureAndShrinksBackAtTheEnd) {
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  const ScratchDirectory empty("drevakosh-xterm-small");
  Xterm xterm(display, "--blink=off", empty.path(), "80x24+0+0", {"*VT100.allowWindowOps: true"});
  ASSERT_TRUE(xterm.started());
  std::optional<std::string> before;
  ASSERT_TRUE(wait_until([&] { return (before = xterm.size_before()) && before->find('\n') != std::string::npos; }, kWaitMs));
  EXPECT_EQ(*before, "24 80\n");

  // While it runs the window is 25 rows high: a picture's height, once it
  // stays, against the height after the end (24 rows; no border, no
  // scroll bar, so the height is rows x the cell's height).
  std::optional<Picture> running;
  ASSERT_TRUE(wait_until([&] {
    const std::optional<Picture> now = xterm.picture();
    const bool steady = now && running && now->height == running->height;
    running = now;
    return steady && !xterm.program_ended();
  }, kWaitMs));
  ASSERT_TRUE(xterm.type("space"));
  ASSERT_TRUE(xterm.type("q"));
  ASSERT_TRUE(wait_until([&] { return xterm.program_ended(); }, kWaitMs)) << "the program did not end";
  std::optional<Picture> ended;
  // The old size asked back last: xterm takes it a moment later.
  ASSERT_TRUE(wait_until([&] { return (ended = xterm.picture()) && ended->height != running->height; }, kWaitMs))
      << "the window kept its height " << running->height;
  EXPECT_EQ(running->height * 24, ended->height * 25) << running->height << " while running, " << ended->height << " after";
  EXPECT_EQ(running->width, ended->width);
}

// In xterm with the C locale the program refuses in one line and ends with
// status 1 before it touches the terminal: the window shows that line in
// xterm's own black on white (and its cursor's colour) and no colour of the
// picture.
TEST(XtermLocale, ACLocaleIsRefusedInOneLineAndTheTerminalLeftAlone) {
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  const ScratchDirectory empty("drevakosh-xterm-c-locale");
  Xterm xterm(display, "", empty.path(), "100x30+0+0", {}, "C");
  ASSERT_TRUE(xterm.started());
  ASSERT_TRUE(wait_until([&] { return xterm.program_ended(); }, kWaitMs)) << "the program did not end";
  EXPECT_EQ(xterm.status(), "1\n");
  const std::optional<Picture> shown = xterm.picture();
  ASSERT_TRUE(shown.has_value());
  long black = 0, other = 0;
  for (int y = 0; y < shown->height; ++y) {
    for (int x = 0; x < shown->width; ++x) {
      const Rgb pixel = shown->at(x, y);
      if (pixel == Rgb{0, 0, 0}) {
        ++black;
      } else if (!(pixel == Rgb{255, 255, 255}) && !(pixel == Rgb{0xFF, 0x80, 0x00})) {
        ++other;
      }
    }
  }
  EXPECT_GT(black, 0) << "no line shown";
  EXPECT_EQ(other, 0) << "colours other than xterm's black and white";
}

INSTANTIATE_TEST_SUITE_P(Xterm, XtermTest, ::testing::Values(Way::kQ, Way::kHandOver, Way::kError53, Way::kSigterm),
                         [](const ::testing::TestParamInfo<Way>& way) {
                           switch (way.param) {
                             case Way::kQ:
                               return std::string("LeftWithQ");
                             case Way::kHandOver:
                               return std::string("LeftByTheHandOver");
                             case Way::kError53:
                               return std::string("EndedByError53");
                             case Way::kSigterm:
                               return std::string("EndedBySigterm");
                           }
                           return std::string("unknown");
                         });

}  // namespace
}  // namespace e2e
