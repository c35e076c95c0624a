// The capture tool's animated GIF, read back with giflib: frame by frame it
// must show the same pixels as the tool's PNG of each key wait, in the blink
// phase of that moment, for as long as the run takes.
#include <gif_lib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raster/palette.h"
#include "raster/raster.h"
#include "script/script.h"
#include "terminal/terminal.h"
#include "tools/capture_main.h"
#include "tools/recording.h"
#include "tests/tools/decoded_png.h"
#include "tests/tools/tool_run.h"

namespace tools {
namespace {

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // palette indices, row by row
  int delay = 0;                     // hundredths of a second
  int disposal = 0;
  bool local_palette = false;
};

struct GifMovie {
  int width = 0, height = 0;
  std::vector<raster::Rgb> palette;
  std::vector<GifFrame> frames;
};

GifMovie decode_gif(const std::filesystem::path& path) {
  GifMovie movie;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    ADD_FAILURE() << "cannot open " << path << ": " << GifErrorString(error);
    return movie;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "not a whole GIF: " << GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return movie;
  }
  movie.width = gif->SWidth;
  movie.height = gif->SHeight;
  if (gif->SColorMap != nullptr) {
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
      const GifColorType& c = gif->SColorMap->Colors[i];
      movie.palette.push_back({c.Red, c.Green, c.Blue});
    }
  }
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GifFrame frame;
    frame.left = image.ImageDesc.Left;
    frame.top = image.ImageDesc.Top;
    frame.width = image.ImageDesc.Width;
    frame.height = image.ImageDesc.Height;
    frame.local_palette = image.ImageDesc.ColorMap != nullptr;
    frame.pixels.assign(image.RasterBits, image.RasterBits + frame.width * frame.height);
    GraphicsControlBlock control{};
    if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
      frame.delay = control.DelayTime;
      frame.disposal = control.DisposalMode;
    }
    movie.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  return movie;
}

// The picture a player shows: palette indices over the whole screen.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}
  std::uint8_t& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]; }
  void draw(const GifFrame& f) {
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < f.width; ++x) at(f.left + x, f.top + y) = f.pixels[static_cast<std::size_t>(y * f.width + x)];
    }
  }
  // Whether a row (or column) of the frame's rectangle holds a pixel the
  // frame changes.
  bool changes_row(const GifFrame& f, int y) {
    for (int x = 0; x < f.width; ++x) {
      if (at(f.left + x, f.top + y) != f.pixels[static_cast<std::size_t>(y * f.width + x)]) return true;
    }
    return false;
  }
  bool changes_column(const GifFrame& f, int x) {
    for (int y = 0; y < f.height; ++y) {
      if (at(f.left + x, f.top + y) != f.pixels[static_cast<std::size_t>(y * f.width + x)]) return true;
    }
    return false;
  }

 private:
  int width_;
  std::vector<std::uint8_t> pixels_;
};

