/*
 * Checks the small helpers behind actions: distances between areas, weighted picks and a shuffle.
 * The random helpers are tested by copying the engine, repeating the expected draws on the copy
 * and comparing both the results and the engine states. A helper that draws once too often or too
 * seldom therefore fails even when its result looks right.
 */
#include "battle/logic/action_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace ostrel::battle::logic;
using ostrel::Xorshift::weighted_entry_t;
using ostrel::Xorshift::xorshift_t;
using ostrel::stratum::rect_t;

// The far edges are exclusive: cells(3, 1, 2) is {3, 1, 5, 3} and covers x 3 to 4 and y 1 to 2.
rect_t cells(int x, int y, int size = 1) { return {x, y, x + size, y + size}; }

TEST(ActionHelpers, AreaDistances) {
  const struct {
    const char* name;
    rect_t a, b;
    std::int32_t chebyshev, sum;
  } cases[] = {
      {"two cells", cells(2, 3), cells(5, 1), 3, 5},
      {"the same cell", cells(4, 4), cells(4, 4), 0, 0},
      {"a cell and a larger area: its nearest corner", cells(0, 0), cells(3, 1, 2), 3, 4},
      {"the larger area first", cells(3, 1, 2), cells(0, 0), 3, 4},
      {"two larger areas: the nearest corner of the first", cells(0, 0, 2), cells(5, 0, 3), 4, 4},
  };
  // In the last case the first area ends at column 1 and the second starts at column 5, so both
  // distances are 4 and not the 5 between the two origins.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(area_distance(c.a, c.b), c.chebyshev);
    EXPECT_EQ(area_sum_distance(c.a, c.b), c.sum);
  }
  EXPECT_EQ(point_distance({2, 3}, {5, 1}), 3);
  // The true difference is 2^32 - 1, which does not fit in 32 signed bits.
  EXPECT_EQ(point_distance({INT32_MIN, 0}, {INT32_MAX, 0}), INT32_MAX) << "no overflow: the distance saturates";
}

TEST(ActionHelpers, WeightedPicks) {
  const std::vector<weighted_entry_t<int>> zeros{{0.0, 1}, {0.0, 2}, {0.0, 3}};
  const std::vector<weighted_entry_t<int>> list{{1.0, 10}, {2.0, 20}, {1.0, 30}};
  xorshift_t<64> engine{0x1234, 0x5678};
  EXPECT_EQ(weight_sum<int>(list), 4.0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(*weighted_pick<int>(engine, zeros, 0.0), 3) << "a total of 0 yields the last";

  // Taken after the picks above, so the comparison below covers the empty list alone.
  const xorshift_t<64> before = engine;
  EXPECT_EQ(weighted_pick<int>(engine, std::span<const weighted_entry_t<int>>{}, 1.0), nullptr);
  EXPECT_EQ(engine.state(), before.state()) << "an empty list draws nothing";

  // The pick follows one canonical draw walked down the list.
  xorshift_t<64> copy = engine;
  // With a total of 4 the weights 1, 2 and 1 put the limits at 1 and 3: a scaled draw of 2.5, for
  // instance, gives 20.
  const double u = copy.canonical() * 4.0;
  const int expected = u < 1.0 ? 10 : u < 3.0 ? 20 : 30;
  EXPECT_EQ(*weighted_pick<int>(engine, list, 4.0), expected);
  EXPECT_EQ(engine.state(), copy.state());

  xorshift_t<32> small{0x9abc};
  const std::vector<weighted_entry_t<int>> light{{0.5, 1}, {0.5, 2}};
  // The listed weights add up to 1 of a claimed total of 100, so the first entry would need a
  // scaled draw below 0.5.
  for (int i = 0; i < 20; ++i)
    EXPECT_NE(*pick_weighted_entry<int>(small, light, 100.0), 1) << "a draw past the listed weights takes the last";
}

TEST(ActionHelpers, ShufflesFromTheSecondElement) {
  xorshift_t<64> engine{0x1234, 0x5678};
  const xorshift_t<64> start = engine;
  std::vector<int> none, one{7};
  shuffle_from_second(engine, std::span<int>(none));
  shuffle_from_second(engine, std::span<int>(one));
  EXPECT_EQ(engine.state(), start.state()) << "nothing to shuffle, nothing drawn";

  std::vector<int> items{1, 2, 3, 4, 5, 6, 7, 8};
  shuffle_from_second(engine, std::span<int>(items));
  std::vector<int> again{1, 2, 3, 4, 5, 6, 7, 8};
  xorshift_t<64> replay = start;
  shuffle_from_second(replay, std::span<int>(again));
  EXPECT_EQ(items, again) << "the same engine gives the same order";
  std::vector<int> sorted = items;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

  // The 32-bit form draws j for each i by the rejection of its engine.
  xorshift_t<32> small{0x9abc};
  xorshift_t<32> mirror = small;
  std::vector<std::int64_t> wide{1, 2, 3};
  shuffle_from_second(small, std::span<std::int64_t>(wide));
  std::vector<std::int64_t> manual{1, 2, 3};
  // The first element gets no draw of its own. For three elements the bounds are 2 and then 3, and
  // a j equal to i leaves the element where it is.
  for (std::uint32_t i = 1; i < 3; ++i) {
    const std::uint32_t j = ostrel::Xorshift::uniform_index32(mirror, i + 1);
    if (j != i) std::swap(manual[i], manual[j]);
  }
  EXPECT_EQ(wide, manual);
  EXPECT_EQ(small.x, mirror.x);
}

}  // namespace
