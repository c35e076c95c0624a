#include "tools/psf_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/cp437.h"

namespace tools {

namespace {

// PSF version 1 header: magic 0x36 0x04, mode, bytes per glyph.
constexpr std::uint8_t kMagic0 = 0x36;
constexpr std::uint8_t kMagic1 = 0x04;
constexpr std::uint8_t kMode512 = 0x01;
constexpr std::uint8_t kModeHasTable = 0x02;
constexpr std::size_t kHeaderBytes = 4;
// In the Unicode table: 0xFFFF ends a glyph's entry, 0xFFFE starts its
// combining sequences.
constexpr std::uint16_t kEntryEnd = 0xFFFF;
constexpr std::uint16_t kSequenceStart = 0xFFFE;

std::string hex(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// What a file that does not begin as a PSF version 1 font is.
std::string not_psf(const std::string& name) {
  return "font " + name + " is not a PSF font (version 1, as the console fonts of " + kFontPackage + " are)";
}

}  // namespace

PsfFont parse_psf_font(const std::string& bytes, const std::string& name) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  if (bytes.size() < kHeaderBytes || byte(0) != kMagic0 || byte(1) != kMagic1) throw FontError(not_psf(name));
  const std::uint8_t mode = byte(2);
  const std::size_t glyph_bytes = byte(3);
  const std::size_t count = (mode & kMode512) != 0 ? 512 : 256;
  if (glyph_bytes != PsfFont::kHeight) {
    throw FontError("font " + name + " has glyphs of 8x" + std::to_string(glyph_bytes) + ", not 8x16");
  }
  const std::size_t table_start = kHeaderBytes + count * glyph_bytes;
  if (bytes.size() < table_start) throw FontError("font " + name + " is cut short");
  if ((mode & kModeHasTable) == 0) {
    throw FontError("font " + name + " has no Unicode table, so its code page cannot be checked");
  }

  PsfFont font;
  for (std::size_t g = 0; g < 256; ++g) {
    for (std::size_t r = 0; r < PsfFont::kHeight; ++r) font.glyphs[g][r] = byte(kHeaderBytes + g * glyph_bytes + r);
  }

  // Each glyph's entry lists the code points it shows; glyph g must show
  // code page 437's character g. Glyph 0 is a blank on the screen and
  // fonts disagree on what they call it, so it is not checked.
  std::size_t at = table_start;
  for (std::size_t g = 0; g < 256; ++g) {
    bool found = false;
    bool in_sequences = false;
    while (true) {
      if (at + 2 > bytes.size()) throw FontError("font " + name + ": its Unicode table is cut short");
      const auto value = static_cast<std::uint16_t>(byte(at) | (byte(at + 1) << 8));
      at += 2;
      if (value == kEntryEnd) break;
      if (value == kSequenceStart) in_sequences = true;
      if (!in_sequences && value == console::kCp437ToUnicode[g]) found = true;
    }
    if (g != 0 && !found) {
      throw FontError("font " + name + " is not in code page 437 order: glyph " + std::to_string(g) + " is not " +
                      hex(console::kCp437ToUnicode[g]));
    }
  }
  return font;
}

PsfFont load_psf_font(const std::string& path) {
  // gzopen reads plain files too.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (errno == ENOENT) {
      // Only the package's own font is one that installing it would bring.
      throw FontError("font " + path + " does not exist" +
                      (path == kDefaultFontPath ? std::string("; install the Debian package ") + kFontPackage +
                                                      " (apt-get install " + kFontPackage + ")"
                                                : std::string()));
    }
    throw FontError("cannot open font " + path + ": " + std::strerror(errno));
  }
  // Read with a bound: a file that goes on (a device, a pipe, a compressed
  // file that unpacks to far more) is refused as soon as it passes it.
  std::string bytes;
  std::vector<char> buffer(16384);
  while (true) {
    // Anything else is told by its first bytes, before its size.
    if (bytes.size() >= 2 &&
        (static_cast<std::uint8_t>(bytes[0]) != kMagic0 || static_cast<std::uint8_t>(bytes[1]) != kMagic1)) {
      gzclose(file);
      throw FontError(not_psf(path));
    }
    if (bytes.size() > kMaxFontBytes) {
      gzclose(file);
      throw FontError("font " + path + " is larger than an 8x16 PSF font can be (more than " +
                      std::to_string(kMaxFontBytes / 1024) + " KiB)");
    }
    const int n = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n < 0) {
      int zerr = 0;
      const std::string message = gzerror(file, &zerr);
      gzclose(file);
      throw FontError("cannot read font " + path + ": " + message);
    }
    if (n == 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
  }
  gzclose(file);
  return parse_psf_font(bytes, path);
}

}  // namespace tools
