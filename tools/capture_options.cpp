/*
 * Turns drevakosh-capture's arguments into CaptureOptions and names the files the tool writes.
 * parse_capture_options walks the arguments once, noting which options were seen, and then checks
 * how they combine. -o is required, and the format follows the extension of -o through
 * format_of_path unless --format or --wait all is given. --wait and --blink-phase are refused with
 * a recording, and --pause without one. parse_time_of_day serves --time, and kExtensions is the
 * one table that both format_of_path and the folder file names of wait_file_name and end_file_name
 * read.
 */
#include "tools/capture_options.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "command_line/arguments.h"
#include "command_line/keys_option.h"
#include "console/clock_random.h"
#include "console/key_notation.h"
#include "headless/scripted.h"
#include "tools/psf_font.h"

namespace tools {

namespace {

// The largest number --wait and a fraction of --time take.
constexpr std::uint64_t kLargestNumber = 999'999'999;

// The file name extensions of the formats; the first of each is the one the
// tool gives its own files.
struct Extension {
  std::string_view name;
  CaptureFormat format;
};
// Order matters here: extension() returns the first entry for a format, so ANSI files the tool
// names get .ans, while format_of_path still reads .ansi.
constexpr Extension kExtensions[] = {
    {".png", CaptureFormat::kPng},   {".txt", CaptureFormat::kText}, {".ans", CaptureFormat::kAnsi},
    {".ansi", CaptureFormat::kAnsi}, {".gif", CaptureFormat::kGif},  {".cast", CaptureFormat::kCast},
};

// The names are string literals, so data() points at a null-terminated string that snprintf can
// take with %s.
const char* extension(CaptureFormat format) {
  for (const Extension& e : kExtensions) {
    if (e.format == format) return e.name.data();
  }
  return ".png";
}

// The format a path's extension names, in any case; PNG for a name without
// one (and for standard output); a usage error for an extension that names
// none.
CaptureFormat format_of_path(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  // Only the last path component can hold an extension. "out.d/shot" has its last dot before the
  // name starts and ".png" has it at the name's start, so both count as having none and get PNG;
  // "-" is standard output.
  if (path == "-" || dot == std::string::npos || dot <= name_start) return CaptureFormat::kPng;
  std::string ext = path.substr(dot);
  // Lowercased so that "Shot.PNG" matches ".png". An extension that is in no entry, such as
  // ".jpg", reaches the usage error below.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Extension& e : kExtensions) {
    if (e.name == ext) return e.format;
  }
  throw command_line::UsageError("cannot tell a format from the extension of '" + path +
                                 "': name the file .png, .txt, .ans, .gif or .cast, or give --format");
}

}  // namespace

// Splits at the first two colons into two-digit hours, minutes and seconds, with the seconds "00"
// when there is no second colon and an optional fraction after a dot in the seconds. Example:
// "21:30:05.25" gives 21*3600 + 30*60 + 5 = 77405, plus 25 / 100, so 77405.25. "12:3" and "12:30:"
// fail the two-digit rule.
double parse_time_of_day(std::string_view text) {
  const auto bad = [&] {
    return command_line::UsageError("bad --time '" + std::string(text) + "': give HH:MM:SS.ss from 00:00:00 to 23:59:59.99");
  };
  const std::size_t c1 = text.find(':');
  if (c1 == std::string_view::npos) throw bad();
  const std::size_t c2 = text.find(':', c1 + 1);
  const std::string_view hh = text.substr(0, c1);
  // Without a second colon the minutes run to the end, so "12:30.5" leaves "30.5" as minutes,
  // which the size check refuses.
  const std::string_view mm = text.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
  std::string_view ss = c2 == std::string_view::npos ? std::string_view("00") : text.substr(c2 + 1);
  std::string_view fraction;
  if (const std::size_t dot = ss.find('.'); dot != std::string_view::npos) {
    fraction = ss.substr(dot + 1);
    ss = ss.substr(0, dot);
    // A dot with no digits after it, as in "12:00:00.", is refused rather than read as zero.
    if (fraction.empty()) throw bad();
  }
  if (hh.size() != 2 || mm.size() != 2 || ss.size() != 2) throw bad();
  const auto h = command_line::whole_number(hh, 23);
  const auto m = command_line::whole_number(mm, 59);
  const auto s = command_line::whole_number(ss, 59);
  if (!h || !m || !s) throw bad();
  double seconds = static_cast<double>(*h * 3600 + *m * 60 + *s);
  if (!fraction.empty()) {
    const auto f = command_line::whole_number(fraction, kLargestNumber);
    // A fraction of up to nine digits is divided by 10 to the power of its length, so "25" adds
    // 0.25 and "5" adds 0.5.
    if (!f || fraction.size() > 9) throw bad();
    double scale = 1.0;
    for (std::size_t i = 0; i < fraction.size(); ++i) scale *= 10.0;
    seconds += static_cast<double>(*f) / scale;
  }
  return seconds;
}

