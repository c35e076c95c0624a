// The capture tool: key notation, the font, the pictures, text and ANSI of
// a screen and the tool's command line.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/clock_random.h"
#include "console/cp437.h"
#include "script/script.h"
#include "tools/capture_main.h"
#include "tests/tools/decoded_png.h"
#include "tests/tools/tool_run.h"
#include "tools/capture_options.h"
#include "headless/run.h"
#include "console/key_notation.h"
#include "png/png_writer.h"
#include "tools/psf_font.h"
#include "console/screen_text.h"
#include "tools/screen_capture.h"
#include "raster/font.h"

namespace tools {
namespace {

using headless::RunResult;
using headless::RunSettings;
using headless::run_headless;
using png::encode_png;
using raster::Image;
using raster::Rgb;


// ---------------------------------------------------------------- helpers

using raster::cell_x;
using raster::cell_y;
using raster::kImageHeight;
using raster::kImageWidth;

constexpr Rgb kBlack{0x00, 0x00, 0x00};
constexpr Rgb kBlue{0x00, 0x00, 0xAA};
constexpr Rgb kLightGrey{0xAA, 0xAA, 0xAA};
constexpr Rgb kYellow{0xFF, 0xFF, 0x55};

// The screen at one key wait of the real script.
console::Console screen_at_wait(const std::vector<std::uint8_t>& keys, int wait) {
  // Runs the script headless with the given keys and keeps only the screen at the wait with that
  // number. If the run never reaches it, the test fails and a default Console is returned.
  RunSettings settings;
  settings.keys = keys;
  settings.keep_wait = [wait](int w) { return w == wait; };
  const RunResult result = run_headless(script::run, settings);
  if (result.kept_waits.empty()) {
    ADD_FAILURE() << "wait " << wait << " not reached (" << result.waits_reached << " waits)";
    return {};
  }
  // keep_wait matches a single number, so at most one screen is kept.
  return result.kept_waits.front().screen;
}

// Turns text into key bytes, e.g. " " gives {0x20}.
std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

const PsfFont& font() {
  // Loaded once, on first use, and shared by every test that calls font().
  static const PsfFont loaded = load_psf_font(kDefaultFontPath);
  return loaded;
}

// ----------------------------------------------------------------- font

// An uncompressed PSF1 font whose Unicode table names each glyph g as
// code page 437's character g, except where changed.
std::string synthetic_psf(std::uint8_t mode = 0x02, int changed_glyph = -1, char32_t changed_to = 0) {
  // Glyph g's 16 rows are all the byte g, so glyphs[g][0] == g, as checked below. The mode byte
  // decides whether a Unicode table follows.
  std::string out = {'\x36', '\x04', static_cast<char>(mode), '\x10'};
  for (int g = 0; g < 256; ++g) out.append(16, static_cast<char>(g));
  // Without mode bit 0x02 the font ends after its glyphs: the "no Unicode table" case.
  if ((mode & 0x02) == 0) return out;
  // Writes a 16-bit value low byte first, e.g. 0x2554 as 0x54, 0x25.
  const auto put16 = [&](std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  // Each glyph's table entry is one code point followed by the 0xFFFF terminator. The changed
  // glyph gets changed_to instead of its code page 437 character.
  for (int g = 0; g < 256; ++g) {
    put16(g == changed_glyph ? changed_to : console::kCp437ToUnicode[static_cast<std::size_t>(g)]);
    put16(0xFFFF);
  }
  return out;
}

TEST(PsfFont, AcceptsCodePage437OrderAndRefusesAnyOther) {
  const PsfFont good = parse_psf_font(synthetic_psf(), "good");
  EXPECT_EQ(good.glyphs[201][0], 201);

  struct Case {
    std::string bytes;
    const char* mentions;
  };
  // Every case must throw FontError whose message contains the phrase: glyph 201 mapped to the
  // wrong box corner, no table, a PSF version 2 header, and a font cut to 1000 bytes.
  const Case cases[] = {
      {synthetic_psf(0x02, 201, 0x2557), "glyph 201 is not U+2554"},
      {synthetic_psf(0x00), "no Unicode table"},
      {std::string("\x72\xb5\x4a\x86") + std::string(64, '\0'), "not a PSF font"},
      {synthetic_psf().substr(0, 1000), "cut short"},
  };
  for (const Case& c : cases) {
    try {
      parse_psf_font(c.bytes, "f.psf");
      ADD_FAILURE() << "accepted; expected: " << c.mentions;
    } catch (const FontError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

// Writes the bytes gzip-compressed, as the console fonts are kept.
void write_gzip(const std::filesystem::path& path, const std::string& bytes) {
  gzFile file = gzopen(path.c_str(), "wb");
  // An ASSERT here returns only from this helper, not from the calling test.
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
  ASSERT_EQ(gzclose(file), Z_OK);
}

TEST(PsfFont, AFileThatIsNoFontIsRefusedSayingWhyWithoutReadingOn) {
  const auto dir = scratch("font_bound");
  const std::string font = synthetic_psf();
  // A font with padding after it up to the bound is still read.
  write_gzip(dir / "padded.psf.gz", font + std::string(kMaxFontBytes - font.size(), '\0'));
  EXPECT_EQ(load_psf_font((dir / "padded.psf.gz").string()).glyphs[201][0], 201);
  // A few KiB on disk that unpack to 8 MiB.
  write_gzip(dir / "unpacks.psf.gz", font + std::string(8 << 20, '\0'));
  ASSERT_LT(std::filesystem::file_size(dir / "unpacks.psf.gz"), 100'000u);
  // A file of the font's start that goes on: as large as it may be and no
  // further.
  write_gzip(dir / "endless.psf", font.substr(0, 4) + std::string(1 << 20, '\x55'));
  // Files that are no PSF font at all are told by their first bytes, however
  // large: a TrueType font, a device of zeros, a PSF version 2 font.
  std::ofstream(dir / "font.ttf", std::ios::binary) << std::string("\0\1\0\0\0\x10", 6) << std::string(300'000, 'x');
  write_gzip(dir / "psf2.psf.gz", std::string("\x72\xb5\x4a\x86", 4) + std::string(100'000, '\0'));
  struct Case {
    std::string path;
    std::string message;
  };
  // The messages are whole: each error must read exactly "font ", the path, then one of these.
  const std::string too_large = " is larger than an 8x16 PSF font can be (more than 64 KiB)";
  const std::string not_psf = " is not a PSF font (version 1, as the console fonts of console-data are)";
  const Case cases[] = {
      {(dir / "unpacks.psf.gz").string(), too_large},
      {(dir / "endless.psf").string(), too_large},
      {(dir / "font.ttf").string(), not_psf},
      {"/dev/zero", not_psf},
      {(dir / "psf2.psf.gz").string(), not_psf},
      {"/nonexistent/default8x16.psf.gz", " does not exist"},
  };
  for (const Case& c : cases) {
    try {
      load_psf_font(c.path);
      ADD_FAILURE() << c.path << " accepted";
    } catch (const FontError& e) {
      EXPECT_EQ(std::string(e.what()), "font " + c.path + c.message);
    }
  }
}

TEST(PsfFont, TheInstalledFontDrawsTheDoubleLineCorner) {
  // ╔ (201): nothing in the top row, two horizontal strokes reaching the
  // right edge and two vertical strokes reaching the bottom.
  const PsfFont& f = font();
  // Counts maximal lit runs among 16 positions: a run starts at i when i is lit and i - 1 is not.
  // For example, lit 2, 3 and 6 gives 2 runs.
  const auto runs = [](auto lit) {
    int count = 0;
    for (int i = 0; i < 16; ++i) count += (lit(i) && (i == 0 || !lit(i - 1))) ? 1 : 0;
    return count;
  };
  // Scanning the top row's 8 pixels.
  EXPECT_EQ(runs([&](int x) { return x < 8 && f.pixel(201, 0, x); }), 0);
  // Scanning column 7 down all 16 rows: the two horizontal strokes cross it.
  EXPECT_EQ(runs([&](int y) { return f.pixel(201, y, 7); }), 2);
  // Scanning the bottom row: the two vertical strokes cross it.
  EXPECT_EQ(runs([&](int x) { return x < 8 && f.pixel(201, 15, x); }), 2);
}

TEST(PsfFont, TheBuiltInFontIsTheInstalledConsoleFont) {
  // raster/font_data.cpp is generated from this file by font_source.
  EXPECT_TRUE(font().glyphs == raster::kFont) << "regenerate raster/font_data.cpp with the font_source target";
}

// -------------------------------------------------------------- pictures

TEST(Png, EncodedFileDecodesToTheSamePixels) {
  // Two pixels differ from the blue fill, one of them not a palette colour, so the round trip
  // through encode_png and decode_png is checked per pixel.
  Image image(3, 2, kBlue);
  image.at(0, 0) = kYellow;
  image.at(2, 1) = Rgb{1, 2, 3};
  const DecodedPng decoded = decode_png(encode_png(image));
  ASSERT_EQ(decoded.width, 3);
  ASSERT_EQ(decoded.height, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(decoded.at(x, y), image.at(x, y)) << x << "," << y;
  }
}

// ------------------------------------------------------------ text, ANSI

// The finished title screen as its table describes it, in code page 437
// codes. Row 1 columns 38-76 hold the maker line, whose wording is ours to
// choose; it is taken from the capture and only its place is checked.
std::vector<std::string> expected_title_rows(const std::string& maker_line) {
  // Row 0 is a placeholder so indices match 1-based screen rows; it is erased before returning,
  // leaving 25. fill and put take 1-based, inclusive columns, and put converts UTF-8 to code page
  // 437 first.
  std::vector<std::string> rows(26, std::string(80, ' '));
  const auto fill = [&](int row, int from, int to, char glyph) {
    for (int c = from; c <= to; ++c) rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(c - 1)] = glyph;
  };
  const auto put = [&](int row, int column, std::string_view utf8) {
    const std::string text = console::cp437_from_utf8(utf8);
    rows[static_cast<std::size_t>(row)].replace(static_cast<std::size_t>(column - 1), text.size(), text);
  };
  const char shade = '\xB2';
  // Every cell of rows 2-22 is shaded first; the boxes then overwrite parts of it.
  for (int row = 2; row <= 22; ++row) fill(row, 1, 80, shade);  // backdrop and shades alike
  put(1, 1, "ßETA Ver. v0.04 @DREVA KOSH@");
  put(1, 38, maker_line);
  // Big box, rows 3-8, columns 1-79.
  put(3, 1, "╔" + [] { std::string s; for (int i = 0; i < 77; ++i) s += "═"; return s; }() + "╗");
  for (int row = 4; row <= 7; ++row) {
    // Box interiors are cleared to spaces between their borders.
    fill(row, 2, 78, ' ');
    put(row, 1, "║");
    put(row, 79, "║");
  }
  put(5, 28, "░ D R E V A   K O S H ░");
  put(8, 1, "╚" + [] { std::string s; for (int i = 0; i < 77; ++i) s += "═"; return s; }() + "╝");
  // Small box, rows 11-17, columns 24-55.
  put(11, 24, "╔" + [] { std::string s; for (int i = 0; i < 30; ++i) s += "═"; return s; }() + "╗");
  for (int row = 12; row <= 16; ++row) {
    fill(row, 25, 54, ' ');
    put(row, 24, "║");
    put(row, 55, "║");
  }
  put(13, 31, "Enter Disk ID  [");
  put(13, 51, "]");
  put(15, 31, "*NOTE* THIS IS FOR");
  put(16, 29, " FUTURE VERSIONS ONLY.");
  put(17, 24, "╚" + [] { std::string s; for (int i = 0; i < 30; ++i) s += "═"; return s; }() + "╝");
  // Rows 23-25 blank.
  rows.erase(rows.begin());
  return rows;
}

// Splits on '\n' with getline; a trailing newline adds no empty last line, so 25 newline-ended
// rows give 25 lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ScreenText, TitleScreenMatchesItsTable) {
  // No keys and wait 1 give the title screen.
  const console::Console title = screen_at_wait({}, 1);
  const std::string text = console::screen_text(title);
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 25u);
  ASSERT_EQ(text.back(), '\n');

  std::string maker;
  // The maker line is read back from the capture, so its wording is not fixed here.
  for (int c = 38; c <= 76; ++c) maker += console::utf8_of_glyph(title.at(1, c).glyph);
  const std::vector<std::string> expected = expected_title_rows(maker);
  for (std::size_t r = 0; r < 25; ++r) {
    std::string want;
    // Expected rows hold code page 437 bytes; each is turned into UTF-8 to match screen_text's
    // output.
    for (char c : expected[r]) want += console::utf8_of_glyph(static_cast<std::uint8_t>(c));
    EXPECT_EQ(lines[r], want) << "row " << r + 1;
  }
  // The maker line fills its 39 columns: it starts at 38 and ends at 76.
  EXPECT_NE(title.at(1, 38).glyph, ' ');
  EXPECT_NE(title.at(1, 76).glyph, ' ');
}

TEST(ScreenAnsi, RowsInTrueColourWithResetsAndBlink) {
  // One space reaches wait 2, the notice screen.
  const console::Console notice = screen_at_wait(bytes(" "), 2);
  const std::string visible = screen_ansi(notice, BlinkPhase::kVisible);
  const std::string hidden = screen_ansi(notice, BlinkPhase::kHidden);
  const std::vector<std::string> rows = lines_of(visible);
  ASSERT_EQ(rows.size(), 25u);
  for (const std::string& row : rows) {
    EXPECT_TRUE(row.ends_with("\x1b[0m")) << row;
  }
  // Row 1: the banner, light grey (AA AA AA) on blue (00 00 AA).
  EXPECT_TRUE(rows[0].starts_with("\x1b[0;38;2;170;170;170;48;2;0;0;170m   ßETA Ver 0.04 @DREVA KOSH@")) << rows[0];
  // Row 5: the title blinks yellow (FF FF 55) on red (AA 00 00).
  const std::string blink_sgr = "\x1b[0;5;38;2;255;255;85;48;2;170;0;0m. . . .  D R E V A";
  EXPECT_NE(rows[4].find(blink_sgr), std::string::npos) << rows[4];
  // Hidden: the same cells are red blanks with no blink.
  const std::vector<std::string> hidden_rows = lines_of(hidden);
  ASSERT_EQ(hidden_rows.size(), 25u);
  // In the hidden phase the blink attribute and the text are gone, but the red background remains.
  EXPECT_EQ(hidden_rows[4].find(";5;"), std::string::npos);
  EXPECT_EQ(hidden_rows[4].find("D R E V A"), std::string::npos);
  EXPECT_NE(hidden_rows[4].find("48;2;170;0;0m"), std::string::npos);
}

// ----------------------------------------------------------- command line

TEST(CaptureOptions, TimeOfDay) {
  struct Case {
    const char* text;
    // Times are HH:MM:SS with an optional fraction, or HH:MM. For example, "07:05" gives 7 × 3600
    // + 5 × 60 = 25500. Hour 24, minute or second 60, a one-digit hour, a trailing dot, words and
    // empty text are refused.
    double seconds;  // < 0 => refused
  };
  const Case cases[] = {
      {"12:00:00", 43200},  {"00:00:00", 0},  {"23:59:59.99", 86399.99}, {"07:05", 25500}, {"21:30:00.5", 77400.5},
      {"24:00:00", -1},     {"12:60:00", -1}, {"12:00:60", -1},          {"1:00:00", -1},  {"12:00:00.", -1},
      {"noon", -1},         {"", -1},         {"12:00:0x", -1},
  };
  for (const Case& c : cases) {
    if (c.seconds < 0) {
      EXPECT_THROW(parse_time_of_day(c.text), command_line::UsageError) << c.text;
    } else {
      EXPECT_DOUBLE_EQ(parse_time_of_day(c.text), c.seconds) << c.text;
    }
  }
}

TEST(CaptureOptions, DefaultsAndChoices) {
  // With only -o: ticks at noon (43200 s), the end as the wait, PNG, blink visible, and an empty
  // font path, which means the built-in font.
  const std::vector<std::string> plain = {"-o", "x.png"};
  const CaptureOptions d = parse_capture_options(plain);
  EXPECT_EQ(d.ticks, console::ticks_at(43200));
  EXPECT_EQ(d.wait, WaitChoice::kEnd);
  EXPECT_EQ(d.format, CaptureFormat::kPng);
  EXPECT_EQ(d.blink, BlinkPhase::kVisible);
  EXPECT_EQ(d.font_path, "");  // the built-in font

  // The --keys=value form works too; <enter> is byte 13 and 06:30:00 is 23400 s.
  const std::vector<std::string> full = {"--keys=<enter>Y", "--time", "06:30:00", "--wait", "7", "--blink-phase",
                                         "hidden", "-o", "a.txt"};
  const CaptureOptions o = parse_capture_options(full);
  EXPECT_EQ(o.keys, (std::vector<std::uint8_t>{13, 'Y'}));
  EXPECT_EQ(o.ticks, console::ticks_at(6 * 3600 + 30 * 60));
  EXPECT_EQ(o.wait, WaitChoice::kNumber);
  EXPECT_EQ(o.wait_number, 7);
  EXPECT_EQ(o.blink, BlinkPhase::kHidden);
  EXPECT_EQ(o.format, CaptureFormat::kText);  // from the extension

  // A folder for -o with --wait all; explicit --format sets the format.
  const std::vector<std::string> ansi = {"--wait", "all", "--format", "ansi", "-o", "dir"};
  EXPECT_EQ(parse_capture_options(ansi).format, CaptureFormat::kAnsi);
  EXPECT_EQ(parse_capture_options(ansi).wait, WaitChoice::kAll);
  // Wait numbers are padded to three digits, and ANSI files end in .ans.
  EXPECT_EQ(wait_file_name(7, CaptureFormat::kPng), "wait-007.png");
  EXPECT_EQ(wait_file_name(45, CaptureFormat::kAnsi), "wait-045.ans");
  EXPECT_EQ(end_file_name(CaptureFormat::kText), "end.txt");
}

TEST(CaptureTool, ErrorsAreOneLineWithTheirStatus) {
  const std::string dir = scratch("errors").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* mentions;
  };
  // Usage errors give status 2; failures while running (writing, the font, the wait) give 1.
  // Positions count from 1: in "ab<nope>" the '<' is third.
  const Case cases[] = {
      {{"--bogus", "-o", "x.png"}, 2, "unknown option '--bogus'"},
      {{"--wait", "1"}, 2, "missing -o"},
      {{"--keys", "ab<nope>", "-o", "x.png"}, 2, "<nope> at position 3"},
      {{"--keys", "<enter", "-o", "x.png"}, 2, "unclosed '<' at position 1"},
      {{"--wait", "0", "-o", "x.png"}, 2, "bad --wait '0'"},
      {{"--format", "webp", "-o", "x.png"}, 2, "bad --format 'webp'"},
      {{"--keys", "T", "-o", "/nonexistent/dir/x.gif"}, 1, "cannot write /nonexistent/dir/x.gif"},
      {{"--time", "25:00:00", "-o", "x.png"}, 2, "bad --time '25:00:00'"},
      {{"--blink-phase", "on", "-o", "x.png"}, 2, "bad --blink-phase 'on'"},
      {{"-o"}, 2, "needs a value"},
      {{"--wait", "all", "-o", "-"}, 2, "give a folder to -o (try --help)"},
      {{"--wait", "1", "-o", "/nonexistent/dir/x.png"}, 1, "cannot write /nonexistent/dir/x.png"},
      {{"--wait", "1", "--format", "text", "-o", "/nonexistent/dir/x.txt"}, 1, "cannot write /nonexistent/dir/x.txt"},
      {{"--font", "/nonexistent/font.psf.gz", "-o", dir + "/x.png"}, 1, "font /nonexistent/font.psf.gz does not exist"},
      {{"--font", "/dev/zero", "-o", dir + "/x.png"}, 1, "font /dev/zero is not a PSF font"},
      {{"-o", dir + "/x.jpg"}, 2, "cannot tell a format from the extension of"},
      {{"--keys", "x", "--wait", "5", "-o", dir + "/x.png"}, 1, "wait 5 never came: the run stopped at wait 2"},
      {{"--keys", " Q", "--wait", "3", "-o", dir + "/x.png"}, 1, "where the program ended"},
  };
  for (const Case& c : cases) {
    const ToolRun run = run_tool(c.args);
    EXPECT_EQ(run.status, c.status) << c.mentions;
    EXPECT_TRUE(run.err.starts_with("drevakosh-capture: ")) << run.err;
    // Exactly one newline: the whole error is a single line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
  }
}

TEST(CaptureOptions, TheFormatFollowsAKnownExtensionInAnyCase) {
  struct Case {
    std::vector<std::string> args;
    std::optional<CaptureFormat> format;  // none: refused
  };
  // Extensions match in any letter case. No extension, a dot-file or "-" means PNG. An unknown or
  // doubled extension is refused unless --format is given.
  const Case cases[] = {
      {{"-o", "o.png"}, CaptureFormat::kPng},
      {{"-o", "o.PNG"}, CaptureFormat::kPng},
      {{"-o", "o.TXT"}, CaptureFormat::kText},
      {{"-o", "o.Ans"}, CaptureFormat::kAnsi},
      {{"-o", "o.ANSI"}, CaptureFormat::kAnsi},
      {{"-o", "o.Gif"}, CaptureFormat::kGif},
      {{"-o", "o.CAST"}, CaptureFormat::kCast},
      {{"-o", "o"}, CaptureFormat::kPng},
      {{"-o", "frames.d/o"}, CaptureFormat::kPng},
      {{"-o", ".hidden"}, CaptureFormat::kPng},
      {{"-o", "-"}, CaptureFormat::kPng},
      {{"-o", "o.jpg"}, std::nullopt},
      {{"-o", "o.txt.bak"}, std::nullopt},
      {{"--format", "png", "-o", "o.jpg"}, CaptureFormat::kPng},  // said outright
  };
  for (const Case& c : cases) {
    const std::string line = c.args[c.args.size() - 1];
    try {
      const CaptureOptions options = parse_capture_options(c.args);
      ASSERT_TRUE(c.format.has_value()) << line << " was taken";
      EXPECT_EQ(options.format, *c.format) << line;
    } catch (const command_line::UsageError& e) {
      EXPECT_FALSE(c.format.has_value()) << line << ": " << e.what();
      // A refusal lists the accepted extensions.
      EXPECT_NE(std::string(e.what()).find(".png, .txt, .ans, .gif or .cast"), std::string::npos) << e.what();
    }
  }
}

TEST(CaptureTool, NoPictureBytesGoToATerminal) {
  struct Case {
    std::vector<std::string> args;
    bool refused;
  };
  // PNG and GIF bytes are refused on a terminal standard output; text, ANSI and cast are written
  // there.
  const Case cases[] = {
      {{"--wait", "1", "-o", "-"}, true},
      {{"--wait", "1", "--format", "png", "-o", "-"}, true},
      {{"--keys", "a", "--format", "gif", "--pause", "0.1", "-o", "-"}, true},
      {{"--wait", "1", "--format", "text", "-o", "-"}, false},
      {{"--wait", "1", "--format", "ansi", "-o", "-"}, false},
      {{"--keys", "a", "--format", "cast", "--pause", "0.1", "-o", "-"}, false},
  };
  for (const Case& c : cases) {
    const std::string line = c.args[c.args.size() - 3] + " " + c.args[c.args.size() - 2];
    for (const bool terminal : {true, false}) {
      std::ostringstream out, err;
      // Terminals tells the tool whether standard output is a terminal, so both cases run without
      // a real one.
      const int status = run_capture_tool(c.args, script::run, out, err, Terminals{.out = terminal});
      // Refused means status 2 and nothing written; off a terminal every case succeeds.
      if (c.refused && terminal) {
        EXPECT_EQ(status, 2) << line;
        EXPECT_EQ(out.str(), "") << line;
        EXPECT_NE(err.str().find("to a terminal"), std::string::npos) << err.str();
      } else {
        EXPECT_EQ(status, 0) << line << (terminal ? " to a terminal" : "") << ": " << err.str();
        EXPECT_FALSE(out.str().empty()) << line;
      }
    }
  }
}

// A recording shows how far it has come on standard error while that is a
// terminal, on one line it clears at the end; elsewhere it says nothing.
TEST(CaptureTool, ARecordingShowsItsProgressOnATerminal) {
  const auto dir = scratch("progress");
  for (const char* format : {"gif", "cast"}) {
    for (const bool terminal : {true, false}) {
      SCOPED_TRACE(std::string(format) + (terminal ? " to a terminal" : ""));
      std::ostringstream out, err;
      const std::vector<std::string> args = {"--keys", "a", "--pause", "1", "-o",
                                             (dir / (std::string("run.") + format)).string()};
      ASSERT_EQ(run_capture_tool(args, script::run, out, err, Terminals{.err = terminal}), 0) << err.str();
      const std::string said = err.str();
      if (!terminal) {
        EXPECT_EQ(said, "");
        continue;
      }
      // Progress lines start with '\r' so each overwrites the last, running from 0 % to 100 %.
      EXPECT_TRUE(said.starts_with("\rdrevakosh-capture: recording 2 s, 0 %")) << said;
      EXPECT_NE(said.find("\rdrevakosh-capture: recording 2 s, 100 %"), std::string::npos) << said;
      // The line is cleared with '\r' and erase-to-end-of-line, and no newline is ever written.
      EXPECT_TRUE(said.ends_with("\r\x1b[K")) << "the line is left behind";
      EXPECT_EQ(said.find('\n'), std::string::npos);
    }
  }
}

TEST(CaptureTool, HelpListsTheNotationAndExamples) {
  const ToolRun run = run_tool({"--help"});
  // Help goes to standard output with status 0 and nothing on standard error.
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.err.empty());
  for (const char* part : {"Usage: drevakosh-capture", "--keys", "--time", "--wait", "--format", "--blink-phase",
                           "<lt> or <<>", "<ctrl-a>", "Examples:", "console-data"}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
  }
}

TEST(CaptureTool, WritesTheFormatsItIsAskedFor) {
  const auto dir = scratch("formats");
  // PNG of the title screen.
  ASSERT_EQ(run_tool({"--wait", "1", "-o", (dir / "title.png").string()}).status, 0);
  const DecodedPng png = decode_png(read_file(dir / "title.png"));
  EXPECT_EQ(png.width, kImageWidth);
  EXPECT_EQ(png.height, kImageHeight);
  // The top-left pixel is black and cell (1, 24) is light grey in the picture of the title screen.
  EXPECT_EQ(png.at(0, 0), kBlack);
  EXPECT_EQ(png.at(cell_x(1), cell_y(24)), kLightGrey);

  // The end, as text on standard output: the error report under the menu.
  const ToolRun text = run_tool({"--keys", "<enter><esc>N", "--format", "text", "-o", "-"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(lines_of(text.out)[14].substr(0, 26), "Error 53 at pgm-ctr: 10566");

  // Every wait into a folder: title, notice, menu, and the end.
  const auto all = dir / "all";
  // Two spaces pass three waits before the end, giving one file per wait plus end.txt.
  ASSERT_EQ(run_tool({"--keys", "  ", "--wait", "all", "--format", "text", "-o", all.string()}).status, 0);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(all)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"end.txt", "wait-001.txt", "wait-002.txt", "wait-003.txt"}));
  // The end's text equals wait 3's, and wait 1's equals screen_text of the same screen, so text
  // files are screen_text output.
  EXPECT_EQ(read_file(all / "wait-003.txt"), read_file(all / "end.txt"));
  EXPECT_EQ(read_file(all / "wait-001.txt"), console::screen_text(screen_at_wait({}, 1)));
}

TEST(CaptureTool, PicturesMatchTheOnesInTheReadme) {
  // The README's screenshots (make screenshots): the same keys and waits
  // give the same pixels.
  struct Case {
    const char* keys;
    const char* wait;
    const char* file;
  };
  const std::string enters_8 = [] { std::string s; for (int i = 0; i < 8; ++i) s += "<enter>"; return s; }();
  const std::string enters_41 = [] { std::string s; for (int i = 0; i < 41; ++i) s += "<enter>"; return s; }();
  // Two enters and Y start the story; 8 or 41 more enters reach waits 12 and 45.
  const std::string story_8 = "<enter><enter>Y" + enters_8;
  const std::string story_41 = "<enter><enter>Y" + enters_41;
  const Case cases[] = {
      {"", "1", "title.png"},
      {"<enter>", "2", "notice.png"},
      {"<enter><enter>", "3", "menu.png"},
      {"<enter><enter>T", "4", "colour-test.png"},
      {story_8.c_str(), "12", "dialogue.png"},
      {story_41.c_str(), "45", "closing-note.png"},
  };
  const auto dir = scratch("readme_pictures");
  for (const Case& c : cases) {
    const auto out = dir / c.file;
    ASSERT_EQ(run_tool({"--keys", c.keys, "--wait", c.wait, "-o", out.string()}).status, 0) << c.file;
    const DecodedPng got = decode_png(read_file(out));
    // The reference pictures are read from docs/screenshots under the source directory.
    const DecodedPng want = decode_png(read_file(std::filesystem::path(DREVAKOSH_SOURCE_DIR) / "docs/screenshots" / c.file));
    ASSERT_EQ(got.width, want.width) << c.file;
    ASSERT_EQ(got.height, want.height) << c.file;
    // The whole pixel buffers must be equal.
    EXPECT_TRUE(got.rgb == want.rgb) << c.file << " differs from the README's picture";
  }
}

}  // namespace
}  // namespace tools
