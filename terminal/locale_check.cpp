/*
 * Finds the character set this process's locale would use and judges whether it is UTF-8.
 * locale_charset takes the locale name from the environment and gets the codeset by briefly
 * setting LC_CTYPE from the environment. locale_refusal trusts that codeset when there is one, and
 * otherwise the name's text after the dot.
 */
#include "terminal/locale_check.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>

namespace terminal {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

LocaleCharset locale_charset() {
  LocaleCharset charset;
  // The first variable that is set and not empty wins, so an empty LC_ALL falls through to
  // LC_CTYPE.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      charset.name = value;
      break;
    }
  }
  // The old locale is copied into a string before setlocale(LC_CTYPE, ""), which may overwrite the
  // buffer the returned pointer points into.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string before = current != nullptr ? current : "C";
  if (std::setlocale(LC_CTYPE, "") != nullptr) charset.codeset = nl_langinfo(CODESET);
  // Putting the old locale back leaves the rest of the process as it was.
  std::setlocale(LC_CTYPE, before.c_str());
  return charset;
}

bool is_utf8_codeset(std::string_view codeset) {
  const std::string c = lower(codeset);
  return c == "utf-8" || c == "utf8";
}

bool names_utf8(std::string_view locale_name) {
  const std::size_t dot = locale_name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view charset = locale_name.substr(dot + 1);
  charset = charset.substr(0, charset.find('@'));  // a modifier: "de_DE.UTF-8@euro"
  return is_utf8_codeset(charset);
}

std::optional<std::string> locale_refusal(const LocaleCharset& charset) {
  // A codeset, when known, outranks the name: "en_GB.UTF-8" that is not installed passes on its
  // name alone.
  if (charset.codeset ? is_utf8_codeset(*charset.codeset) : names_utf8(charset.name)) return std::nullopt;
  const std::string set = charset.codeset ? *charset.codeset : charset.name.empty() ? "C" : charset.name;
  return "the locale's character set is " + set +
         ", not UTF-8, and the screen's lines and shades need it; run it in a UTF-8 locale, for example "
         "LC_ALL=C.UTF-8 drevakosh";
}

}  // namespace terminal
