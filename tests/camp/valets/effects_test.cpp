// The camp's effects layer through a recording effect system: one layer for
// two power-ups 3 s apart, its time renewed; inside a dungeon no layer and no
// aura; a layer past its time keeps stepping while effects remain and leaves
// on the first step after they are gone.
#include "camp/valets/effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/effect.h"
#include "tests/camp/valets/valets_fixture.h"
#include "tests/support/effect_services_double.h"

namespace valets_test {
namespace {

// An effect that stays until the table is cleared.
class lasting_effect_t : public CEffect {
 public:
  lasting_effect_t() : CEffect(0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.0, 1) {}
  bool Update(double) override { return true; }
};

class EffectsTest : public ValetsTest {
 protected:
  void SetUp() override {
    ValetsTest::SetUp();
    DestroyAllEffects();
    effects = &ostrel::test::effect_services_double_t::get();
  }
  void TearDown() override {
    DestroyAllEffects();
    ValetsTest::TearDown();
  }
  static void run(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.5) CampTest::frame(0.5);
  }
  ostrel::test::effect_services_double_t* effects = nullptr;  // what reached the effect services
};

TEST_F(EffectsTest, TwoPowerUpsThreeSecondsApartShareOneLayer) {
  command = open_place(std::make_shared<ostrel::camp::barn_t>());
  ostrel::camp::play_buildup_effect(*camp());
  const std::shared_ptr<ostrel::camp::effects_t> first = ostrel::camp::current_effects_layer();
  ASSERT_TRUE(first);
  EXPECT_DOUBLE_EQ(first->remaining, 10.0);
  EXPECT_TRUE(AnyEffectAlive()) << "the two auras";
  run(3.0);
  EXPECT_DOUBLE_EQ(first->remaining, 7.0);
  EXPECT_NE(std::find(effects->calls.begin(), effects->calls.end(), "update"), effects->calls.end()) << "the layer steps the effects";
  ostrel::camp::play_buildup_effect(*camp());
  EXPECT_EQ(ostrel::camp::current_effects_layer(), first);
  EXPECT_DOUBLE_EQ(first->remaining, 10.0);
}

TEST_F(EffectsTest, InsideADungeonOnlyTheFlashPlays) {
  ASSERT_EQ(ostrel::camp::launch(std::make_shared<camp_test::recording_io_t>(),
                                 std::make_shared<ostrel::camp::barn_t>()),
            1);
  settle();
  ASSERT_TRUE(camp());
  const std::shared_ptr<ostrel::camp::effects_t> before = ostrel::camp::current_effects_layer();
  ostrel::camp::play_buildup_effect(*camp());
  EXPECT_EQ(ostrel::camp::current_effects_layer(), before);
  EXPECT_FALSE(AnyEffectAlive());
  EXPECT_FALSE(camp()->effects_used);
}

TEST_F(EffectsTest, ALayerPastItsTimeWaitsForTheLastEffect) {
  command = open_place(std::make_shared<ostrel::camp::barn_t>());
  const std::shared_ptr<ostrel::camp::effects_t> layer = ostrel::camp::keep_effects_layer(*camp(), 1.0);
  std::weak_ptr<ostrel::camp::effects_t> watch = layer;
  new lasting_effect_t;
  run(1.0);
  EXPECT_TRUE(layer->owner()) << "an effect remains: one more second";
  EXPECT_DOUBLE_EQ(layer->remaining, 1.0);
  run(1.0);
  EXPECT_TRUE(layer->owner());
  effects->calls.clear();
  DestroyAllEffects();
  run(1.0);
  EXPECT_FALSE(layer->owner()) << "it left with the table empty";
  EXPECT_EQ(ostrel::camp::keep_effects_layer(*camp(), 2.0) == layer, false) << "a later power-up makes a new one";
}

}  // namespace
}  // namespace valets_test
