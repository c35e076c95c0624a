/*
 * Tests Keyboard reading from a scripted headless source. Flag value 64 swaps letter case on new
 * keys. Keys queued by one wait answer later reads before the source is waited on again. Counts
 * are checked before any key is taken, and a source with no keys left ends the program by throwing
 * ProgramEnd.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include "headless/scripted.h"

namespace console {
namespace {

TEST(Keyboard, CapsLockSwapsLettersOnly) {
  headless::ScriptedKeys source({'y', 'Y', '1', '[', 0, 3});
  Keyboard keyboard(source);
  // With 64 set, only 'y' and 'Y' change case; the digit, the bracket, NUL and code 3 pass through
  // unchanged.
  keyboard.set_flags(64);
  const char* expected[] = {"Y", "y", "1", "[", std::string_view("\0", 1).data(), "\x03"};
  for (int i = 0; i < 6; ++i) {
    const StringValue key = keyboard.read_keys(1);
    ASSERT_EQ(key.size(), 1u);
    EXPECT_EQ(key[0], static_cast<std::uint8_t>(expected[i][0])) << i;
  }
}

TEST(Keyboard, TypeAheadAnswersTheNextWaitsInOrder) {
  headless::ScriptedKeys source({'a', 'b', 'c'});
  source.typed_ahead = true;
  Keyboard keyboard(source);
  EXPECT_EQ(keyboard.read_keys(1), text("a"));
  EXPECT_EQ(source.waits(), 1);
  EXPECT_EQ(keyboard.read_keys(2), text("bc"));
  // The queue filled by the first wait answers this read, so the wait count stays at 1.
  EXPECT_EQ(source.waits(), 1);  // taken from the queue without waiting
}

TEST(Keyboard, CountChecksComeBeforeAnyKey) {
  headless::ScriptedKeys source({'a'});
  Keyboard keyboard(source);
  EXPECT_TRUE(keyboard.read_keys(0).empty());
  // A count of -1 gives code 5 and 32751 gives 15. Both are refused before waiting, so 'a' is
  // still there for the read at the end.
  for (auto [count, code] : {std::pair<std::int16_t, int>{-1, 5}, {32751, 15}}) {
    try {
      keyboard.read_keys(count);
      ADD_FAILURE() << count;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code(), code);
    }
  }
  EXPECT_EQ(source.waits(), 0);
  EXPECT_EQ(keyboard.read_keys(1), text("a"));
}

TEST(Keyboard, EndOfInputEndsTheProgram) {
  headless::ScriptedKeys source;
  Keyboard keyboard(source);
  EXPECT_THROW(keyboard.read_keys(1), ProgramEnd);
}

TEST(Keyboard, FlagsRangeCheck) {
  headless::ScriptedKeys source;
  Keyboard keyboard(source);
  keyboard.set_flags(64);
  // Both 256 and -1 are refused with code 6, and the flags keep the 64 set before the attempt.
  for (std::int16_t bad : {std::int16_t{256}, std::int16_t{-1}}) {
    try {
      keyboard.set_flags(bad);
      ADD_FAILURE() << bad;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code(), 6);
    }
    EXPECT_EQ(keyboard.flags().value, 64);
  }
}

}  // namespace
}  // namespace console

namespace console {
namespace {

TEST(Keyboard, ResumedKeysKeepTheirCase) {
  headless::ScriptedKeys source({'y'});
  Keyboard keyboard(source);
  // Keys handed to resume are queued as given, so "Ab" reads back unchanged under caps lock; only
  // 'y', which comes from the source afterwards, becomes 'Y'.
  keyboard.resume(KeyboardFlags{KeyboardFlags::kCapsLock}, {'A', 'b'});
  EXPECT_EQ(keyboard.read_keys(2), text("Ab"));
  EXPECT_EQ(keyboard.read_keys(1), text("Y"));  // new keys get the lock state
}

}  // namespace
}  // namespace console
