// Every effect number against its ledger row: the alias map, which rows are
// registered, and for each registered number what one request builds, plays
// and returns; an empty number builds nothing. Then the sweep: every
// registered number runs two seconds and ends on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/effect_sound_list.h"
#include "effect/numbers/catalogue_names.h"
#include "effect/numbers/effect_init.h"
#include "effect/numbers/effect_number_list.h"
#include "effect/vertex_mgr.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/ledger_recorder.h"
#include "tests/effect/number_ranges.h"
#include "tests/effect/piece_dump.h"

namespace {

using effect_test::EffectDeviceTest;

struct ledger_row_t {
  int number;
  int leader;
  const char* family;
  const char* builds;
  const char* sounds;
  const char* returns;
  bool registered;
};

#define EFFECT_LEDGER_ROW(n, leader, family, builds, sounds, returns, registered) \
  {n, leader, #family, builds, sounds, returns, registered},
const ledger_row_t kLedger[] = {
#include "tests/effect/id_ledger.inc"
};
#undef EFFECT_LEDGER_ROW

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::size_t at = 0;
  for (std::size_t next; (next = text.find(separator, at)) != std::string::npos; at = next + separator.size())
    out.push_back(text.substr(at, next - at));
  out.push_back(text.substr(at));
  return out;
}

// The one request every number gets here.
EffectRequest SweepRequest(int id) {
  EffectRequest request;
  request.id = id;
  request.position = D3DXVECTOR3(0, 0, 0);
  request.target = D3DXVECTOR3(3, 0, 0);
  request.scale = 1.0f;
  request.param1.f = 3.0f;
  request.param2.f = 2.0f;
  // Numbers whose row shows whole only for some requests: the fires' louder
  // sounds come from scale 7 on, the auras only for a parameter 1 of 0.
  if (id == 60 || id == 215) request.scale = 7.0f;
  if ((id >= 350 && id <= 354) || id == 372) request.param1.f = 0;
  return request;
}

TEST(EffectLedger, EveryNumberHasOneRowAndItsAliasLeader) {
  ASSERT_EQ(static_cast<std::size_t>(kEffectNumberCount), std::size(kLedger));
  InitEffectSystem();
  std::vector<int> empty;
  for (int i = 0; i < kEffectNumberCount; ++i) {
    const ledger_row_t& row = kLedger[i];
    SCOPED_TRACE(row.number);
    ASSERT_EQ(i + 1, row.number);
    EXPECT_EQ(row.leader, EffectBodyOf(row.number));
    EXPECT_EQ(row.registered, EffectCaseTable::Case(row.number) != nullptr);
    if (!row.registered) empty.push_back(row.number);
  }
  // Every number builds its effect but the three the catalogue leaves to the
  // fallback (440 is registered with a body that builds nothing).
  EXPECT_EQ((std::vector<int>{106, 108, 109}), empty);
}

// A callee as the catalogue names it, read through its placeholder's row.
std::string Resolved(const std::string& callee) {
  const char* function = CatalogueFunction(callee);
  return function ? function : callee;
}

const char* const kCoreCallees[] = {
#include "tests/effect/core_callees.inc"
};
const char* const kLandedCallees[] = {
#include "tests/effect/landed_callees.inc"
};

// The families are derived, not declared: a number is core exactly when
// every callee of its row is the engine's or the kit's, and it is registered
// exactly when every callee exists.
TEST(EffectLedger, FamilyAndRegistrationFollowFromTheCallees) {
  InitEffectSystem();
  const std::set<std::string> core(std::begin(kCoreCallees), std::end(kCoreCallees));
  std::set<std::string> built = core;
  built.insert(std::begin(kLandedCallees), std::end(kLandedCallees));
  int core_numbers = 0;
  for (const ledger_row_t& row : kLedger) {
    if (row.leader == 0) continue;
    SCOPED_TRACE(row.number);
    bool all_core = true;
    bool all_built = true;
    for (const std::string& named : Split(row.builds, "; ")) {
      const std::string callee = Resolved(named);
      all_core = all_core && core.count(callee) > 0;
      all_built = all_built && built.count(callee) > 0;
    }
    EXPECT_EQ(all_core, std::string("core") == row.family);
    EXPECT_EQ(all_built, row.registered);
    core_numbers += all_core ? 1 : 0;
  }
  EXPECT_EQ(80, core_numbers);
}

// Every row of the catalogue names stands for a placeholder the catalogue
// uses and names a function that exists; the look-up finds each row.
TEST(EffectLedger, CatalogueNamesResolvePlaceholdersToBuiltFunctions) {
  std::set<std::string> used;
  for (const ledger_row_t& row : kLedger)
    for (const std::string& callee : Split(row.builds, "; ")) used.insert(callee);
  std::set<std::string> built(std::begin(kCoreCallees), std::end(kCoreCallees));
  built.insert(std::begin(kLandedCallees), std::end(kLandedCallees));
  std::string previous;
  for (const CatalogueName& name : kCatalogueNames) {
    SCOPED_TRACE(name.placeholder);
    EXPECT_LT(previous, name.placeholder);
    previous = name.placeholder;
    EXPECT_STREQ(name.function, CatalogueFunction(name.placeholder));
    EXPECT_EQ(1u, used.count(name.placeholder));
    EXPECT_EQ(1u, built.count(name.function));
    EXPECT_EQ(nullptr, CatalogueFunction(name.function));
  }
  EXPECT_EQ(nullptr, CatalogueFunction("SpawnEffect"));
  EXPECT_EQ(nullptr, CatalogueFunction(""));
}

TEST_F(EffectDeviceTest, EveryRegisteredNumberBuildsItsLedgerRow) {
  InitEffectSystem();
  for (const ledger_row_t& row : kLedger) {
    if (!row.registered) continue;
    SCOPED_TRACE(row.number);
    effect_test::ResetEffectState();
    effect_test::SeedSpawnEngine();
    effect_test::ledger_recorder_t record;
    CEffect* returned = CreateEffectById(SweepRequest(row.number));
    EXPECT_EQ(std::string(row.returns), returned ? effect_test::ClassName(typeid(*returned)) : "");
    // A row whose body is known to build nothing (440) builds nothing.
    const bool empty_body = Resolved(row.builds) == "SpawnNothing";
    EXPECT_EQ(!empty_body, record.BuiltAnything() || returned);
    // The classes the body builds itself are among what the table took in.
    std::map<std::string, int> wanted;
    for (const std::string& callee : Split(row.builds, "; "))
      if (callee.rfind("efEffect::", 0) == 0) ++wanted[callee];
    std::map<std::string, int> seen = record.ClassCounts();
    // An object the factory hands back unregistered is built all the same.
    if (returned && !(returned->m_flags & CEffect::kRegistered)) ++seen[effect_test::ClassName(typeid(*returned))];
    for (const auto& [name, count] : wanted) {
      const auto it = seen.find(name);
      EXPECT_LE(count, it == seen.end() ? 0 : it->second) << name;
    }
    // Its own sounds: at once (among the recent ones) or after their delay.
    const std::vector<const CSoundEffect*> delayed = record.DelayedSounds();
    for (const std::string& sound : Split(row.sounds, " ")) {
      const std::string name = sound.substr(0, sound.find('@'));
      const std::string delay = sound.substr(sound.find('+') + 1);
      if (delay == "0") {
        EXPECT_TRUE(IsRecentSound(name.c_str())) << name;
        continue;
      }
      bool found = false;
      for (const CSoundEffect* s : delayed)
        if (s->m_name == name && (delay == "?" || std::abs(-s->m_time - std::stod(delay)) < 1e-9)) found = true;
      EXPECT_TRUE(found) << sound;
    }
    // The object a keeping caller would register is nobody's here.
    if (returned && !(returned->m_flags & CEffect::kRegistered)) delete returned;
  }
}

TEST_F(EffectDeviceTest, EmptyNumbersBuildNothing) {
  InitEffectSystem();
  for (const ledger_row_t& row : kLedger) {
    if (row.registered) continue;
    SCOPED_TRACE(row.number);
    effect_test::ledger_recorder_t record;
    EXPECT_EQ(nullptr, CreateEffectById(SweepRequest(row.number)));
    EXPECT_FALSE(record.BuiltAnything());
  }
}

// Whether every vertex the batchers would send has a finite position.
bool AllVerticesFinite() {
  alignas(16) static unsigned char buffer[64 * 32 * 8];
  for (int layer = 0; layer < kBillboardLayerCount; ++layer) {
    CVertexMgr* mgr = GetVertexMgr(layer);
    if (!mgr) continue;
    for (CBillboard* b : mgr->m_billboards.slots) {
      if (!b) continue;
      const int count = b->BuildVertices(buffer);
      const unsigned stride = b->GetStride();
      for (int v = 0; v < count; ++v) {
        const float* xyz = reinterpret_cast<const float*>(buffer + v * stride);
        if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2])) return false;
      }
    }
  }
  return true;
}

