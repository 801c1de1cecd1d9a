/*
 * Drives a crush rock by hand through its life and checks what it spawns, which sounds it requests
 * and when it releases its mesh. The fixture routes sound requests into a list through an
 * observer, and Step advances the rock's clock before updating and drawing it. The rock's mesh
 * file is written only by the tests that need it, so the case of a missing mesh can be run as
 * well. The last test reaches the rock through its effect number instead of its constructor.
 */
#include "effect/kit/crush.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/effect_request.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/numbers/effect_init.h"
#include "platform/d3d/d3d_object.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/support/x_files.h"

namespace {

using effect_test::CountPieces;
using effect_test::EffectDeviceTest;
using efEffect::CCrush;

const D3DXVECTOR3 kRockAt(2, 0, -1);

// The observer is a plain function and carries no state, so it finds the current test's list
// through this pointer, which is set only between SetUp and TearDown.
std::vector<std::string>* g_sounds = nullptr;
void note_sound(const char* name, std::int32_t, double) { g_sounds->push_back(name); }

class CrushTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    effect_test::WriteEffectPictures(files_);
    g_sounds = &sounds_;
    saved_ = SetSoundRequestObserver(note_sound);
  }
  void TearDown() override {
    // The old observer goes back before the pointer is cleared, because note_sound dereferences
    // g_sounds without a check.
    SetSoundRequestObserver(saved_);
    g_sounds = nullptr;
    EffectDeviceTest::TearDown();
  }
  void WriteRock() { files_.Raw("mesh\\obj\\crush_break.x", test_support::quads_model_text({{"Rock", "", 0}})); }
  // One frame of the rock as the table runs it: time, update, draw.
  bool Step(CCrush* rock, double dt) {
    rock->m_time += dt;
    const bool alive = rock->Update(dt);
    rock->Draw();
    return alive;
  }

  d3d_test::PictureFiles files_;
  std::vector<std::string> sounds_;
  SoundRequestObserver saved_ = nullptr;
};

TEST_F(CrushTest, TheRockOpensWithAGroundRingAndThreeTubesThatFadeUpward) {
  auto* rock = new CCrush(kRockAt, D3DXVECTOR3(1, 2, 1));
  EXPECT_EQ(0, rock->m_layer);
  EXPECT_FLOAT_EQ(-4.0f, rock->m_rise);
  EXPECT_EQ(1, CountPieces()) << "the ground ring";
  std::vector<const CEffectModel*> tubes;
  for (const CEffect* e : EffectTable.slots)
    if (const auto* m = dynamic_cast<const CEffectModel*>(e)) tubes.push_back(m);
  ASSERT_EQ(3u, tubes.size());
  // The tubes narrow by a fifth of the widest each time: 9, then 9 * 0.8 = 7.2, then 9 * 0.6 =
  // 5.4.
  const float widths[3] = {9.0f, 7.2f, 5.4f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(widths[i], tubes[i]->m_base.scale[1]);
    EXPECT_FLOAT_EQ(1.0f, tubes[i]->m_base.position[1]) << "a unit above the rock's foot";
    EXPECT_EQ(0u, tubes[i]->m_base.color1 >> 24);
    EXPECT_FLOAT_EQ(3.0f, tubes[i]->m_tracks[kModelTrackScale].a[0]);
  }
}

TEST_F(CrushTest, ARockWithoutItsMeshEndsAtItsFirstUpdate) {
  // WriteRock is not called here, so the rock has no mesh when it is first updated.
  auto* rock = new CCrush(kRockAt, D3DXVECTOR3(1, 2, 1));
  EXPECT_FALSE(Step(rock, 0));
  delete rock;
}

TEST_F(CrushTest, TheRockRisesThrowsDebrisBreaksAndLetsItsMeshGo) {
  WriteRock();
  auto* rock = new CCrush(kRockAt, D3DXVECTOR3(1, 2, 1));
  ASSERT_TRUE(LoadEffectMesh(rock->m_mesh.put(), "crush_break", nullptr));
  const int opening = CountPieces();
  // Each dt adds to the clock, so the frames fall at 0, 0.01, 0.11, 0.16, 0.86, 0.96, 1.96 and
  // 2.46 s. An event is expected in the first frame that reaches its time, so the break lies after
  // 0.86 s and no later than 0.96 s.
  struct step_t {
    double dt;
    int pieces;  // new billboards this frame
    std::vector<std::string> sounds;
    bool alive;
  } const steps[] = {
      {0, 0, {}, true},
      {0.01, 0, {"ef073", "ef060"}, true},  // reaching 0.01 exactly counts
      {0.1, 0, {}, true},
      {0.05, 24, {}, true},                  // at rest: the first debris
      {0.7, 0, {}, true},
      {0.1, 13, {"ef060", "ef061"}, true},   // the break: ring and 12 pieces
      {1.0, 0, {}, true},
      {0.5, 0, {}, false},                   // 2.46 s: the mesh is let go
  };
  double t = 0;
  for (const step_t& s : steps) {
    t += s.dt;
    SCOPED_TRACE(t);
    sounds_.clear();
    const int before = CountPieces();
    EXPECT_EQ(s.alive, Step(rock, s.dt));
    EXPECT_EQ(s.pieces, CountPieces() - before);
    EXPECT_EQ(s.sounds, sounds_);
    // Covers the frames at 0, 0.01 and 0.11 s. A missing mesh counts as height 0 and so fails the
    // check.
    if (t < 0.14) {
      EXPECT_LT(rock->m_mesh ? rock->m_mesh->position.y : 0, -1.2f) << "still below its rest place";
    }
  }
  EXPECT_EQ(nullptr, rock->m_mesh.get());
  // Only the frames after the break count: 1.0 + 0.5 = 1.5 s, without the 0.1 s of the breaking
  // frame itself.
  EXPECT_DOUBLE_EQ(1.5, rock->m_meshClock) << "the break animation ran from the break on";
  EXPECT_GT(CountPieces(), opening);
  delete rock;
}

TEST_F(CrushTest, ARockNobodyDrawsStillEndsWhenItsTimeIsUp) {
  WriteRock();
  auto* rock = new CCrush(kRockAt, D3DXVECTOR3(1, 2, 1));
  ASSERT_TRUE(LoadEffectMesh(rock->m_mesh.put(), "crush_break", nullptr));
  // The end is judged by m_time, not by the dt passed in: at 2.44 s the rock lives on despite a dt
  // of 0.1, and at 2.46 s it ends. Draw is never called, so Update alone must release the mesh.
  rock->m_time = 2.44;
  EXPECT_TRUE(rock->Update(0.1));
  rock->m_time += 0.02;
  EXPECT_FALSE(rock->Update(0.02));
  EXPECT_EQ(nullptr, rock->m_mesh.get());
  delete rock;
}

TEST_F(CrushTest, Number409LowersARockOfTheScaleUnderASmallBurst) {
  WriteRock();
  InitEffectSystem();
  effect_test::RequestEffect(409, kRockAt, 12);
  CCrush* rock = effect_test::LastEffectOf<CCrush>();
  ASSERT_NE(nullptr, rock);
  // The rock is sunk by half its width, 2.5 / 2 = 1.25, below the requested height of 0.
  EXPECT_FLOAT_EQ(-1.25f, rock->m_position.y);
  EXPECT_FLOAT_EQ(2.5f, rock->m_size.x);
  EXPECT_FLOAT_EQ(5.0f, rock->m_size.y);
  EXPECT_NE(nullptr, rock->m_mesh.get());
  EXPECT_EQ((std::vector<std::string>{"ef060", "ef061"}), sounds_);
}

}  // namespace
