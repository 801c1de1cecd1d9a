// Stand pictures in their slots: a new pose replacing the old one in place
// behind a cross-fade, a stand moving to another slot, slot 1 placing a new
// character in slot 3, the empty name taking every stand away, the scenario
// effects switched off, the left- and right-facing variants, refused slots,
// and a layer's rule transition removed by an empty rule.
#include <gtest/gtest.h>

#include <string>

#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/layer/Layers.h"
#include "scenario/layer/Stands.h"
#include "tests/scenario/layer/layer_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using layer_test::LayerTest;

class StandTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    for (const char* name : {"s_aki01", "s_aki02", "s_mio01"}) files_.Png(std::string("bmp\\stand\\") + name + ".png", 40, 80);
  }
  static Script::CLayer* Stand(const char* name) { return Script::FindPictureLayer(name); }
  static Script::LayerEntry* Entry(const char* name) {
    Script::CLayer* l = Stand(name);
    return l ? Script::EntryOf(l) : nullptr;
  }
  // The stand of the name stands in the slot: at its point (y 0.45 of the
  // stage), scale 0.8 and the slot's priority.
  static void ExpectInSlot(const char* name, float x, std::int32_t slot, std::int32_t priority) {
    SCOPED_TRACE(name);
    const Script::CLayer* l = Stand(name);
    ASSERT_NE(nullptr, l);
    EXPECT_FLOAT_EQ(x, l->x);
    EXPECT_FLOAT_EQ(324, l->y);
    EXPECT_FLOAT_EQ(0.8f, l->scaleX);
    EXPECT_EQ(slot, l->standSlot);
    EXPECT_EQ(priority, Entry(name)->priority);
  }
  // Runs a layer's timeline to its end.
  static void Finish(Script::CLayer* l) {
    for (int i = 0; i < 100 && !l->timeline.empty(); ++i) Script::CLayer::RunTimeline(l, 0.1);
  }
  d3d_test::PictureFiles files_;
};

TEST_F(StandTest, ANewPoseReplacesInPlaceAndAShorterNameMovesTheStand) {
  Script::ShowStand("s_aki01", 4, 0.5, 0);
  ExpectInSlot("s_aki01", 320, 4, 108);
  ASSERT_NE(nullptr, Stand("s_aki01"));
  EXPECT_EQ("s_aki01", Script::CurrentLayerName());
  Finish(Stand("s_aki01"));

  // The names part at the digit: the same character, a new pose in slot 4.
  Script::ShowStand("s_aki02", 1, 0.5, 0);
  EXPECT_EQ(nullptr, Stand("s_aki01"));
  ExpectInSlot("s_aki02", 320, 4, 108);
  Script::CLayer* pose = Stand("s_aki02");
  ASSERT_NE(nullptr, pose);
  EXPECT_TRUE(pose->timeline.empty());  // no fade of its own: the snapshot fades
  ASSERT_NE(nullptr, Script::FindLayer("FADE"));
  EXPECT_EQ(199, Script::FindLayer("FADE")->priority);

  // s_aki is a prefix of s_aki02: the stand moves to slot 5 and scales there.
  Script::ShowStand("s_aki", 5, 0.5, 0);
  ASSERT_EQ(pose, Stand("s_aki02"));
  ASSERT_EQ(2u, pose->timeline.size());
  EXPECT_EQ(Script::kTimelineMoveTo, pose->timeline[0].code);
  EXPECT_FALSE(pose->timeline[0].blocking());
  EXPECT_EQ(Script::kTimelineScale, pose->timeline[1].code);
  EXPECT_TRUE(pose->timeline[1].blocking());
  EXPECT_EQ(5, pose->standSlot);
  EXPECT_EQ(109, Entry("s_aki02")->priority);
  Finish(pose);
  EXPECT_FLOAT_EQ(960, pose->x);
  EXPECT_FLOAT_EQ(0.8f, pose->scaleX);

  // Slot 1 or its own slot again changes nothing.
  Script::ShowStand("s_aki", 1, 0.5, 0);
  Script::ShowStand("s_aki02", 5, 0.5, 0);
  EXPECT_TRUE(pose->timeline.empty());
}

TEST_F(StandTest, SlotOnePlacesANewCharacterInSlotThreeOverItsOccupant) {
  Colour("BG", 0);
  Script::ShowStand("s_mio01", 3, 0, 0);
  Script::ShowStand("s_aki01", 1, 0.5, 0);
  EXPECT_EQ(nullptr, Stand("s_mio01"));
  ExpectInSlot("s_aki01", 640, 3, 110);
  EXPECT_NE(nullptr, Script::FindLayer("FADE"));
  EXPECT_NE(nullptr, Stand("BG"));
}

