#include "base/data_regex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"

namespace {

using ostrel::data_regex_t;

TEST(DataRegex, ReplacesEveryMatch) {
  const data_regex_t r(L"B[0-9]", "test table");
  EXPECT_TRUE(r.compiled());
  EXPECT_EQ(r.replace_all(L"B1 + B2 / C3", L"X"), L"X + X / C3");
  EXPECT_EQ(r.replace_all(L"", L"X"), L"");
}

TEST(DataRegex, APatternThatDoesNotCompileIsLoggedAndMatchedAsItStands) {
  test_support::log_capture_t log;
  const data_regex_t r(L"[B1", "test table");
  EXPECT_FALSE(r.compiled());
  EXPECT_NE(log.text().find("test table: the pattern \"[B1\" does not compile"), std::string::npos) << log.text();
  EXPECT_EQ(r.replace_all(L"[B1/[B1[B", L"$&"), L"$&/$&[B");
  EXPECT_EQ(data_regex_t(L"(", "t").replace_all(L"(()", L""), L")");
  // An empty pattern that does not compile cannot happen; an empty one that
  // does matches everywhere, as the library has it.
  EXPECT_TRUE(data_regex_t(L"", "t").compiled());
}

TEST(DataRegex, ReplacementFormatsGroupsAndWholeMatches) {
  const data_regex_t r(L"(\\w)(\\d)?-", "test table");
  // $& the match, $1/$2 its groups (unset: nothing), $` and $' around it, $$ a dollar.
  EXPECT_EQ(r.replace_all(L"a1-b-", L"[$2$1|$&|$$]"), L"[1a|a1-|$][b|b-|$]");
  EXPECT_EQ(r.replace_all(L"x a- y", L"<$`|$'>"), L"x <x | y> y");
  EXPECT_EQ(r.replace_all(L"a-", L"$9$"), L"$");
  EXPECT_EQ(r.group(L"a1-", 2), L"1");
  EXPECT_EQ(r.group(L"b-", 2), L"");
  EXPECT_EQ(r.group(L"a1-x", 1), std::nullopt) << "the whole text must match";
  EXPECT_EQ(r.group(L"a1-", 3), std::nullopt);
  EXPECT_TRUE(data_regex_t(L"a|ab", "t").match(L"ab")) << "an alternative that ends the text";
  EXPECT_FALSE(data_regex_t(L"a$", "t").search(L"a\n")) << "$ is the end of the text only";
  EXPECT_FALSE(data_regex_t(L"a.b", "t").search(L"a\rb")) << ". stops at line ends";
  EXPECT_EQ(data_regex_t(L"x*", "t").find_all(L"axxb"),
            (std::vector<std::wstring>{L"", L"xx", L"", L""}));
  EXPECT_EQ(data_regex_t(L"x*", "t").replace_all(L"ab", L"-"), L"-a-b-");
  EXPECT_EQ(data_regex_t(L"[\\x{3042}-\\x{3093}]+", "t").replace_all(L"a\u3042\u3044b", L"*"), L"a*b");
}

// Texts from scripts and data may be long: the matcher keeps its backtracking
// off the stack, and one that would backtrack without end gives up and leaves
// the text as it is.
TEST(DataRegex, LongTextsAreMatchedInBoundedStackAndTime) {
  const std::wstring million(1000000, L'a');
  EXPECT_EQ(data_regex_t(L"\\[a*\\]", "t").replace_all(L"[" + million + L"]", L""), L"");
  EXPECT_TRUE(data_regex_t(L"^[ab]*$", "t").match(million));
  // A group repeated a million times needs more memory than a match may
  // take: it answers or gives up, but never overflows the stack.
  (void)data_regex_t(L"^(a|b)*$", "t").match(million);
  EXPECT_EQ(data_regex_t(L"(.+?)x", "t").group(million + L"x", 1)->size(), million.size());
  const std::wstring hard = std::wstring(40, L'a') + L"b";
  const data_regex_t backtracking(L"(a+)+$", "t");
  EXPECT_EQ(backtracking.replace_all(hard, L"-"), hard);
  EXPECT_EQ(backtracking.find_all(hard), std::nullopt);
  EXPECT_FALSE(backtracking.search(hard));
}

}  // namespace
