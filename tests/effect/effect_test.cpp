/*
 * Exercises the table that owns, updates and draws effects. An effect registers itself on
 * construction in the way its kind argument selects, UpdateEffects gives it time, and
 * DrawEffectLayer draws it only once it has been updated. The tests read the shared globals
 * directly: the table with its freed indices, the layer counts, the update mask and the volume.
 * Effects that are out of the table are deleted by the test. The last part covers the per-call
 * update mode and the installed services.
 */
#include "effect/effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/installed.h"
#include "tests/effect/effect_fixture.h"

namespace {

using effect_test::EffectTest;
using effect_test::RecordingEffect;

// The time runs from -0.5 to -0.1 in two updates. The third crosses zero, but the 0.1 s left over
// is dropped: the effect starts at time 0 with a step of 0.
TEST_F(EffectTest, StartDelayRunsDownThenTheFirstStepIsZero) {
  auto* e = new RecordingEffect(16, 1, -0.5, 1);
  UpdateEffects(0.2);
  UpdateEffects(0.2);
  EXPECT_TRUE(e->steps.empty());
  UpdateEffects(0.2);
  ASSERT_EQ(1u, e->steps.size());
  EXPECT_EQ(0.0, e->steps[0]);
  EXPECT_EQ(0.0, e->m_time);
  UpdateEffects(0.2);
  ASSERT_EQ(2u, e->steps.size());
  EXPECT_DOUBLE_EQ(0.2, e->steps[1]);
}

// A masked-out effect that has started is still called, with a step of 0, while a waiting one
// keeps its delay untouched.
TEST_F(EffectTest, AnEffectOutsideTheUpdateGroupGetsNoStep) {
  auto* e = new RecordingEffect(16, 1, -0.5, 1);
  auto* started = new RecordingEffect(16, 1, 0, 1);
  EffectUpdateMask = 0x80000000;
  for (int i = 0; i < 4; ++i) UpdateEffects(0.2);
  EXPECT_EQ(-0.5, e->m_time);
  EXPECT_TRUE(e->steps.empty());
  EXPECT_EQ(std::vector<double>(4, 0.0), started->steps);
}

// Spawns one effect of each mask inside its first update.
class SpawningEffect : public CEffect {
 public:
  SpawningEffect() : CEffect(16, 2, 1, 0, 1) {}
  bool Update(double) override {
    if (!child) {
      child = new RecordingEffect(16, 1, 0, 1);
      wide = new RecordingEffect(16, 0xFFFFFFFF, 0, 1);
      volume_seen = EffectVolume;
    }
    return true;
  }
  // Both belong to the effect table, not to this object.
  CEffect* child = nullptr;
  CEffect* wide = nullptr;
  int volume_seen = -1;
};

// The child asks for mask 1 and gets 2, while a mask of all bits is left as it is. During the
// update the global volume is the parent's 40, which the child takes over; afterwards it is 100
// again.
TEST_F(EffectTest, EffectsMadeInsideAGroupTwoUpdateJoinGroupTwo) {
  EffectVolume = 40;
  auto* parent = new SpawningEffect();
  EffectVolume = 100;
  UpdateEffects(0.1);
  ASSERT_NE(nullptr, parent->child);
  EXPECT_EQ(2u, parent->child->m_updateMask);
  EXPECT_EQ(0xFFFFFFFFu, parent->wide->m_updateMask);
  EXPECT_EQ(40, parent->volume_seen);
  EXPECT_EQ(40, parent->child->m_volume);
  EXPECT_EQ(0, EffectSpawnGroup2);
  EXPECT_EQ(100, EffectVolume);
  // Made during the loop at new indices: not updated until the next frame.
  EXPECT_TRUE(static_cast<RecordingEffect*>(parent->child)->steps.empty());
}

TEST_F(EffectTest, RegistrationKindsAndFreedSlots) {
  std::vector<RecordingEffect*> e;
  // Kind 0 leaves the effect out of the table until RegisterEffect is called.
  for (int i = 0; i < 4; ++i) e.push_back(new RecordingEffect(16, 1, 0, 0));
  for (int i = 0; i < 4; ++i) RegisterEffect(e[i], 1);
  RegisterEffect(e[0], 3);  // already registered: no change
  EXPECT_EQ(4, EffectTable.Count());
  EXPECT_EQ(4, EffectLayerCounts[16]);
  UnregisterEffect(e[1]);
  UnregisterEffect(e[2]);
  auto* reused = new RecordingEffect(16, 1, 0, 1);
  EXPECT_EQ(2, reused->m_tableIndex);  // the index freed last
  // Kind 3 appends even though index 1 is still free.
  auto* appended = new RecordingEffect(16, 1, 0, 3);
  EXPECT_EQ(4, appended->m_tableIndex);
  // Count() is the number of slots, including the empty one at index 1.
  EXPECT_EQ(5, EffectTable.Count());
  auto* unknown = new RecordingEffect(16, 1, 0, 7);
  EXPECT_EQ(-1, unknown->m_tableIndex);
  EXPECT_FALSE(IsEffectRegistered(unknown));
  delete unknown;
  // Kinds 4 and 5 put layers 1 and 2 at the front or the end.
  auto* front = new RecordingEffect(2, 1, 0, 4);
  EXPECT_EQ(0, front->m_tableIndex);
  delete e[1];
  delete e[2];
}

// Kind 2 ignores the free slot and moves everything up by one: a from 0 to 1, the hole from 1 to
// 2, c from 2 to 3. The freed list has to move too, or a later effect would be put into an
// occupied slot.
TEST_F(EffectTest, InsertFrontShiftsStoredAndFreedIndices) {
  auto* a = new RecordingEffect(16, 1, 0, 1);
  auto* b = new RecordingEffect(16, 1, 0, 1);
  auto* c = new RecordingEffect(16, 1, 0, 1);
  UnregisterEffect(b);  // index 1 freed
  auto* first = new RecordingEffect(16, 1, 0, 2);
  EXPECT_EQ(0, first->m_tableIndex);
  EXPECT_EQ(1, a->m_tableIndex);
  EXPECT_EQ(3, c->m_tableIndex);
  ASSERT_EQ(1u, EffectTable.freed.size());
  EXPECT_EQ(2, EffectTable.freed[0]);
  // Clears slot 3 through the index stored in c, which shows that index was shifted with the
  // table.
  delete c;
  EXPECT_EQ(nullptr, EffectTable.slots[3]);
  EXPECT_EQ(a, EffectTable.slots[1]);
  auto* again = new RecordingEffect(16, 1, 0, 1);
  EXPECT_EQ(3, again->m_tableIndex);
  delete b;
}

TEST_F(EffectTest, AKeptEffectIsOnlyUnregisteredAtItsEnd) {
  auto* kept = new RecordingEffect(5, 1, 0, 1, 1);
  // Without this flag the effect could not be read after the update that ends it; with it, the
  // test has to delete it.
  kept->m_flags |= CEffect::kKeep;
  EXPECT_EQ(1, EffectLayerCounts[5]);
  UpdateEffects(0.1);
  EXPECT_FALSE(kept->m_flags & CEffect::kRegistered);
  EXPECT_TRUE(kept->m_flags & CEffect::kUpdatedOnce);
  EXPECT_EQ(nullptr, EffectTable.slots[0]);
  EXPECT_EQ(0, EffectLayerCounts[5]);
  EXPECT_FALSE(IsEffectRegistered(kept));
  EXPECT_FALSE(AnyEffectAlive());
  EXPECT_EQ(1u, kept->steps.size());
  delete kept;
}

// The pass for layer 5 also draws the effect on layer 3, so that one is drawn twice by the first
// two passes. The effect on layer 16 is not drawn even by a pass for its own layer with all mask
// bits set.
TEST_F(EffectTest, DrawPassesByLayerMaskAndFirstUpdate) {
  auto* on3 = new RecordingEffect(3, 1, 0, 1);
  auto* on16 = new RecordingEffect(16, 1, 0, 1);
  auto* late = new RecordingEffect(5, 1, 0, 1);
  UpdateEffects(0.1);
  auto* never_updated = new RecordingEffect(5, 1, 0, 1);
  DrawEffectLayer(5, 1);
  EXPECT_EQ(1, on3->draws);
  EXPECT_EQ(1, late->draws);
  EXPECT_EQ(0, never_updated->draws);
  DrawEffectLayer(3, 1);
  EXPECT_EQ(2, on3->draws);
  DrawEffectLayer(2, 2);  // no shared draw-mask bit
  EXPECT_EQ(2, on3->draws);
  DrawEffectLayer(16, 0xFFFFFFFF);
  DrawEffectLayer(0, 1);
  EXPECT_EQ(0, on16->draws);
}

TEST_F(EffectTest, TheTableKeepsItsIndicesAsItGrows) {
  std::vector<RecordingEffect*> effects;
  for (int i = 0; i < 1000; ++i) effects.push_back(new RecordingEffect(16, 1, 0, 1));
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(i, effects[i]->m_tableIndex);
  // Freed indices come back last first: 20, 500, 10. Only then does the table grow to index 1000.
  for (int i : {10, 500, 20}) delete effects[i];
  EXPECT_EQ(20, (new RecordingEffect(16, 1, 0, 1))->m_tableIndex);
  EXPECT_EQ(500, (new RecordingEffect(16, 1, 0, 1))->m_tableIndex);
  EXPECT_EQ(10, (new RecordingEffect(16, 1, 0, 1))->m_tableIndex);
  EXPECT_EQ(1000, (new RecordingEffect(16, 1, 0, 1))->m_tableIndex);
  DestroyAllEffects();
  EXPECT_EQ(0, EffectTable.Count());
  EXPECT_EQ(0, EffectLayerCounts[16]);
  EXPECT_TRUE(EffectTable.freed.empty());
}

}  // namespace

