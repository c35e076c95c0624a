/*
 * Runs drevakosh-capture once its arguments are read. run_capture_tool parses the arguments,
 * answers --help and --version, and hands the rest to run. run refuses PNG or GIF bytes on a
 * terminal and loads a --font only for drawn formats. It sends GIF and asciicast to record, which
 * keeps every wait and encodes a timeline; the other formats run headless, keep the chosen wait
 * and write one file, or a folder of files for --wait all. Errors travel as Failure or
 * command_line::UsageError, and only run_capture_tool turns them into one stderr line and an exit
 * status.
 */
#include "tools/capture_main.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tools/capture_options.h"
#include "png/png_writer.h"
#include "tools/psf_font.h"
#include "tools/recording.h"
#include "console/screen_text.h"
#include "tools/screen_capture.h"
#include "raster/raster.h"
#include "version.h"

namespace tools {

using headless::Ending;
using headless::RunResult;
using headless::RunSettings;
using console::Program;
using headless::WaitScreen;

namespace {

// A failure while running: the tool ends with command_line::kFailureStatus
// and one line on stderr.
struct Failure {
  std::string message;
};

// "-" sends the bytes to out_stream and checks its state after the flush. Otherwise the file is
// created or truncated, then checked both after opening and after closing, because a write error
// may only show when the buffered bytes are flushed on close.
void write_file(const std::string& path, const std::string& bytes, std::ostream& out_stream) {
  if (path == "-") {
    out_stream << bytes << std::flush;
    if (!out_stream) throw Failure{"cannot write to standard output"};
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw Failure{"cannot write " + path + ": " + std::strerror(errno)};
  out << bytes;
  out.close();
  if (!out) throw Failure{"cannot write " + path + ": " + std::strerror(errno)};
}

// Encodes one screen in the chosen format and writes it through write_file; a png::PngError
// becomes a Failure so the tool ends with the failure status. GIF and asciicast drop out of the
// switch to a usage error, which run never reaches because it sends recordings to record first.
void write_capture(const std::string& path, const console::Console& screen, const CaptureOptions& options,
                   const raster::Glyphs& font, std::ostream& out) {
  switch (options.format) {
    case CaptureFormat::kPng:
      try {
        write_file(path, png::encode_png(raster::render_screen(screen, options.blink, font)), out);
      } catch (const png::PngError& e) {
        throw Failure{e.what()};
      }
      return;
    case CaptureFormat::kText:
      write_file(path, console::screen_text(screen), out);
      return;
    case CaptureFormat::kAnsi:
      write_file(path, screen_ansi(screen, options.blink), out);
      return;
    case CaptureFormat::kGif:
    case CaptureFormat::kCast:
      break;
  }
  throw command_line::UsageError("a recording is not a picture of one screen");
}

// How far a recording has come, as whole percents on one line of a
// terminal, written again only when the figure changes and cleared at the
// end. Nothing where the line is no terminal.
class ProgressLine {
 public:
  ProgressLine(std::ostream& err, bool is_terminal, microseconds length)
      : err_(err), shown_(is_terminal), length_(length) {}
  ~ProgressLine() {
    // "\r\x1b[K" returns to the start of the line and erases it. percent_ stays -1 until a figure
    // is written, so nothing is cleared when nothing was shown.
    if (shown_ && percent_ >= 0) err_ << "\r\x1b[K" << std::flush;
  }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void operator()(microseconds drawn) {
    if (!shown_ || length_.count() <= 0) return;
    // Example: 3 s drawn of an 8 s timeline gives 3,000,000 * 100 / 8,000,000 = 37. The min caps a
    // drawn time past the length at 100, and the early return above keeps a zero length from being
    // a divisor.
    const int percent = static_cast<int>(std::min<std::int64_t>(100, drawn.count() * 100 / length_.count()));
    if (percent == percent_) return;
    percent_ = percent;
    err_ << '\r' << kToolName << ": recording " << length_.count() / 1'000'000 << " s, " << percent << " %"
         << std::flush;
  }

 private:
  std::ostream& err_;
  bool shown_;
  microseconds length_;
  int percent_ = -1;
};

// The whole run as an animated GIF or an asciicast, each screen shown for
// the pause.
int record(const CaptureOptions& options, const Program& script, const raster::Glyphs& font, std::ostream& out,
           std::ostream& err, bool err_is_terminal) {
  RunSettings settings;
  settings.keys = options.keys;
  settings.ticks = options.ticks;
  settings.keep_wait = [](int) { return true; };
  // Rounds the pause to the nearest microsecond: 1.5 s gives 1,500,000 and 0.01 s gives 10,000.
  const auto pause = std::chrono::microseconds(static_cast<std::int64_t>(options.pause_seconds * 1e6 + 0.5));
  const Timeline timeline = make_timeline(run_headless(script, settings), pause);
  std::string file;
  try {
    // The progress line lives only inside this block, so its destructor clears the stderr line
    // before the file is written, and also when a GifError leaves the block.
    ProgressLine progress(err, err_is_terminal, timeline.length);
    const Progress tell = [&progress](microseconds drawn) { progress(drawn); };
    file = options.format == CaptureFormat::kCast ? encode_cast(timeline, tell) : encode_gif(timeline, font, tell);
  } catch (const GifError& e) {
    throw Failure{e.what()};
  }
  write_file(options.output, file, out);
  return 0;
}

int run(const CaptureOptions& options, const Program& script, std::ostream& out, std::ostream& err,
        Terminals terminals) {
  const bool binary = options.format == CaptureFormat::kPng || options.format == CaptureFormat::kGif;
  // PNG and GIF bytes bound for a terminal are refused before any work. --wait all is left out
  // here because with "-" it meets its own usage error below.
  if (binary && options.output == "-" && terminals.out && options.wait != WaitChoice::kAll) {
    throw command_line::UsageError(std::string("will not write ") +
                                   (options.format == CaptureFormat::kPng ? "a PNG picture" : "a GIF") +
                                   " to a terminal: give -o FILE, or send standard output to a file or a pipe");
  }
  // The built-in font, or the one --font names.
  raster::Glyphs font = raster::kFont;
  // Text and ANSI draw no pixels, so a --font given with them is never opened.
  const bool drawn = options.format == CaptureFormat::kPng || options.format == CaptureFormat::kGif;
  if (drawn && !options.font_path.empty()) {
    try {
      font = load_psf_font(options.font_path).glyphs;
    } catch (const FontError& e) {
      throw Failure{e.what()};
    }
  }
  if (is_recording(options.format)) return record(options, script, font, out, err, terminals.err);

  std::filesystem::path folder;
  // --wait all treats -o as a folder, made with any missing parents. It must be a folder
  // afterwards, so a plain file already at that path is a Failure.
  if (options.wait == WaitChoice::kAll) {
    if (options.output == "-") throw command_line::UsageError("--wait all writes a folder of files; give a folder to -o");
    folder = options.output;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder)) {
      throw Failure{"cannot make the folder " + options.output +
                    (error ? ": " + error.message() : ": not a folder")};
    }
  }

