#include "battle/logic/placement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

using namespace ostrel::battle::logic;
using ostrel::stratum::point_t;

TEST(Spiral, SouthOrderOfTheFirstTwoRings) {
  const point_t expected[25] = {{0, 0},   {0, 1},   {-1, 0}, {1, 0},  {0, -1},  {-1, 1},  {1, -1},
                                {1, 1},   {-1, -1}, {0, 2},  {-1, 2}, {-2, 2},  {-2, 1},  {-2, 0},
                                {-2, -1}, {-2, -2}, {-1, -2}, {0, -2}, {1, -2},  {2, -2},  {2, -1},
                                {2, 0},   {2, 1},   {2, 2},  {1, 2}};
  for (std::uint32_t i = 0; i < 25; ++i) EXPECT_EQ(spiral_offset(i, 4), expected[i]) << i;
}

TEST(Spiral, RingOneStartsInTheDirectionAndOffsetsCoverTheRings) {
  for (std::uint32_t d = 0; d < 8; ++d) {
    EXPECT_EQ(spiral_offset(0, d), (point_t{0, 0}));
    const point_t first = spiral_offset(1, d);
    static constexpr point_t dirs[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    EXPECT_EQ(first, dirs[d]) << d;
    std::set<std::pair<int, int>> seen;
    for (std::uint32_t i = 0; i < 169; ++i) {
      const point_t p = spiral_offset(i, d);
      EXPECT_LE(std::max(std::abs(p.x), std::abs(p.y)), 6);
      seen.insert({p.x, p.y});
    }
    EXPECT_EQ(seen.size(), 169u) << "rings 0 to 6 complete";
    EXPECT_EQ(std::max(std::abs(spiral_offset(199, d).x), std::abs(spiral_offset(199, d).y)), 7);
  }
  EXPECT_EQ(spiral_offset(1, 8), spiral_offset(1, 0));
  EXPECT_EQ(spiral_offset(3, 9), ostrel::stratum::none_point);
}

TEST(Spiral, WrapInto) {
  EXPECT_EQ(wrap_into(-1, 0, 8), 7);
  EXPECT_EQ(wrap_into(8, 0, 8), 0);
  EXPECT_EQ(wrap_into(13, 2, 5), 4);
}

TEST(Placement, NoFloorHasNoFloorCells) {
  EXPECT_TRUE(rect_is_floor(nullptr, {3, 3, 3, 3})) << "an empty rectangle is floor";
  EXPECT_FALSE(rect_is_floor(nullptr, {3, 3, 4, 4}));
}

}  // namespace