#include "core/has_3d_services.h"
#include "effect/effect_services.h"

namespace {

TEST_F(EffectTest, TheHoldersModeBecomesTheUpdateMaskForOneCall) {
  auto* ordinary = new RecordingEffect(16, 1, 0, 1);
  auto* group2 = new RecordingEffect(16, 2, 0, 1);
  // Mode 2 shares no bit with the ordinary effect, so both its steps are 0. The other gets its
  // usual first step of 0, then 0.1. Mode -1 sets all bits and reaches both.
  UpdateEffectsInMode(0.1, 2);
  UpdateEffectsInMode(0.1, 2);
  EXPECT_EQ((std::vector<double>{0, 0}), ordinary->steps);
  EXPECT_EQ((std::vector<double>{0, 0.1}), group2->steps);
  EXPECT_EQ(0xFFFFFFFFu, EffectUpdateMask);
  EXPECT_EQ(0, EffectSpawnGroup2);
  UpdateEffectsInMode(0.1, -1);
  EXPECT_DOUBLE_EQ(0.1, ordinary->steps.back());

  // Before start-up the neutral services answer; the install replaces them.
  const auto neutral = [] {
    const std::vector<std::string> names = ostrel::neutral_services();
    return std::find(names.begin(), names.end(), "ostrel::core::has_3d_services_t") != names.end();
  };
  EXPECT_TRUE(neutral());
  InstallEffectServices();
  EXPECT_FALSE(neutral());
  // Destroying this one through the service shows that the installed service works on the real
  // table.
  new RecordingEffect(16, 1, 0, 1);
  ostrel::core::has_3d_services().DestroyAllEffects();
  EXPECT_FALSE(AnyEffectAlive());
}

// Registers another effect again from inside its draw.
class RegisteringEffect : public RecordingEffect {
 public:
  explicit RegisteringEffect(CEffect* other) : RecordingEffect(5, 1, 0, 1), other_(other) {}
  bool Draw() override {
    RecordingEffect::Draw();
    // Kind 3 appends, so the other effect lands behind this one in the running pass.
    if (other_) RegisterEffect(other_, 3);
    other_ = nullptr;
    return true;
  }

 private:
  CEffect* other_;
};

TEST_F(EffectTest, ALayersPassReachesAnEffectRegisteredBehindItsLastOneDuringThePass) {
  auto* kept = new RecordingEffect(5, 1, 0, 1);
  kept->m_flags |= CEffect::kKeep;
  UpdateEffects(0.1);
  UnregisterEffect(kept);  // updated once, out of the table
  // Takes index 0, which kept has just freed; the next two get 1 and 2. The draw of registering
  // then puts kept at index 3. Two effects were on layer 5 when the pass began, so a pass that
  // stopped after two would miss it.
  auto* first = new RecordingEffect(5, 1, 0, 1);
  auto* elsewhere = new RecordingEffect(7, 1, 0, 1);
  auto* registering = new RegisteringEffect(kept);
  UpdateEffects(0.1);
  DrawEffectLayer(5, 1);
  EXPECT_EQ(1, first->draws);
  EXPECT_EQ(1, registering->draws);
  EXPECT_EQ(1, kept->draws);  // behind the last effect counted when the pass began
  EXPECT_EQ(0, elsewhere->draws);
  DrawEffectLayer(5, 1);
  EXPECT_EQ(2, kept->draws);
}

}  // namespace
