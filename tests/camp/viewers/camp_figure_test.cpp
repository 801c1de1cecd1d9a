// The camp figure on the frames' clock: one figure per race shared while a
// token lives, a pending race's delay started again, nothing loaded for a
// token released in time, two races two figures, and none for race 0.
#include "camp/viewers/camp_figure.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/camp/valets/valets_fixture.h"

namespace valets_test {
namespace {

// Notes the figures asked for; each answer is a fresh object.
class figure_surroundings_t : public ostrel::test::camp_surroundings_double_t {
 public:
  // Records the race and checks the fixed place, scale and priority shared by all figures. A new
  // object for each call makes a second load visible as a second entry in loads.
  std::shared_ptr<void> load_figure(ostrel::camp::system_t&, std::int32_t race, float x, float y, float scale,
                                    std::int32_t priority) override {
    loads.push_back(race);
    EXPECT_FLOAT_EQ(x, 1184.0f);
    EXPECT_FLOAT_EQ(y, 684.0f);
    EXPECT_FLOAT_EQ(scale, 0.4f);
    EXPECT_EQ(priority, 0x7fff8010);
    return std::make_shared<int>(race);
  }
  std::vector<std::int32_t> loads;
};

class FigureTest : public ValetsTest {
 protected:
  void SetUp() override {
    ValetsTest::SetUp();
    surroundings = std::make_shared<figure_surroundings_t>();
    // The double is installed before the place opens, so the camp finds it from its first frame.
    ostrel::camp::surroundings_service_slot().install(surroundings);
    command = open_place(std::make_shared<ostrel::camp::barn_t>());
    ASSERT_TRUE(camp());
  }
  static void wait(double seconds) { CampTest::frame(seconds); }
  std::shared_ptr<figure_surroundings_t> surroundings;
};

// A tenth of a second leaves 0.04 s for the key repeat. The waits below are chosen around the sum:
// 0.1 s is too short, 0.2 s is enough.
TEST_F(FigureTest, TheDelayIsAKeyRepeatAndATenth) { EXPECT_NEAR(ostrel::camp::figure_delay(), 0.14, 1e-9); }

TEST_F(FigureTest, TheSameRaceTwiceLoadsOneFigure) {
  const std::shared_ptr<void> first = ostrel::camp::show_figure(*camp(), kAlpha);
  const std::shared_ptr<void> second = ostrel::camp::show_figure(*camp(), kAlpha);
  // Both calls give the same token while the figure is still pending.
  EXPECT_EQ(first, second);
  wait(0.2);
  wait(0.2);
  EXPECT_EQ(surroundings->loads, (std::vector<std::int32_t>{kAlpha}));
  EXPECT_EQ(ostrel::camp::show_figure(*camp(), kAlpha), first) << "a loaded figure is shared as it is";
  // Another wait past the delay shows that asking for a loaded figure did not start a second load.
  wait(0.2);
  EXPECT_EQ(surroundings->loads.size(), 1u);
}

TEST_F(FigureTest, AskingAgainRestartsAPendingDelay) {
  const std::shared_ptr<void> token = ostrel::camp::show_figure(*camp(), kAlpha);
  wait(0.1);
  // The result is dropped, but the first token keeps the request alive; the call just sets the
  // delay back to its start. Without that the figure would load at 0.2 s, past the 0.14 s delay.
  ostrel::camp::show_figure(*camp(), kAlpha);
  wait(0.1);
  EXPECT_TRUE(surroundings->loads.empty()) << "0.2 s have passed, but only 0.1 s since the second ask";
  wait(0.1);
  EXPECT_EQ(surroundings->loads.size(), 1u);
}

TEST_F(FigureTest, ATokenReleasedInTimeLoadsNothing) {
  // The returned token is not kept, so it is gone at the end of this statement, before the delay
  // has begun to run.
  ostrel::camp::show_figure(*camp(), kAlpha);
  wait(0.2);
  wait(0.2);
  EXPECT_TRUE(surroundings->loads.empty());
}

TEST_F(FigureTest, TwoRacesTwoFiguresAndRaceZeroNone) {
  EXPECT_FALSE(ostrel::camp::show_figure(*camp(), 0));
  const std::shared_ptr<void> a = ostrel::camp::show_figure(*camp(), kAlpha);
  const std::shared_ptr<void> b = ostrel::camp::show_figure(*camp(), kBeta);
  EXPECT_NE(a, b);
  wait(0.2);
  // Each race has its own request, so one wait loads both, in the order they were asked for.
  EXPECT_EQ(surroundings->loads, (std::vector<std::int32_t>{kAlpha, kBeta}));
}

}  // namespace
}  // namespace valets_test
