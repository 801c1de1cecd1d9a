/*
 * Checks the rules that pick a part's image and start times, and the table that makes parts by
 * letter. The direction rule turns a facing into an image index and a mirror flag and keeps both
 * in a state object, so the order of calls matters and several tests feed one state on purpose.
 * The name, play-count and time helpers are checked through their return values. Random starts and
 * part makers rest on process-wide settings, which their tests install first and take away before
 * they return.
 */
#include "puppet/holder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

#include "base/installed.h"
#include "base/uid.h"
#include "data/xorshift.h"
#include "puppet/puppet.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace ostrel::puppet;

constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;

TEST(DirectionRule, EachModeAtTheEightFacings) {
  struct expected_t {
    int index;
    bool flipped;
  };
  // Per mode, facings 0, 45, ..., 315 degrees with the default one-degree
  // bias, each from a fresh state.
  const struct {
    // The mode bounds the indices that come out: 4 gives 0 to 4, 3 gives 0, 2 or 4, 2 gives 1 or
    // 3, and modes 1 and 0 stay at 0.
    int mode;
    expected_t at[8];
  } cases[] = {
      {4, {{4, false}, {3, true}, {2, true}, {1, true}, {0, false}, {1, false}, {2, false}, {3, false}}},
      {3, {{4, false}, {2, true}, {2, true}, {0, false}, {0, false}, {2, false}, {2, false}, {4, false}}},
      {2, {{3, false}, {3, true}, {1, true}, {1, true}, {1, false}, {1, false}, {1, false}, {3, false}}},
      {1, {{0, false}, {0, true}, {0, true}, {0, true}, {0, false}, {0, false}, {0, false}, {0, false}}},
      {0, {{0, false}, {0, true}, {0, true}, {0, true}, {0, false}, {0, false}, {0, false}, {0, false}}},
  };
  for (const auto& c : cases) {
    for (int k = 0; k < 8; ++k) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << 45 * k);
      // The state must start anew for each facing, because the rule carries the mirror over. In
      // mode 2, facing 0 is unmirrored from a fresh state but stays mirrored after 45.
      direction_state_t state;
      state.mode = c.mode;
      const bool flipped = direction_rule(state, 45.0f * k * kDeg, kDeg);
      EXPECT_EQ(c.at[k].index, state.index);
      EXPECT_EQ(c.at[k].flipped, flipped);
      EXPECT_EQ(45.0f * k * kDeg, state.last_facing);
    }
  }
}

// Half of a 45-degree sector is 22.5; less the one-degree bias the edge lies at 21.5, and the
// probes sit 0.1 to either side.
TEST(DirectionRule, ModeFourSectorEdgesLieAt21AndAHalfDegrees) {
  direction_state_t state;
  state.mode = 4;
  direction_rule(state, 21.4f * kDeg, kDeg);
  EXPECT_EQ(4, state.index);
  direction_rule(state, 21.6f * kDeg, kDeg);
  EXPECT_EQ(3, state.index);
}

TEST(DirectionRule, ModeTwoKeepsTheMirrorAtTheSectorBoundaries) {
  direction_state_t state;
  state.mode = 2;
  direction_rule(state, 45.0f * kDeg, kDeg);  // image 3 mirrored
  ASSERT_TRUE(state.flipped);
  EXPECT_TRUE(direction_rule(state, 0.0f, kDeg)) << "index 4 keeps the previous mirror";
  EXPECT_EQ(3, state.index);
}

TEST(DirectionRule, TheMirrorOfModeOneHasHysteresis) {
  direction_state_t state;
  state.mode = 1;
  int first_on = -1;
  for (int f = 0; f <= 180; ++f) {
    // The rule stands left of the && so that it still runs, and updates the state, for the degrees
    // after the first hit.
    if (direction_rule(state, f * kDeg, kDeg) && first_on < 0) first_on = f;
  }
  EXPECT_GE(first_on, 14);
  EXPECT_LE(first_on, 15);
  // Facing 0 was unmirrored on the way up and is mirrored on the way back: the result depends on
  // the path.
  for (int f = 180; f >= 0; --f) EXPECT_TRUE(direction_rule(state, f * kDeg, kDeg)) << f;
  EXPECT_FALSE(direction_rule(state, 250 * kDeg, kDeg)) << "off once the angle enters [195, 345)";
}

TEST(PartRules, DirectionModeFromTheImagesThatExist) {
  const struct {
    bool exists[5];
    int mode;
  } cases[] = {
      {{true, true, true, true, true}, 4}, {{false, true, false, true, false}, 2}, {{true, true, false, true, true}, 2},
      {{true, false, true, false, true}, 3}, {{true, false, false, false, false}, 1}, {{false, false, true, false, false}, 0},
  };
  // Images 1 and 3 together give mode 2 even when 0 and 4 exist too; mode 3 comes from 0, 2 and 4.
  for (const auto& c : cases) EXPECT_EQ(c.mode, direction_mode(c.exists));
}

TEST(PartRules, SuffixFormsOfAMotionName) {
  EXPECT_EQ(ostrel::basic_string_t("STAND_3"), suffixed_name(ostrel::basic_string_t("STAND"), 0, 3));
  EXPECT_EQ(ostrel::basic_string_t("STAND_04"), suffixed_name(ostrel::basic_string_t("STAND"), 1, 4));
}