bool AnyBillboardHeld() { return effect_test::CountPieces() > 0; }

// One test per range of numbers (see number_ranges.h).
class EffectSweep : public effect_test::EffectNumberRangeTest {};

TEST_P(EffectSweep, EveryRegisteredNumberRunsCleanAndEnds) {
  InitEffectSystem();
  constexpr double kStep = 1.0 / 60;
  for (const ledger_row_t& row : kLedger) {
    if (!row.registered || !InRange(row.number)) continue;
    SCOPED_TRACE(row.number);
    effect_test::ResetEffectState();
    effect_test::SeedSpawnEngine();
    // What a number hands back registered is its holder's: kept for the two
    // seconds, then let go, as a holder does (some live only as long as it).
    CEffect* kept = CreateEffectById(SweepRequest(row.number));
    if (kept && !(kept->m_flags & CEffect::kRegistered)) {
      delete kept;
      kept = nullptr;
    }
    if (kept) kept->m_flags |= CEffect::kKeep;
    EffectFrameTime = kStep;
    bool finite = true;
    for (int frame = 0; frame < 120; ++frame) {
      UpdateEffects(kStep);
      for (int layer = 0; layer < kEffectLayerCount; ++layer) DrawEffectLayer(layer, 0xFFFFFFFF);
      finite = finite && AllVerticesFinite();
    }
    delete kept;
    EXPECT_TRUE(finite);
    int frames = 120;
    // A still cut-in stays until the table is emptied; what it made ends.
    const bool held = HoldsTheScreenUntilEmptied(row.number);
    while (((AnyEffectAlive() && !held) || AnyBillboardHeld()) && frames < 30 * 60) {
      UpdateEffects(kStep);
      ++frames;
    }
    EXPECT_EQ(held, AnyEffectAlive()) << "still running after 30 s";
    EXPECT_FALSE(AnyBillboardHeld()) << "pieces left after 30 s";
    DestroyAllEffects();
    EXPECT_TRUE(EffectTable.Empty());
    EXPECT_FALSE(AnyBillboardHeld());
  }
}

INSTANTIATE_TEST_SUITE_P(Numbers, EffectSweep, ::testing::Range(0, effect_test::kNumberRanges),
                         effect_test::NumberRangeName);

}  // namespace
