/*
 * Tests for the helpers that match typed text and read key, mouse and pad edges. The text tests
 * hand take_typed_suffix a fixed-size char buffer and check both its answer and what it leaves
 * behind. The button and key tests feed two readings through frame_input_t::step, older first,
 * because an edge exists only as the difference between the last two polls.
 */
#include "battle/input/input_tests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/frame_input.h"

namespace {

using ostrel::battle::take_typed_suffix;
using ostrel::battle::typed_text_size;

TEST(TypedSuffix, MatchesWithoutCaseThenEmptiesTheBuffer) {
  char buffer[typed_text_size] = "xxUU";
  EXPECT_TRUE(take_typed_suffix(buffer, "uu"));
  EXPECT_EQ(buffer[0], '\0');
  // The match consumed the text, so one typed word cannot trigger twice.
  EXPECT_FALSE(take_typed_suffix(buffer, "uu"));
}

TEST(TypedSuffix, MismatchesKeepTheBuffer) {
  struct case_t {
    const char* name;
    const char* typed;
    const char* text;
  };
  // '[' (0x5B) and '{' (0x7B) differ by 0x20, just like 'A' and 'a', so folding that bit blindly
  // would match the third row.
  const case_t cases[] = {
      {"other ending", "abcd", "cc"},
      {"longer than typed", "ab", "xab"},
      {"case folds only letters", "a[", "A{"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[typed_text_size] = {};
    std::strcpy(buffer, c.typed);
    EXPECT_FALSE(take_typed_suffix(buffer, c.text));
    EXPECT_STREQ(buffer, c.typed);
  }
}

TEST(TypedSuffix, NullTextClearsTheWholeBuffer) {
  char buffer[typed_text_size];
  std::memset(buffer, 'z', sizeof buffer);
  EXPECT_FALSE(take_typed_suffix(buffer, nullptr));
  // Every byte is checked, since zeroing only the first would already make an empty string.
  for (const char c : buffer) EXPECT_EQ(c, '\0');
}

TEST(TypedSuffix, AFullUnterminatedBufferIsReadToItsEnd) {
  char buffer[typed_text_size];
  std::memset(buffer, 'q', sizeof buffer);
  // The 'k' takes the last slot, leaving no terminator to stop at; the array size has to bound the
  // read.
  buffer[typed_text_size - 1] = 'k';
  EXPECT_TRUE(take_typed_suffix(buffer, "QK"));
}

TEST(ButtonEdges, MouseAndPadButtonsReadTheTwoPolls) {
  ostrel::input_info::frame_input_t input;
  ostrel::input_info::reading_t before;
  before.mouse[1] = true;  // right: released at the next frame
  input.step(before);
  ostrel::input_info::reading_t now;
  now.mouse[0] = true;  // left: pressed
  now.pad[127] = true;
  input.step(now);
  EXPECT_TRUE(ostrel::battle::mouse_button_released(input, 1));
  EXPECT_FALSE(ostrel::battle::mouse_button_released(input, 0));
  EXPECT_TRUE(ostrel::battle::mouse_button_pressed(input, 0));
  EXPECT_FALSE(ostrel::battle::mouse_button_pressed(input, 8));
  EXPECT_TRUE(ostrel::battle::pad_button_held(input, 127));
  EXPECT_FALSE(ostrel::battle::pad_button_held(input, 128));
  EXPECT_FALSE(ostrel::battle::pad_button_held(input, -1));
  // An input that has never been stepped has no earlier poll, so it reports no release.
  EXPECT_FALSE(ostrel::battle::mouse_button_released(ostrel::input_info::frame_input_t{}, 1));
}

// A key counts as pressed when it or its left/right twin went down at this
// poll; a key held from before, or a key without a twin, does not borrow.
TEST(KeyEdges, AKeyOrItsTwinPressedNow) {
  constexpr int kLeftCtrl = 29, kRightCtrl = 157, kLeftShift = 42, kRightShift = 54, kA = 30, kB = 48;
  const struct {
    const char* name;
    std::vector<int> before, now;
    int asked;
    bool pressed;
  } cases[] = {
      {"the key itself", {}, {kLeftCtrl}, kLeftCtrl, true},
      {"its twin", {}, {kRightCtrl}, kLeftCtrl, true},
      {"the twin of a right key", {}, {kLeftShift}, kRightShift, true},
      {"the twin held from before", {kRightCtrl}, {kRightCtrl}, kLeftCtrl, false},
      {"a key without a twin", {}, {kB}, kA, false},
      {"code 0", {}, {0}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh input per row keeps one row's keys out of the next row's earlier poll.
    ostrel::input_info::frame_input_t input;
    ostrel::input_info::reading_t before, now;
    for (const int k : c.before) before.keys[static_cast<std::size_t>(k)] = true;
    for (const int k : c.now) now.keys[static_cast<std::size_t>(k)] = true;
    input.step(before);
    input.step(now);
    EXPECT_EQ(ostrel::battle::key_just_pressed(input, c.asked), c.pressed);
  }
}

}  // namespace