TEST_F(StandTest, TheEmptyNameTakesStandsAway) {
  Colour("BG", 0);
  Script::ShowStand("s_aki01", 4, 0, 0);
  Script::ShowStand("s_mio01", 5, 0, 0);
  // With a slot: that slot's stand fades out and removes itself.
  Script::ShowStand("", 5, 0.5, 0);
  Script::CLayer* mio = Stand("s_mio01");
  ASSERT_NE(nullptr, mio);
  ASSERT_EQ(2u, mio->timeline.size());
  EXPECT_EQ(Script::kTimelineEnd, mio->timeline[1].code);
  int running = 1;
  for (int i = 0; i < 5 && running; ++i) running = Script::CLayer::RunTimeline(mio, 0.3);
  EXPECT_EQ(0, running);  // faded out, it asks to be removed
  // With slot 1: every stand picture at once, behind a snapshot.
  Script::ShowStand("", 1, 0.5, 0);
  EXPECT_EQ(nullptr, Stand("s_aki01"));
  EXPECT_EQ(nullptr, Stand("s_mio01"));
  EXPECT_NE(nullptr, Stand("BG"));
  EXPECT_NE(nullptr, Script::FindLayer("FADE"));
}

TEST_F(StandTest, WithoutEffectsEveryStandComesMovesAndGoesAtOnce) {
  Script::MessageValues().AdvEffectEnable = 0;
  Script::ShowStand("s_aki01", 4, 1.0, 0);
  Script::CLayer* aki = Stand("s_aki01");
  ASSERT_NE(nullptr, aki);
  EXPECT_TRUE(aki->timeline.empty());
  Script::ShowStand("s_aki01", 5, 1.0, 0);
  EXPECT_EQ(0.0, aki->timeline[0].duration);
  EXPECT_EQ(0.0, aki->timeline[1].duration);
  Script::CLayer::RunTimeline(aki, 0);
  EXPECT_FLOAT_EQ(960, aki->x);
  Script::ShowStand("", 5, 1.0, 0);
  EXPECT_EQ(nullptr, Stand("s_aki01"));
  Script::MessageValues().AdvEffectEnable = 1;
}

TEST_F(StandTest, AMissingPictureTakesTheVariantFacingTheStage) {
  files_.Png("bmp\\stand\\s_kai01r.png", 40, 80);
  files_.Png("bmp\\stand\\s_kai01l.png", 20, 80);
  const struct {
    std::int32_t slot;
    float pivotX;  // 20 the "r" picture, 10 the "l" one
  } cases[] = {{2, 20}, {3, 20}, {5, 20}, {6, 20}, {8, 20}, {10, 20}, {4, 10}, {7, 10}, {9, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    Script::ClearLayers(nullptr);
    Script::ShowStand("s_kai01", c.slot, 0, 0);
    ASSERT_NE(nullptr, Stand("s_kai01"));
    EXPECT_FLOAT_EQ(c.pivotX, Stand("s_kai01")->pivotX);
  }
}

TEST_F(StandTest, SlotsBeyondTheTableAreRefused) {
  test_support::log_capture_t log;
  for (const std::int32_t slot : {11, -1}) {
    EXPECT_EQ(nullptr, Script::PlaceStandPicture("s_aki01", slot, 0, 0));
    EXPECT_TRUE(Script::Layers().empty());
  }
  EXPECT_NE(std::string::npos, log.text().find("no stand slot 11"));
}

TEST_F(StandTest, SlotZeroNeverTakesABackgroundForItsOccupant) {
  Colour("BG", 0);
  Script::ShowStand("s_aki01", 0, 0, 0);
  EXPECT_NE(nullptr, Stand("BG"));
  EXPECT_NE(nullptr, Stand("s_aki01"));
}

TEST_F(StandTest, AnEmptyRuleRemovesTheTransition) {
  files_.Png("bmp\\trans\\wipe.png", 64, 64);
  Colour("BG", 0);
  Script::SetTransition("BG", "wipe", 0.2f);
  ASSERT_NE(nullptr, Script::FindLayer("BG")->ruleTexture);
  Script::SetTransition("BG", "", 0);
  EXPECT_EQ(nullptr, Script::FindLayer("BG")->ruleTexture);
  EXPECT_EQ(nullptr, Script::FindLayer("BG")->transitionEffect);
  EXPECT_EQ(0.0f, Script::FindLayer("BG")->transitionSmooth);
}

}  // namespace