TEST(GifRecording, EachWaitShowsTheCapturedPictureForThePause) {
  // Title, notice (blinking), menu (blinking), four colour test pages, and
  // the menu again after Q: seven keys, so the run stops at the eighth wait.
  const std::string keys = "<enter><enter>TTTTQ";
  constexpr int kScreens = 8;
  constexpr int kPauseCs = 30;
  const auto dir = scratch("gif_waits");
  ASSERT_EQ(run_tool({"--keys", keys, "--pause", "0.3", "-o", (dir / "run.gif").string()}).status, 0);
  ASSERT_EQ(run_tool({"--keys", keys, "--wait", "all", "-o", (dir / "visible").string()}).status, 0);
  ASSERT_EQ(run_tool({"--keys", keys, "--wait", "all", "--blink-phase", "hidden", "-o", (dir / "hidden").string()}).status, 0);

  const GifMovie movie = decode_gif(dir / "run.gif");
  ASSERT_EQ(movie.width, raster::kImageWidth);
  ASSERT_EQ(movie.height, raster::kImageHeight);
  EXPECT_EQ(movie.palette, std::vector<raster::Rgb>(raster::kPalette.begin(), raster::kPalette.end()));
  ASSERT_FALSE(movie.frames.empty());

  int total = 0;
  for (const GifFrame& f : movie.frames) {
    EXPECT_FALSE(f.local_palette);
    EXPECT_EQ(f.disposal, DISPOSE_DO_NOT);
    EXPECT_GT(f.delay, 0);
    total += f.delay;
  }
  EXPECT_EQ(total, kScreens * kPauseCs);

  // Play the frames; at the start of each wait's pause the canvas must be
  // that wait's PNG in the phase of that moment. Every frame after the
  // first covers just the rectangle that changed.
  Canvas canvas(movie.width, movie.height);
  std::vector<int> starts;
  for (int i = 0, at = 0; i < static_cast<int>(movie.frames.size()); at += movie.frames[static_cast<std::size_t>(i)].delay, ++i) {
    starts.push_back(at);
  }
  std::size_t next_frame = 0;
  int hidden_waits_that_differ = 0;
  int small_frames = 0;
  for (int wait = 1; wait <= kScreens; ++wait) {
    const int at = (wait - 1) * kPauseCs;
    while (next_frame < movie.frames.size() && starts[next_frame] <= at) {
      const GifFrame& f = movie.frames[next_frame];
      if (next_frame > 0) {
        EXPECT_TRUE(canvas.changes_row(f, 0) && canvas.changes_row(f, f.height - 1) && canvas.changes_column(f, 0) &&
                    canvas.changes_column(f, f.width - 1))
            << "frame " << next_frame << " is not the rectangle of its changes";
        if (f.width * f.height < movie.width * movie.height) ++small_frames;
      }
      canvas.draw(f);
      ++next_frame;
    }
    const bool hidden = console::blink_phase_at(std::chrono::milliseconds(at * 10)) == console::BlinkPhase::kHidden;
    char name[32];
    std::snprintf(name, sizeof name, "wait-%03d.png", wait);
    const DecodedPng want = decode_png(read_file(dir / (hidden ? "hidden" : "visible") / name));
    ASSERT_EQ(want.width, movie.width);
    if (hidden && want.rgb != decode_png(read_file(dir / "visible" / name)).rgb) ++hidden_waits_that_differ;
    int differing = 0;
    std::string first;
    for (int y = 0; y < movie.height; ++y) {
      for (int x = 0; x < movie.width; ++x) {
        if (!(movie.palette[canvas.at(x, y)] == want.at(x, y))) {
          if (differing++ == 0) first = "first at " + std::to_string(x) + "," + std::to_string(y);
        }
      }
    }
    EXPECT_EQ(differing, 0) << "wait " << wait << " (" << (hidden ? "hidden" : "visible") << " phase at " << at
                            << " cs): " << differing << " pixels differ, " << first;
  }
  // The run holds waits seen in the hidden phase with blinking text on them,
  // and blink frames that change only part of the picture.
  EXPECT_GE(hidden_waits_that_differ, 1);
  EXPECT_GE(small_frames, 1);
}

TEST(GifRecording, TheReadmesGifIsWhatTheToolMakesNow) {
  // As `make screenshots` makes it.
  const auto out = scratch("readme_gif") / "opening.gif";
  ASSERT_EQ(run_tool({"--keys", "<enter><enter>TTTTTQ", "--pause", "1.5", "-o", out.string()}).status, 0);
  const std::string made = read_file(out);
  EXPECT_TRUE(made == read_file(std::filesystem::path(DREVAKOSH_SOURCE_DIR) / "docs/screenshots/opening.gif"))
      << "docs/screenshots/opening.gif is out of date: run make screenshots";
  const GifMovie movie = decode_gif(out);
  int total = 0;
  for (const GifFrame& f : movie.frames) total += f.delay;
  EXPECT_EQ(total, 9 * 150);  // title, notice, menu, five colour codes, the menu again
}

// The text of a cast's events, in order, with their times: each line after
// the header is [seconds, "o", "text"] with the text as json_string
// escapes it.
struct CastEvent {
  double at;
  std::string text;
};

std::vector<CastEvent> cast_events(const std::string& cast) {
  std::vector<CastEvent> events;
  std::istringstream in(cast);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    CastEvent event{std::stod(line.substr(1)), {}};
    const std::size_t open = line.find(", \"o\", \"");
    EXPECT_NE(open, std::string::npos) << line;
    if (open == std::string::npos) continue;
    for (std::size_t i = open + 7; i + 2 < line.size(); ++i) {
      if (line[i] != '\\') {
        event.text += line[i];
      } else if (line[i + 1] == 'u') {
        event.text += static_cast<char>(std::stoi(line.substr(i + 2, 4), nullptr, 16));
        i += 5;
      } else {
        event.text += line[++i];
      }
    }
    events.push_back(std::move(event));
  }
  return events;
}

