#include "terminal/locale_check.h"

#include <gtest/gtest.h>

namespace terminal {
namespace {

TEST(LocaleCheck, OnlyAUtf8CharacterSetDrawsThePicture) {
  struct Case {
    LocaleCharset charset;
    bool refused;
  };
  const Case cases[] = {
      {{"UTF-8", "C.UTF-8"}, false},
      {{"utf8", "en_GB.utf8"}, false},
      {{"ANSI_X3.4-1968", ""}, true},            // no locale set: C
      {{"ANSI_X3.4-1968", "POSIX"}, true},
      {{"ISO-8859-1", "de_DE.ISO-8859-1"}, true},
      {{"ISO-8859-15", "de_DE.UTF-8@euro"}, true},  // the codeset decides where the locale could be set
      // Not installed, so not set: the name tells.
      {{std::nullopt, "xx_YY.UTF-8"}, false},
      {{std::nullopt, "de_DE.utf8@euro"}, false},
      {{std::nullopt, "de_DE.ISO-8859-1"}, true},
      {{std::nullopt, "UTF-8"}, true},  // no dot: no character set named
      {{std::nullopt, ""}, true},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> refusal = locale_refusal(c.charset);
    EXPECT_EQ(refusal.has_value(), c.refused) << c.charset.codeset.value_or("(none)") << " / " << c.charset.name;
    if (refusal) {
      EXPECT_EQ(refusal->find('\n'), std::string::npos);
      EXPECT_NE(refusal->find(c.charset.codeset.value_or(c.charset.name.empty() ? "C" : c.charset.name)), std::string::npos)
          << *refusal;
      EXPECT_NE(refusal->find("LC_ALL=C.UTF-8 drevakosh"), std::string::npos) << *refusal;
    }
  }
}

}  // namespace
}  // namespace terminal
