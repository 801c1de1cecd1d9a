/*
 * Checks that fresh ids differ and hold no zero word, and that an installed source decides their
 * words.
 */
#include "base/uid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Uid, FreshIdsDifferAndHaveNoZeroWord) {
  const ostrel::uid128_t a;
  const ostrel::uid128_t b;
  EXPECT_NE(std::memcmp(a.words, b.words, sizeof a.words), 0);
  for (std::uint32_t w : a.words) EXPECT_NE(w, 0u);
  EXPECT_NE(ostrel::uid32_t().value, 0u);
}

TEST(Uid, AnInstalledSourceFixesTheIds) {
  // The source is shared by the process, so the previous one is kept and put back below for later
  // tests.
  const auto previous = ostrel::set_uid_source([](std::uint32_t (&w)[4]) {
    w[0] = 9;
    w[1] = 8;
    w[2] = 7;
    w[3] = 6;
  });
  EXPECT_EQ(ostrel::uid32_t().value, 9u);
  EXPECT_EQ(ostrel::uid128_t().words[3], 6u);
  ostrel::set_uid_source(previous);
}

}  // namespace