// Whole plays move from the time into the count: at length 2, time 5 of 3 plays is two plays gone,
// leaving 1.0 s into the last one.
TEST(PartRules, CountedPlaysAreNormalisedAgainstTheLength) {
  const struct {
    const char* name;
    double length, time;
    int count;
    double time_out;
    int count_out;
  } cases[] = {
      {"plays from inside", 2.0, 0.5, 3, 0.5, 3},
      {"whole plays are dropped", 2.0, 5.0, 3, 1.0, 1},
      {"count 0 shows the end", 2.0, 0.0, 0, 0.0, 0},
      {"time of all the plays", 2.0, 6.0, 3, 0.0, 0},
      {"the largest time is the end", 2.0, DBL_MAX, 3, 2.0, 0},
      {"no length", 0.0, 5.0, -2, 0.0, 0},
      {"infinite length", HUGE_VAL, 5.0, 2, 0.0, 2},
      {"tiny length, huge count", 1e-9, 0.5, 2000000000, std::fmod(0.5, 1e-9), 1500000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const counted_play_t r = normalise_counted_play(c.length, c.time, c.count);
    EXPECT_NEAR(c.time_out, r.time, 1e-10);
    // With the tiny length, 0.5 / 1e-9 is about 500 million plays, and rounding in that quotient
    // may shift the count by one.
    EXPECT_NEAR(c.count_out, r.count, 1);
  }
}

TEST(PartRules, LoopStartsAndTheNextDouble) {
  EXPECT_DOUBLE_EQ(0.5, loop_start(2.0, 4.5));
  EXPECT_DOUBLE_EQ(2.0, loop_start(2.0, DBL_MAX)) << "the end of the first loop";
  EXPECT_DOUBLE_EQ(0.0, loop_start(0.0, 3.0));
  EXPECT_EQ(std::nextafter(1.0, 2.0), next_double_up(1.0));
  EXPECT_EQ(std::nextafter(-1.0, 0.0), next_double_up(-1.0));
  // Negative zero equals zero, so the next value up is the smallest positive one.
  EXPECT_EQ(std::numeric_limits<double>::denorm_min(), next_double_up(-0.0));
  EXPECT_EQ(-DBL_MAX, next_double_up(-HUGE_VAL));
  EXPECT_EQ(HUGE_VAL, next_double_up(HUGE_VAL));
  EXPECT_TRUE(std::isnan(next_double_up(NAN)));
}

TEST(PartRules, RandomStartsDrawFromTheirOwnSeededEngine) {
  // The id source must be in place before the first draw, since the engine is made and seeded
  // then.
  ostrel::set_uid_source([](std::uint32_t (&w)[4]) { w[0] = 1, w[1] = 2, w[2] = 3, w[3] = 4; });
  const double first = random_start(2.0);
  EXPECT_GE(first, 0.0);
  EXPECT_LT(first, 1.5) << "at most three quarters of the length";
  EXPECT_EQ(0.0, random_start(0.0));
  EXPECT_EQ(0.0, random_start(HUGE_VAL));
  ostrel::restore_installed();  // the engine is made again on first use
  ostrel::set_uid_source([](std::uint32_t (&w)[4]) { w[0] = 1, w[1] = 2, w[2] = 3, w[3] = 4; });
  EXPECT_EQ(first, random_start(2.0)) << "the same id seeds the same draws";
  ostrel::set_uid_source(nullptr);
}

TEST(PartFactory, EveryLetterMakesTheEmptyPartUntilItsMakerIsRegistered) {
  test_support::temp_roots_t roots;
  struct marked_t : empty_part_t {};
  int asked = 0;
  // The maker captures a local counter by reference, so it must leave the table before this test
  // returns; the restore step below sees to that.
  set_part_maker('S', [&asked](const part_request_t& r) -> std::unique_ptr<holder_t> {
    ++asked;
    EXPECT_EQ(ostrel::basic_string_t("UNIT"), r.name);
    EXPECT_TRUE(r.fast_turn);
    return std::make_unique<marked_t>();
  });
  const auto make = [](int kind) {
    return puppet_t::make(nullptr, nullptr, kind, 1.0f, ostrel::basic_string_t("UNIT"), true, true);
  };
  auto s = make('S');
  EXPECT_NE(nullptr, dynamic_cast<marked_t*>((*s)->holder.get()));
  auto a = make('A');
  holder_t& empty = *(*a)->holder;
  EXPECT_EQ(nullptr, dynamic_cast<marked_t*>(&empty));
  EXPECT_FALSE(empty.play_loop(ostrel::basic_string_t("STAND"), false)) << "the empty part plays nothing";
  EXPECT_EQ(0.0, empty.motion_length(ostrel::basic_string_t("STAND")));
  EXPECT_FALSE((*a)->now_playing) << "an inert figure: no motion starts";
  // Making the 'A' part did not ask the maker registered for 'S'.
  EXPECT_EQ(1, asked);
  ostrel::restore_installed();
  EXPECT_EQ(nullptr, dynamic_cast<marked_t*>((*make('S'))->holder.get())) << "the table empties with the restore step";
}

}  // namespace
