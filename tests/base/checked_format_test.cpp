/*
 * Checks format_checked, which takes a format and the one argument these tests give it, and either
 * formats like printf or refuses the whole format. The first test covers accepted formats with a
 * text or a number, the second covers refusals, and the last covers results longer than a small
 * buffer would hold.
 */
#include "base/checked_format.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/log_capture.h"

namespace {

using ostrel::format_checked;

TEST(CheckedFormat, ExpectedConversionsFormatAsPrintfWould) {
  struct case_t {
    const char* name;
    const char* format;
    const char* text;
    int number;
    // Picks which argument is passed: text when true, number when false.
    bool text_first;
    const char* expected;
  };
  const case_t cases[] = {
      {"text", "<%s>", "Sword", 0, true, "<Sword>"},
      {"width and flags", "[%-6s|]", "ab", 0, true, "[ab    |]"},
      {"percent", "100%% %s", "x", 0, true, "100% x"},
      {"extra arguments ignored", "plain", "x", 0, true, "plain"},
      {"number", "%d more", nullptr, 7, false, "7 more"},
      {"padded hex", "{%02x}", nullptr, 10, false, "{0a}"},
      {"signed", "%+d", nullptr, 3, false, "+3"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    const bool ok = c.text_first ? format_checked(out, c.format, {c.text}) : format_checked(out, c.format, {c.number});
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(CheckedFormat, UnexpectedDirectivesRefuseTheWholeFormat) {
  // The only argument is a text, so "%d" fails on its type and "%s %s" on its count; "%1000s" has
  // a four-digit width, whereas "%999d" is accepted below.
  const char* bad[] = {"%n",  "%s %s", "%d",    "%*s",  "%ls",          "%p", "%.*s",
                       "%f",  "%s%",   "%1$s", "%hhn", "%1000s", "%.1000s", "a%"};
  for (const char* format : bad) {
    SCOPED_TRACE(format);
    test_support::log_capture_t log;
    // Starts non-empty to show that a refusal clears the output.
    std::string out = "old";
    EXPECT_FALSE(format_checked(out, format, {"text"}));
    EXPECT_EQ(out, "");
    EXPECT_NE(log.text().find("format_checked: refused"), std::string::npos);
  }
  std::string out;
  EXPECT_FALSE(format_checked(out, "%s", {5}));
  // A null format counts as success with empty output.
  EXPECT_TRUE(format_checked(out, nullptr, {5}));
  EXPECT_EQ(out, "");
}

TEST(CheckedFormat, LongTextsAreNotCut) {
  const std::string long_text(3000, 'x');
  std::string out;
  ASSERT_TRUE(format_checked(out, "(%s)", {long_text.c_str()}));
  EXPECT_EQ(out, "(" + long_text + ")");
  // Width 999 pads the single digit with 998 spaces.
  ASSERT_TRUE(format_checked(out, "%999d|", {5}));
  EXPECT_EQ(out, std::string(998, ' ') + "5|");
}

}  // namespace
