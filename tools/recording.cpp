#include "tools/recording.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "console/blink.h"
#include "raster/palette.h"
#include "raster/raster.h"
#include "terminal/renderer.h"
#include "terminal/terminal.h"

namespace tools {

namespace {

using console::BlinkPhase;

// A time in the GIF's unit, hundredths of a second, to the nearest.
int centiseconds(microseconds t) { return static_cast<int>((t.count() + 5'000) / 10'000); }

// The palette index of a colour the raster drew.
std::uint8_t palette_index(raster::Rgb colour) {
  for (std::size_t i = 0; i < raster::kPalette.size(); ++i) {
    if (raster::kPalette[i] == colour) return static_cast<std::uint8_t>(i);
  }
  throw GifError("the picture holds a colour outside the palette");
}

using Indices = std::vector<std::uint8_t>;

// The screen drawn in a blink phase, as palette indices row by row.
void draw_indices(const console::Console& screen, BlinkPhase phase, const raster::Glyphs& font, raster::Image& image,
                  Indices& out) {
  raster::render_screen(screen, phase, image, font);
  out.resize(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
  const raster::Rgb* pixels = image.data();
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = palette_index(pixels[i]);
}

// Where the picture changes: times of new screens and blink edges, each
// with the screen then shown.
struct Change {
  microseconds at;
  const console::Console* screen;
};

std::vector<Change> picture_changes(const Timeline& timeline) {
  std::vector<Change> changes;
  for (std::size_t i = 0; i < timeline.screens.size(); ++i) {
    const TimedScreen& s = timeline.screens[i];
    const microseconds until = i + 1 < timeline.screens.size() ? timeline.screens[i + 1].at : timeline.length;
    changes.push_back({s.at, &s.screen});
    for (const microseconds edge : blink_edges(s.at, until)) changes.push_back({edge, &s.screen});
  }
  return changes;
}

int write_to_string(GifFileType* gif, const GifByteType* bytes, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  return length;
}

// The GIF encoder: frames go out one at a time, each holding back until the
// next change tells how long it stays.
class GifWriter {
 public:
  GifWriter(int width, int height) : width_(width), height_(height) {
    int error = 0;
    gif_ = EGifOpen(&bytes_, write_to_string, &error);
    if (gif_ == nullptr) throw GifError(std::string("cannot start the GIF: ") + GifErrorString(error));
    EGifSetGifVersion(gif_, true);
    GifColorType colours[16];
    for (std::size_t i = 0; i < raster::kPalette.size(); ++i) {
      colours[i] = GifColorType{raster::kPalette[i].r, raster::kPalette[i].g, raster::kPalette[i].b};
    }
    ColorMapObject* map = GifMakeMapObject(16, colours);
    if (map == nullptr) fail("out of memory");
    const int put = EGifPutScreenDesc(gif_, width, height, 8, 0, map);
    GifFreeMapObject(map);
    if (put != GIF_OK) fail("screen descriptor");
    // The application extension that makes players loop forever.
    static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoopForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, sizeof kNetscape, kNetscape) != GIF_OK ||
        EGifPutExtensionBlock(gif_, sizeof kLoopForever, kLoopForever) != GIF_OK ||
        EGifPutExtensionTrailer(gif_) != GIF_OK) {
      fail("loop extension");
    }
  }
  ~GifWriter() {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
  }
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;

  // The picture from this time (in hundredths) on.
  void show(const Indices& picture, int at) {
    if (have_pending_) {
      if (picture == pending_) return;
      if (at > pending_at_) {
        put_frame(at - pending_at_);
      }
      // A picture that would show for no time at all is replaced.
    }
    pending_ = picture;
    pending_at_ = at;
    have_pending_ = true;
  }

  // The last frame stays until the end (unless it would show for no time at
  // all); returns the file.
  std::string finish(int end) {
    if (have_pending_ && (end > pending_at_ || shown_.empty())) put_frame(std::max(end - pending_at_, 0));
    int error = 0;
    const int closed = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (closed != GIF_OK) throw GifError(std::string("cannot finish the GIF: ") + GifErrorString(error));
    return std::move(bytes_);
  }

 private:
  [[noreturn]] void fail(const char* what) {
    throw GifError(std::string("cannot write the GIF (") + what + "): " + GifErrorString(gif_->Error));
  }

  // Writes the pending picture: only the rectangle that differs from what
  // is shown, or all of it the first time.
  void put_frame(int delay) {
    int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
    if (!shown_.empty()) {
      left = width_;
      top = height_;
      right = -1;
      bottom = -1;
      for (int y = 0; y < height_; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
        for (int x = 0; x < width_; ++x) {
          if (pending_[row + static_cast<std::size_t>(x)] != shown_[row + static_cast<std::size_t>(x)]) {
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
          }
        }
      }
      // Nothing changed (a picture in between was replaced): one pixel
      // carries the delay.
      if (right < 0) left = right = top = bottom = 0;
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK) {
      fail("frame delay");
    }
    const int w = right - left + 1;
    const int h = bottom - top + 1;
    if (EGifPutImageDesc(gif_, left, top, w, h, false, nullptr) != GIF_OK) fail("frame");
    for (int y = top; y <= bottom; ++y) {
      auto* line = pending_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + left;
      if (EGifPutLine(gif_, line, w) != GIF_OK) fail("pixels");
    }
    shown_ = pending_;
  }

  int width_;
  int height_;
  GifFileType* gif_ = nullptr;
  std::string bytes_;
  Indices shown_;  // what a player shows after the frames written so far
  Indices pending_;
  int pending_at_ = 0;
  bool have_pending_ = false;
};

void append_event(std::string& out, microseconds at, std::string_view text) {
  char time[32];
  std::snprintf(time, sizeof time, "[%.6f, \"o\", ", static_cast<double>(at.count()) / 1e6);
  out += time;
  out += json_string(text);
  out += "]\n";
}

}  // namespace

Timeline make_timeline(const headless::RunResult& run, microseconds pause) {
  Timeline timeline;
  timeline.ending = run.ending;
  microseconds at{0};
  for (const headless::WaitScreen& w : run.kept_waits) {
    timeline.screens.push_back({at, w.screen});
    at += pause;
  }
  if (run.ending != headless::Ending::kInputEnded) {
    timeline.screens.push_back({at, run.end_screen});
    at += pause;
  }
  timeline.length = at;
  return timeline;
}

std::vector<microseconds> blink_edges(microseconds after, microseconds until) {
  std::vector<microseconds> edges;
  for (microseconds edge = console::next_blink_edge(after); edge < until; edge = console::next_blink_edge(edge)) {
    edges.push_back(edge);
  }
  return edges;
}

std::string encode_gif(const Timeline& timeline, const raster::Glyphs& font, const Progress& progress) {
  GifWriter writer(raster::kImageWidth, raster::kImageHeight);
  raster::Image image(raster::kImageWidth, raster::kImageHeight);
  Indices picture;
  for (const Change& change : picture_changes(timeline)) {
    if (progress) progress(change.at);
    draw_indices(*change.screen, console::blink_phase_at(change.at), font, image, picture);
    writer.show(picture, centiseconds(change.at));
  }
  std::string file = writer.finish(centiseconds(timeline.length));
  if (progress) progress(timeline.length);
  return file;
}

std::string encode_cast(const Timeline& timeline, const Progress& progress) {
  terminal::Renderer renderer(terminal::ColourMode::kTrueColour, terminal::BlinkMode::kSelf);
  renderer.set_terminal_size(console::kRows, console::kColumns);

  char header[160];
  std::snprintf(header, sizeof header,
                "{\"version\": 2, \"width\": %d, \"height\": %d, \"duration\": %.6f, "
                "\"env\": {\"TERM\": \"xterm-256color\"}}\n",
                console::kColumns, console::kRows, static_cast<double>(timeline.length.count()) / 1e6);
  std::string out = header;

  using headless::Ending;
  for (std::size_t i = 0; i < timeline.screens.size(); ++i) {
    const TimedScreen& s = timeline.screens[i];
    if (progress) progress(s.at);
    const bool last = i + 1 == timeline.screens.size();
    std::string text = i == 0 ? std::string(terminal::kEnterModes) : std::string();
    if (last && timeline.ending != Ending::kInputEnded) {
      // The program's last frame, blinking text shown. At its end the
      // terminal is given back then with the bytes the terminal program
      // closes with; at a hand-over the next module has it until the
      // recording stops, and the recording gives it back.
      if (timeline.ending == Ending::kHandOver) {
        text += renderer.steady_frame(s.screen);
        if (!text.empty()) append_event(out, s.at, text);
        append_event(out, timeline.length, terminal::closing_bytes(renderer, s.screen));
      } else {
        append_event(out, s.at, text + terminal::closing_bytes(renderer, s.screen));
      }
      break;
    }
    text += renderer.frame(s.screen, console::blink_phase_at(s.at));
    if (!text.empty()) append_event(out, s.at, text);
    const microseconds until = last ? timeline.length : timeline.screens[i + 1].at;
    if (console::has_blinking(s.screen)) {
      for (const microseconds edge : blink_edges(s.at, until)) {
        const std::string& frame = renderer.frame(s.screen, console::blink_phase_at(edge));
        if (!frame.empty()) append_event(out, edge, frame);
      }
    }
    // The keys ran out with the program still waiting: the recording stops
    // there, and gives the terminal back as the program would.
    if (last) append_event(out, until, terminal::closing_bytes(renderer, s.screen));
  }
  if (progress) progress(timeline.length);
  return out;
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace tools
