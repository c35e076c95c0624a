// The terminal program draws the screen's lines, boxes and shades as UTF-8
// characters; a locale whose character set is another cannot show them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace terminal {

// What the locale of LC_CTYPE says of the character set: the codeset when
// the locale could be set (nl_langinfo(CODESET)), otherwise none, with the
// name asked for (LC_ALL, else LC_CTYPE, else LANG; empty when none is set).
struct LocaleCharset {
  std::optional<std::string> codeset;
  std::string name;
};
// This process's; the locale of LC_CTYPE is put back as it was.
LocaleCharset locale_charset();

// Whether a codeset or a locale's name is UTF-8 ("UTF-8", "utf8", in any
// case; in a name after the dot: "en_GB.UTF-8", "C.utf8").
bool is_utf8_codeset(std::string_view codeset);
bool names_utf8(std::string_view locale_name);

// None where the picture can be drawn: a UTF-8 codeset, or a locale that
// could not be set (not installed) but is named UTF-8. Otherwise the one
// line that says why not and how to run it.
std::optional<std::string> locale_refusal(const LocaleCharset& charset);

}  // namespace terminal
