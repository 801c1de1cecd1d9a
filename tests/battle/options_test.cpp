#include "battle/options.h"

#include <gtest/gtest.h>

#include "base/registry_store.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace ostrel::battle;

TEST(BattleOptions, DefaultsAreNeverAddedOnlyRestored) {
  test_support::temp_roots_t roots;
  options::reset_defaults();
  read_options();
  EXPECT_EQ(options::sort_mode, 2u);
  EXPECT_EQ(options::text_visible, 1u);
  write_options();
  EXPECT_FALSE(RegValueExists("main", "BtlSortMode"));
  options::sort_mode = 3;
  write_options();
  EXPECT_EQ(RegReadDwordOr("main", "BtlSortMode"), 3u);
  options::sort_mode = 2;
  write_options();
  ASSERT_TRUE(RegValueExists("main", "BtlSortMode"));
  EXPECT_EQ(RegReadDwordOr("main", "BtlSortMode"), 2u);
  EXPECT_FALSE(RegValueExists("main", "BtlSkipEnable"));
  RegWriteDword("main", "BtlSkipEnable", 1);
  read_options();
  EXPECT_EQ(options::skip_enable, 1u);
  options::reset_defaults();
}

}  // namespace
