/*
 * Checks a shared, reference-counted text and the conversions between CP932 and wide text built on
 * it. Copies point at one block, which several threads may copy and release at once, while
 * comparison and hashing go by content.
 */
#include "core/string_cast.h"

#include <thread>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

namespace {

using ostrel::basic_string_t;

TEST(SharedText, EmptyTextsAreNullAndCopiesShare) {
  // A null pointer with a length, a measured "" and a length of 0 must all end as the same empty
  // value.
  const basic_string_t empties[] = {basic_string_t(), basic_string_t(nullptr, 5), basic_string_t("", -1),
                                    basic_string_t("abc", 0)};
  for (const auto& e : empties) {
    EXPECT_TRUE(e.empty());
    EXPECT_STREQ(e.c_str(), "");
    EXPECT_EQ(e, basic_string_t());
    EXPECT_NE(e, basic_string_t("a"));
  }
  // The explicit length keeps the zero in the middle; measuring would stop at 2.
  basic_string_t a("ab\0cd", 5);
  EXPECT_EQ(a.size(), 5u);
  basic_string_t b = a;
  EXPECT_EQ(b.c_str(), a.c_str());  // shared block
  EXPECT_EQ(basic_string_t("main"), basic_string_t("main", 4));
  EXPECT_NE(basic_string_t("main"), basic_string_t("Main"));

  basic_string_t f;
  f.format("%s-%03d", "save", 7);
  EXPECT_STREQ(f.c_str(), "save-007");
  f.format("%s", "");
  EXPECT_TRUE(f.empty());
}

TEST(SharedText, CopiesAndReleasesOnManyThreads) {
  basic_string_t shared("shared between threads");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        // The copy takes a reference and the move passes it on, so each round must release exactly
        // one.
        basic_string_t copy = shared;
        basic_string_t moved = std::move(copy);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_STREQ(shared.c_str(), "shared between threads");
}

TEST(SharedText, HashSamplesTheText) {
  // Short texts hash every byte: 0x811C9DC5, then byte ^ (h * 16777619).
  std::uint32_t expected = 0x811C9DC5u;
  for (unsigned char c : std::string("abc")) expected = c ^ (expected * 16777619u);
  EXPECT_EQ(basic_string_t("abc").hash(), expected);
  EXPECT_EQ(basic_string_t().hash(), 0x811C9DC5u);
  std::unordered_set<basic_string_t> set{basic_string_t("x"), basic_string_t("y"), basic_string_t("x")};
  EXPECT_EQ(set.size(), 2u);
}

TEST(StringCast, ConvertsBetweenCp932AndWide) {
  // U+8868 is the two bytes 95 5C, the second equal to a backslash. The expected literal is split
  // because `b` would otherwise be read as another hex digit.
  basic_string_t narrow = string_cast_t<char, wchar_t>(L"a\u8868b");
  EXPECT_EQ(narrow.view(), "a\x95\x5C" "b");
  std::wstring wide = string_cast_t<wchar_t, char>("\x95\x5C");
  EXPECT_EQ(wide, L"\u8868");
  using narrow_t = string_cast_t<char, wchar_t>;
  using widen_t = string_cast_t<wchar_t, char>;
  EXPECT_TRUE(narrow_t(L"").str().empty());
  EXPECT_TRUE(widen_t("", std::size_t{0}).str().empty());
  // A character outside CP932 keeps its place as one replacement character.
  basic_string_t replaced = string_cast_t<char, wchar_t>(L"x\U0001F600y");
  EXPECT_EQ(replaced.view(), "x?y");
  // The view need not end with a zero.
  EXPECT_EQ(widen_t("abcdef", 3).str(), L"abc");
}

}  // namespace