CaptureOptions parse_capture_options(std::span<const std::string> args) {
  CaptureOptions options;
  // The clock reads headless::kNoonTicks unless --time replaces it, which matches the 12:00:00
  // default in the help.
  options.ticks = headless::kNoonTicks;
  bool format_given = false;
  bool output_given = false;
  bool wait_given = false;
  bool pause_given = false;
  bool blink_given = false;

  command_line::Arguments arguments(args);
  while (arguments.next()) {
    // Operands get an empty name and so fall through to arguments.reject(), as unknown options do.
    const std::string& name = arguments.is_option() ? arguments.name() : std::string();
    if (name == "--keys") {
      options.keys = command_line::keys_value(arguments);
    } else if (name == "--time") {
      options.ticks = console::ticks_at(parse_time_of_day(arguments.value()));
    } else if (name == "--wait") {
      wait_given = true;
      const std::string v = arguments.value();
      if (v == "all") {
        options.wait = WaitChoice::kAll;
      } else if (v == "end") {
        options.wait = WaitChoice::kEnd;
      } else {
        const auto n = command_line::whole_number(v, kLargestNumber);
        // "0" and anything above kLargestNumber are refused, so the cast to int below cannot
        // overflow; waits count from 1.
        if (!n || *n < 1) throw command_line::UsageError("bad --wait '" + v + "': give a wait number from 1, all or end");
        options.wait = WaitChoice::kNumber;
        options.wait_number = static_cast<int>(*n);
      }
    } else if (name == "--format") {
      options.format = command_line::choice<CaptureFormat>(name, arguments.value(),
                                                           {{"png", CaptureFormat::kPng},
                                                            {"text", CaptureFormat::kText},
                                                            {"ansi", CaptureFormat::kAnsi},
                                                            {"gif", CaptureFormat::kGif},
                                                            {"cast", CaptureFormat::kCast}});
      format_given = true;
    } else if (name == "--pause") {
      const std::string v = arguments.value();
      double seconds = 0;
      // The fixed format takes no exponent, so "1e3" stops at 'e' and fails the end check. The
      // negated range test also turns away NaN, for which every comparison is false.
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds, std::chars_format::fixed);
      if (ec != std::errc() || end != v.data() + v.size() || !(seconds >= 0.01 && seconds <= 3600)) {
        throw command_line::UsageError("bad --pause '" + v + "': give seconds from 0.01 to 3600, such as 1.5");
      }
      options.pause_seconds = seconds;
      pause_given = true;
    } else if (name == "--blink-phase") {
      blink_given = true;
      options.blink = command_line::choice<BlinkPhase>(
          name, arguments.value(), {{"visible", BlinkPhase::kVisible}, {"hidden", BlinkPhase::kHidden}});
    } else if (name == "--font") {
      options.font_path = arguments.value();
    } else if (name == "-o" || name == "--output") {
      options.output = arguments.value();
      // An empty path is refused here; "-" means standard output.
      if (options.output.empty()) throw command_line::UsageError("option " + name + " needs a path");
      output_given = true;
    } else {
      arguments.reject();
    }
  }
  options.help = arguments.help();
  options.version = arguments.version();
  // --help and --version return before the checks below, so they need no -o and skip the rules on
  // combining options.
  if (options.help || options.version) return options;
  if (!output_given) throw command_line::UsageError("missing -o PATH: say where to write the capture");
  // With --wait all, -o names a folder, so its extension is not read and the format stays PNG
  // unless --format is given.
  if (!format_given && options.wait != WaitChoice::kAll) options.format = format_of_path(options.output);
  // A recording holds the whole run in time, so it takes neither --wait nor --blink-phase, and
  // --pause only has meaning for one. The flags note that an option was written, even when its
  // value equals the default.
  if (is_recording(options.format)) {
    if (wait_given) throw command_line::UsageError("--wait does not go with a recording (gif, cast): it holds the whole run");
    if (blink_given) throw command_line::UsageError("--blink-phase does not go with a recording (gif, cast): it blinks in time");
  } else if (pause_given) {
    throw command_line::UsageError("--pause goes with a recording only (--format gif or cast)");
  }
  return options;
}

