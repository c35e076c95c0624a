// A console bitmap font in the PSF version 1 format, as the Linux console
// keeps them, read from its gzip-compressed file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tools {

// The font the captures use: 8 x 16 glyphs in code page 437 order.
inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";
inline constexpr const char* kFontPackage = "console-data";

// The most a font file may hold, unpacked. The glyphs of a PSF1 font of
// 8 x 16 take 8 KiB at most (512 glyphs of 16 bytes), and the Unicode
// tables of the console fonts a few KiB more (console-data's largest font
// is under 12 KiB): anything larger is no such font, and is not read on.
inline constexpr std::size_t kMaxFontBytes = 64 * 1024;

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 256 glyphs of 8 x 16 pixels. Row r of glyph g is one byte, the leftmost
// pixel in bit 7.
struct PsfFont {
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 16;
  std::array<std::array<std::uint8_t, kHeight>, 256> glyphs{};

  bool pixel(std::uint8_t glyph, int row, int column) const {  // 0-based
    return ((glyphs[glyph][static_cast<std::size_t>(row)] >> (7 - column)) & 1) != 0;
  }
};

// Loads a PSF1 font (plain or gzip-compressed) of at least 256 glyphs of
// 8 x 16 and checks by its Unicode table that glyphs 1-255 are those of
// code page 437. Throws FontError saying what is wrong: a file that does
// not exist (naming the package that installs it for kDefaultFontPath), a
// file that is no PSF font (told by its first bytes), a font larger than
// kMaxFontBytes (unpacked, refused once that much has been read).
PsfFont load_psf_font(const std::string& path);

// The same from the bytes of an uncompressed PSF1 file.
PsfFont parse_psf_font(const std::string& bytes, const std::string& name);

}  // namespace tools
