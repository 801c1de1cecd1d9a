#include "battle/input/input_tests.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/input/di_application.h"

namespace {

using ostrel::battle::take_typed_suffix;
using ostrel::battle::typed_text_size;

TEST(TypedSuffix, MatchesWithoutCaseThenEmptiesTheBuffer) {
  char buffer[typed_text_size] = "xxUU";
  EXPECT_TRUE(take_typed_suffix(buffer, "uu"));
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_FALSE(take_typed_suffix(buffer, "uu"));
}

TEST(TypedSuffix, MismatchesKeepTheBuffer) {
  struct case_t {
    const char* name;
    const char* typed;
    const char* text;
  };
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
  for (const char c : buffer) EXPECT_EQ(c, '\0');
}

TEST(TypedSuffix, AFullUnterminatedBufferIsReadToItsEnd) {
  char buffer[typed_text_size];
  std::memset(buffer, 'q', sizeof buffer);
  buffer[typed_text_size - 1] = 'k';
  EXPECT_TRUE(take_typed_suffix(buffer, "QK"));
}

class ButtonEdges : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DIApplication::Initialize(), S_OK); }
  void TearDown() override { DIApplication::Uninitialize(); }
};

TEST_F(ButtonEdges, MouseAndPadButtonsReadTheTwoPolls) {
  DIApplication* app = g_DIApplication;
  app->m_mousePrev.rgbButtons[1] = 0x80;  // right: released
  app->m_mouse.rgbButtons[0] = 0x80;      // left: pressed
  app->m_padState.joy.rgbButtons[127] = 0x80;
  EXPECT_TRUE(ostrel::battle::mouse_button_released(app, 1));
  EXPECT_FALSE(ostrel::battle::mouse_button_released(app, 0));
  EXPECT_TRUE(ostrel::battle::mouse_button_pressed(app, 0));
  EXPECT_FALSE(ostrel::battle::mouse_button_pressed(app, 8));
  EXPECT_TRUE(ostrel::battle::pad_button_held(app, 127));
  EXPECT_FALSE(ostrel::battle::pad_button_held(app, 128));
  EXPECT_FALSE(ostrel::battle::pad_button_held(app, -1));
  EXPECT_FALSE(ostrel::battle::mouse_button_released(nullptr, 1));
}

}  // namespace
