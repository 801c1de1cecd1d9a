#include "base/data_regex.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
