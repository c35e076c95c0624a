#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace terminal {
namespace {

TEST(BackgroundColour, OnlyAColourIsTakenFromTheReply) {
  struct Case {
    std::string reply;
    bool colour;
  };
  const Case cases[] = {
      {"rgb:1e1e/1e1e/1e1e", true},
      {"rgb:ff/00/a", true},
      {"rgb:F/FfF/0000", true},
      {"rgba:0000/0000/0000/ffff", true},
      {"#1e1e1e", true},
      {"#abc", true},
      {"#000011112222", true},
      {"", false},
      {"rgb:", false},
      {"rgb:12/34", false},
      {"rgb:1/2/3/4", false},
      {"rgb:12345/0/0", false},
      {"rgb:/00/00", false},
      {"rgb:00/00/", false},
      {"rgb:0g/00/00", false},
      {"rgba:00/00/00", false},
      {"RGB:00/00/00", false},
      {"#12345", false},
      {"#1234567890abc", false},
      {"rgb:" + std::string(300, 'f') + "/0000/0000", false},
      {"rgb:00/00/00\x1b]0;title", false},
      {std::string(400, 'x'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_background_colour(c.reply), c.colour) << c.reply;
  }
}

}  // namespace
}  // namespace terminal