// What a terminal that replayed these bytes is left with: the modes the
// program changes, each as the last control that set it left it.
struct LeftModes {
  bool cursor_shown = true;
  bool autowrap = true;
  bool keypad_numeric = true;
  bool background_own = true;  // the window background not set by OSC 11, or reset
  bool pen_reset = true;       // the last SGR resets the attributes
};

LeftModes left_modes(const std::string& bytes) {
  LeftModes modes;
  for (std::size_t at = bytes.find('\x1b'); at != std::string::npos; at = bytes.find('\x1b', at + 1)) {
    const std::string_view rest = std::string_view(bytes).substr(at);
    if (rest.starts_with("\x1b[?25l")) modes.cursor_shown = false;
    if (rest.starts_with("\x1b[?25h")) modes.cursor_shown = true;
    if (rest.starts_with("\x1b[?7l")) modes.autowrap = false;
    if (rest.starts_with("\x1b[?7h")) modes.autowrap = true;
    if (rest.starts_with("\x1b=")) modes.keypad_numeric = false;
    if (rest.starts_with("\x1b>")) modes.keypad_numeric = true;
    if (rest.starts_with("\x1b]11;")) modes.background_own = false;
    if (rest.starts_with("\x1b]111")) modes.background_own = true;
    if (rest.starts_with("\x1b[")) {
      const std::size_t end = rest.find_first_of("ABCDEFGHJKLMPSTXZ@`abcdfghilmnqrstu", 2);
      if (end != std::string_view::npos && rest[end] == 'm') modes.pen_reset = rest.substr(0, end + 1) == "\x1b[0m";
    }
  }
  return modes;
}

// However the run stops (the program ends, hands over, or the keys run out
// with the program still waiting), a cast replayed leaves the terminal as
// the terminal program does when it gives it back.
TEST(CastRecording, EveryCastEndsByGivingTheTerminalBack) {
  struct Case {
    const char* name;
    std::string keys;  // as the program reads them
    std::vector<std::string> present_files;
    headless::Ending ending;
  };
  const Case cases[] = {
      {"Q on the notice screen", "aQ", {}, headless::Ending::kProgramEnd},
      {"error 53 under the menu", "abN", {}, headless::Ending::kRuntimeError},
      {"the hand-over", "abN", {"DREVAV4.DAT"}, headless::Ending::kHandOver},
      {"the keys run out at the blinking notice", "a", {}, headless::Ending::kInputEnded},
      {"the keys run out in the colour test", "abTT", {}, headless::Ending::kInputEnded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless::RunSettings settings;
    settings.keys.assign(c.keys.begin(), c.keys.end());
    settings.keep_wait = headless::every_wait;
    settings.present_files = c.present_files;
    const headless::RunResult run = headless::run_headless(script::run, settings);
    ASSERT_EQ(run.ending, c.ending);
    const Timeline timeline = make_timeline(run, std::chrono::milliseconds(500));
    const std::vector<CastEvent> events = cast_events(encode_cast(timeline));
    ASSERT_FALSE(events.empty());
    std::string replayed;
    for (const CastEvent& event : events) replayed += event.text;
    const LeftModes left = left_modes(replayed);
    EXPECT_TRUE(left.cursor_shown);
    EXPECT_TRUE(left.autowrap);
    EXPECT_TRUE(left.keypad_numeric);
    EXPECT_TRUE(left.background_own);
    EXPECT_TRUE(left.pen_reset);
    EXPECT_TRUE(events.back().text.ends_with(terminal::kLeaveModes));
    EXPECT_LE(events.back().at, static_cast<double>(timeline.length.count()) / 1e6 + 1e-6);
  }
}

TEST(GifRecording, OptionsThatDoNotGoWithARecordingAreRefused) {
  const std::string out = (scratch("recording_options") / "run.gif").string();
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  const Case cases[] = {
      {{"--wait", "3", "-o", out}, "--wait does not go with a recording"},
      {{"--blink-phase", "hidden", "--format", "cast", "-o", "x"}, "--blink-phase does not go"},
      {{"--pause", "1", "-o", "x.png"}, "--pause goes with a recording only"},
      {{"--pause", "0", "-o", out}, "bad --pause '0'"},
      {{"--pause", "1s", "-o", out}, "bad --pause '1s'"},
      {{"--pause", "4000", "-o", out}, "bad --pause '4000'"},
  };
  for (const Case& c : cases) {
    const ToolRun run = run_tool(c.args);
    EXPECT_EQ(run.status, 2) << c.mentions;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tools