  RunSettings settings;
  settings.keys = options.keys;
  settings.ticks = options.ticks;
  switch (options.wait) {
    case WaitChoice::kNumber:
      // Keeps only wait n. kEnd leaves keep_wait as RunSettings sets it, since only end_screen is
      // read for it.
      settings.keep_wait = [n = options.wait_number](int wait) { return wait == n; };
      break;
    case WaitChoice::kAll:
      settings.keep_wait = [](int) { return true; };
      break;
    case WaitChoice::kEnd:
      break;
  }
  const RunResult result = run_headless(script, settings);

  switch (options.wait) {
    case WaitChoice::kNumber:
      // With nothing kept, the message reports how far the run got, such as "wait 5 never came:
      // the run stopped at wait 3 when the keys ran out".
      if (result.kept_waits.empty()) {
        throw Failure{"wait " + std::to_string(options.wait_number) + " never came: the run stopped at wait " +
                      std::to_string(result.waits_reached) +
                      (result.ending == Ending::kInputEnded ? " when the keys ran out" : ", where the program ended")};
      }
      write_capture(options.output, result.kept_waits.front().screen, options, font, out);
      break;
    case WaitChoice::kAll:
      for (const WaitScreen& w : result.kept_waits) {
        // Each kept wait gets its own file, such as wait-003.png, and the end screen then goes to
        // end.png.
        write_capture((folder / wait_file_name(w.wait, options.format)).string(), w.screen, options, font, out);
      }
      write_capture((folder / end_file_name(options.format)).string(), result.end_screen, options, font, out);
      break;
    case WaitChoice::kEnd:
      write_capture(options.output, result.end_screen, options, font, out);
      break;
  }
  return 0;
}

}  // namespace

// Only UsageError and Failure are caught. The first prints the usage error line and returns
// kUsageStatus; the second prints "drevakosh-capture: message" and returns kFailureStatus.
int run_capture_tool(std::span<const std::string> args, const Program& script, std::ostream& out, std::ostream& err,
                     Terminals terminals) {
  try {
    const CaptureOptions options = parse_capture_options(args);
    if (options.help) {
      out << capture_help();
      return 0;
    }
    if (options.version) {
      out << kToolName << ' ' << drevakosh::kVersion << '\n';
      return 0;
    }
    return run(options, script, out, err, terminals);
  } catch (const command_line::UsageError& e) {
    err << command_line::usage_error_line(kToolName, e);
    return command_line::kUsageStatus;
  } catch (const Failure& f) {
    err << kToolName << ": " << f.message << '\n';
    return command_line::kFailureStatus;
  }
}

}  // namespace tools
