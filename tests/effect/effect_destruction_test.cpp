// How effects end: every effect number's classes, made and then destroyed
// at once, mid-life, unregistered or kept past their end by a holder, leave
// the program's textures, meshes, field models, billboards and effects as
// they found them (a child an effect kept to itself and lost would also
// fail the leak check of the test program's exit); and the boss moves give the camera path back only when
// the last of them ends, each fading the field back.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_case_table.h"
#include "effect/effect_fade.h"
#include "effect/effect_request.h"
#include "effect/numbers/effect_init.h"
#include "effect/status/boss_moves.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_object.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/ledger_recorder.h"
#include "tests/effect/number_ranges.h"
#include "tests/effect/piece_dump.h"
#include "tests/support/field_double.h"

namespace {

// What an effect can hold on to.
struct counts_t {
  std::size_t textures = 0;
  std::size_t meshes = 0;
  long models = 0;  // references of the shared field model beyond the field's own
  std::int64_t billboards = 0;  // held by batchers or by the effects themselves
  std::int32_t effects = 0;     // in the table

  bool operator==(const counts_t&) const = default;
};

std::ostream& operator<<(std::ostream& out, const counts_t& c) {
  return out << "textures " << c.textures << ", meshes " << c.meshes << ", models " << c.models << ", billboards "
             << c.billboards << ", effects " << c.effects;
}

counts_t Counts(CFieldMap& map) {
  counts_t c;
  {
    std::lock_guard<std::recursive_mutex> lock(g_TextureLock);
    c.textures = D3DTexture::List().size();
  }
  c.meshes = D3DObject::List().size();
  c.models = map.AddRef() - 2;
  map.Release();
  c.billboards = LiveCount<CBillboard>::count;
  for (const CEffect* e : EffectTable.slots) c.effects += e ? 1 : 0;
  return c;
}

enum class end_t { at_birth, mid_life, unregistered, kept };

struct end_case_t {
  const char* name;
  end_t how;
};

constexpr end_case_t kEnds[] = {
    {"destroyed at birth", end_t::at_birth},
    {"destroyed mid-life", end_t::mid_life},
    {"deleted unregistered", end_t::unregistered},
    {"kept past its end", end_t::kept},
};

EffectRequest Request(int id) {
  EffectRequest request;
  request.id = id;
  request.target = D3DXVECTOR3(3, 0, 0);
  request.scale = 1.0f;
  request.param1.f = 3.0f;
  request.param2.f = 2.0f;
  return request;
}

// The first effect of the table that is not a batcher, or null.
CEffect* FirstOwnEffect() {
  for (CEffect* e : EffectTable.slots)
    if (e && !dynamic_cast<CVertexMgr*>(e)) return e;
  return nullptr;
}

// Takes every effect out of the table and deletes it as a holder that never
// registered it would.
void DeleteUnregistered() {
  while (CEffect* e = FirstOwnEffect()) {
    UnregisterEffect(e);
    delete e;
  }
}

// The effects the request made, kept by their holder past their end: the
// table only unregisters them; the holder deletes them afterwards.
void RunKept(CEffect* returned) {
  std::vector<CEffect*> kept;
  for (CEffect* e : EffectTable.slots)
    if (e && !dynamic_cast<CVertexMgr*>(e)) kept.push_back(e);
  if (returned && !(returned->m_flags & CEffect::kRegistered)) {
    RegisterEffect(returned, 1);
    kept.push_back(returned);
  }
  for (CEffect* e : kept) e->m_flags |= CEffect::kKeep;
  auto any_registered = [&] {
    for (CEffect* e : kept)
      if (IsEffectRegistered(e)) return true;
    return false;
  };
  for (int step = 0; step < 100 && any_registered(); ++step) UpdateEffects(0.1);
  for (CEffect* e : kept) {
    if (IsEffectRegistered(e)) UnregisterEffect(e);  // long-lived: its holder lets it go
    delete e;
  }
}

using effect_test::EffectDeviceTest;

class EffectDestruction : public effect_test::EffectNumberRangeTest {};

TEST_P(EffectDestruction, EveryNumberLeavesNothingBehind) {
  InitEffectSystem();
  d3d_test::PictureFiles files;
  effect_test::WriteEffectPictures(files);
  const auto field = ostrel::test::field_double_t::install();
  field->map = com_ptr<CFieldMap>::attach(new CFieldMap());
  field->box_max = D3DXVECTOR3(1, 2, 1);
  for (int id = 1; id <= 715; ++id) {
    if (!InRange(id) || EffectBodyOf(id) != id || !EffectCaseTable::Case(id)) continue;
    for (const end_case_t& end : kEnds) {
      SCOPED_TRACE(std::to_string(id) + " " + end.name);
      effect_test::ResetEffectState();
      effect_test::SeedSpawnEngine();
      field->journal.clear();
      field->matrices.clear();
      const counts_t baseline = Counts(*field->map);
      CEffect* returned = CreateEffectById(Request(id));
      switch (end.how) {
        case end_t::at_birth:
          if (returned && !(returned->m_flags & CEffect::kRegistered)) RegisterEffect(returned, 1);
          break;
        case end_t::mid_life:
          if (returned && !(returned->m_flags & CEffect::kRegistered)) RegisterEffect(returned, 1);
          UpdateEffects(0);
          for (int step = 0; step < 5; ++step) UpdateEffects(0.1);
          break;
        case end_t::unregistered:
          if (returned && !(returned->m_flags & CEffect::kRegistered)) {
            // Never registered: its deletion leaves the table and the layer counts alone.
            const std::int32_t count = EffectTable.Count();
            const std::int32_t layer = returned->m_layer;
            const std::int32_t live = EffectLayerCounts[layer];
            delete returned;
            EXPECT_EQ(count, EffectTable.Count());
            EXPECT_EQ(live, EffectLayerCounts[layer]);
          }
          DeleteUnregistered();
          break;
        case end_t::kept:
          RunKept(returned);
          break;
      }
      DestroyAllEffects();
      EXPECT_EQ(baseline, Counts(*field->map));
      EXPECT_EQ(0, GetCameraAnimation().users);
    }
  }
  effect_test::ResetEffectState();
  field->map = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Numbers, EffectDestruction, ::testing::Range(0, effect_test::kNumberRanges),
                         effect_test::NumberRangeName);

// Two boss moves alive at once: the camera path keeps its keys until the
// second one ends, and each end starts its own fade back to brightness 1.0.
// A count already at 0 stays there and keeps its keys.
TEST_F(EffectDeviceTest, TwoBossMovesHoldTheCameraPathUntilTheLastEnds) {
  const auto field = ostrel::test::field_double_t::install();
  field->map = com_ptr<CFieldMap>::attach(new CFieldMap());
  CameraAnimation& path = GetCameraAnimation();
  path.keys = {CameraKey{}};
  path.key_times = {0};
  path.duration = 2;
  path.elapsed = 0.5;
  auto* iceberg = new efEffect::CIceberg(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), 1);
  auto* catastrophe = new efEffect::CCatastrophe(D3DXVECTOR3(0, 0, 0), 1);
  EXPECT_EQ(2, path.users);
  delete iceberg;
  EXPECT_EQ(1, path.users);
  EXPECT_EQ(1u, path.keys.size());
  EXPECT_EQ(1, effect_test::CountEffectsOf("efEffect::CFieldFade"));
  delete catastrophe;
  EXPECT_EQ(0, path.users);
  EXPECT_TRUE(path.keys.empty());
  EXPECT_EQ(0, path.elapsed);
  EXPECT_EQ(2, effect_test::CountEffectsOf("efEffect::CFieldFade"));
  for (const CEffect* e : EffectTable.slots)
    if (const auto* fade = dynamic_cast<const efEffect::CFieldFade*>(e)) {
      EXPECT_EQ(1.0f, fade->m_targetLevel);
      EXPECT_EQ(1.0, fade->m_duration);
    }
  // Someone reset the count under a living move: its end leaves the path be.
  auto* tempest = new efEffect::CTempest(D3DXVECTOR3(0, 0, 0), 1);
  path.users = 0;
  path.keys = {CameraKey{}};
  delete tempest;
  EXPECT_EQ(0, path.users);
  EXPECT_EQ(1u, path.keys.size());
  effect_test::ResetEffectState();
  field->map = nullptr;
}

}  // namespace
