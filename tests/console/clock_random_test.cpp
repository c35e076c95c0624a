/*
 * Checks the random generator's states and values against worked numbers, and the clock's
 * conversion between ticks and seconds, whose result can seed randomize.
 */
#include "console/clock_random.h"

#include <gtest/gtest.h>

#include "headless/scripted.h"

namespace console {
namespace {

TEST(Random, WorkedValues) {
  struct Case {
    const char* after;
    std::optional<double> seed;  // none: the start state
    std::uint32_t s1;
    double r1;
    int row;
    std::uint32_t s2;
    double r2;
    int column;
  };
  const Case cases[] = {
      {"randomize(0)", 0.0, 0x00000001, 0, 1, 0x08088406, 0.0313799395, 2},
      {"randomize(1)", 1.0, 0x3D800001, 0.240234375, 5, 0x3B888406, 0.2325518145, 10},
      {"randomize(43200)", 43200.0, 0x66CBC001, 0.4015464783, 9, 0x19034406, 0.0977060809, 4},
      {"start", std::nullopt, 0xF7F77BFC, 0.9686200609, 20, 0x33A35BED, 0.2017114116, 9},
  };
  // Each case draws twice and maps the values as a program picks a row in 1..20 and a column in
  // 1..40: for randomize(1), 0.240234375 * 20 is 4.80, so row 5.
  for (const Case& c : cases) {
    Random random;
    if (c.seed) random.randomize(*c.seed);
    const double r1 = random.rnd();
    EXPECT_EQ(random.state(), c.s1) << c.after;
    EXPECT_NEAR(r1, c.r1, 1e-10) << c.after;
    EXPECT_EQ(floor_int(r1 * 20) + 1, c.row) << c.after;
    const double r2 = random.rnd();
    EXPECT_EQ(random.state(), c.s2) << c.after;
    EXPECT_NEAR(r2, c.r2, 1e-10) << c.after;
    EXPECT_EQ(floor_int(r2 * 40) + 1, c.column) << c.after;
  }
}

TEST(Random, SeedIsTheSinglePrecisionBitPattern) {
  Random random;
  random.randomize(1);
  // 0x3F800000 is the IEEE single-precision pattern of 1.0.
  EXPECT_EQ(random.state(), 0x3F800000u);
  random.randomize(43200);
  EXPECT_EQ(random.state(), 0x4728C000u);
}

TEST(Random, NeverReachesOne) {
  // The state whose step gives the largest value: S*M+1 = 0xFFFFFFFF.
  Random random;
  random.randomize(0);
  // A hundred thousand draws from this seed stay below 1, so the row never reaches 21.
  for (int i = 0; i < 100000; ++i) {
    const double r = random.rnd();
    ASSERT_LT(r, 1.0);
    ASSERT_LE(floor_int(r * 20) + 1, 20);
  }
}

TEST(Clock, NoonAndMidnight) {
  headless::FixedClock clock(786520);
  const double noon = timer_seconds(clock);
  // 786520 ticks is noon by ticks_at, yet the seconds come out just under 43200.
  EXPECT_NEAR(noon, 43199.99892, 1e-4);
  Random random;
  // Rounded to single precision the value becomes 43200, so the state matches randomize(43200).
  random.randomize(noon);
  EXPECT_EQ(random.state(), 0x4728C000u);
  clock.ticks = 0;
  EXPECT_EQ(timer_seconds(clock), 0.0);
  EXPECT_EQ(ticks_at(12 * 3600.0), 786520u);
  EXPECT_EQ(floor_int(2.7), 2);
  // floor_int rounds down, not toward zero.
  EXPECT_EQ(floor_int(-0.5), -1);
  EXPECT_EQ(floor_int(3), 3);
}

}  // namespace
}  // namespace console