// Pads the number to three digits: wait 7 as PNG is "wait-007.png", wait 1234 simply grows to
// "wait-1234.png", and ANSI files take ".ans".
std::string wait_file_name(int wait, CaptureFormat format) {
  char name[32];
  std::snprintf(name, sizeof name, "wait-%03d%s", wait, extension(format));
  return name;
}

std::string end_file_name(CaptureFormat format) { return std::string("end") + extension(format); }

// Joins literal pieces with kDefaultFontPath, kFontPackage and console::kKeyNotationHelp. The exit
// statuses it lists are the ones run_capture_tool returns.
std::string capture_help() {
  return std::string(
             "Usage: drevakosh-capture [OPTIONS] -o PATH\n"
             "Runs the program without a terminal, with the keys given and the clock\n"
             "fixed, and writes its screen at a chosen key wait as a PNG picture, as\n"
             "UTF-8 text or as a colour stream for a terminal, or the whole run as an\n"
             "animated GIF or a terminal recording (asciicast).\n"
             "\n"
             "Options:\n"
             "  --keys KEYS          the keys the program reads, in order (see below);\n"
             "                       when they run out the run stops at that wait\n"
             "  --time HH:MM:SS.ss   the time of day the clock reads for the whole run\n"
             "                       (default 12:00:00); it places the dialogue lines\n"
             "  --wait N|all|end     N: the screen at the N-th key wait (1 is the title\n"
             "                       screen); all: every wait into the folder PATH as\n"
             "                       wait-001.png ... and the end as end.png; end: the\n"
             "                       screen when the program ends or hands over, with\n"
             "                       its error report if there is one (default)\n"
             "  --format png|text|ansi|gif|cast\n"
             "                       png: 9x16 character cells in the 16-colour palette\n"
             "                       with a 16-pixel border; text: 25 lines of 80 UTF-8\n"
             "                       characters; ansi: 24-bit colour for `cat`; gif: the\n"
             "                       whole run as an animated picture; cast: the whole\n"
             "                       run as the terminal program writes it, in 24-bit\n"
             "                       colour, an asciicast version 2 recording (default:\n"
             "                       from the extension of PATH in any case, .png,\n"
             "                       .txt, .ans, .gif or .cast; png without one; any\n"
             "                       other is refused; png and gif are never written\n"
             "                       to a terminal)\n"
             "  --pause SECONDS      gif and cast: how long each screen stays before\n"
             "                       the next key (default 2); blinking text changes\n"
             "                       every 16/70 s meanwhile\n"
             "  --blink-phase visible|hidden\n"
             "                       draw blinking text (visible, default) or only its\n"
             "                       background (hidden)\n"
             "  --font PATH          draw with this PSF font in place of the built-in\n"
             "                       one (an 8x16 code page 437 font, such as\n"
             "                       ") + kDefaultFontPath + " of " + kFontPackage + ")\n"
         "  -o, --output PATH    the file to write (a folder for --wait all; - is\n"
         "                       standard output)\n"
         "  -h, --help           this text\n"
         "  --version            the version\n"
         "\n"
         "Keys:\n" +
         console::kKeyNotationHelp +
         "\n"
         "Examples:\n"
         "  drevakosh-capture --wait 1 -o title.png\n"
         "  drevakosh-capture --keys '<enter><enter>' --wait 3 -o menu.png\n"
         "  drevakosh-capture --keys '  T' --wait 4 --blink-phase hidden -o test.png\n"
         "  drevakosh-capture --keys '  Y' --time 21:30:00 --wait all -o frames/\n"
         "  drevakosh-capture --keys '  N' --format text -o handover.txt\n"
         "  drevakosh-capture --keys '<space><space>C' --wait 4 --format ansi -o -\n"
         "  drevakosh-capture --keys '<enter><enter>TTTQ' --pause 1.5 -o opening.gif\n"
         "  drevakosh-capture --keys '<enter><enter>Y' --format cast -o intro.cast\n"
         "\n"
         "Without the game module file the hand-over ends in the error report\n"
         "\"Error 53 at pgm-ctr: 10566\", as the program shows it.\n"
         "\n"
         "Exit status: 0 written; 1 the run never came to the wait asked for, the\n"
         "font cannot be read or is no 8x16 PSF font, or a file cannot be written;\n"
         "2 a bad command line.\n";
}

}  // namespace tools
