/*
 * Checks the path from an effect number to what it builds: the map from number to leading body,
 * the case table's rows, the factory and the play calls around it. Numbers that build nothing are
 * told apart by whether they log. Building tests fill the table with InitEffectSystem, then
 * compare text dumps taken from equal seeds. The last tests put their own body into a row to
 * settle who deletes an effect that the factory returns unregistered.
 */
#include "effect/effect_request.h"

#include <gtest/gtest.h>

#include <string>

#include "effect/effect.h"
#include "effect/effect_case_table.h"
#include "effect/effect_sound.h"
#include "effect/effect_sound_list.h"
#include "effect/numbers/effect_init.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/support/log_capture.h"

namespace {

using effect_test::CountPieces;
using effect_test::DumpPieces;
using effect_test::EffectDeviceTest;
using effect_test::EffectTest;

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A sound that waits for its time sits in the effect table as a CSoundEffect; one played at once
// does not show here. Empty slots fail the cast and add 0.
int CountDelayedSounds() {
  int n = 0;
  for (CEffect* e : EffectTable.slots) n += dynamic_cast<CSoundEffect*>(e) ? 1 : 0;
  return n;
}

EffectRequest MakeRequest(int id) {
  EffectRequest request;
  request.id = id;
  request.position = D3DXVECTOR3(1, 2, 3);
  request.scale = 2.0f;
  return request;
}

// Needs rows that are still empty, so InitEffectSystem is not called: 12 gives null here but
// builds pieces once the table is filled.
TEST_F(EffectTest, EmptyRowsBuildNothingAndSaySoOncePerNumber) {
  test_support::log_capture_t log;
  EffectRequest request = MakeRequest(12);
  request.param1.f = 2.5f;
  EXPECT_EQ(nullptr, CreateEffectById(request));
  const D3DXVECTOR3 at(1, 2, 3);
  EXPECT_EQ(nullptr, PlayEffectAt(686, at, 2.0f, &at));
  EXPECT_EQ(nullptr, PlayEffectSimple(690, at));
  EXPECT_EQ(nullptr, PlayEffectSimple(690, at));
  EXPECT_FALSE(AnyEffectAlive());
  EXPECT_EQ(0, CountPieces());
  // Once per number and program run: an earlier test may already have said it.
  EXPECT_LE(Count(log.text(), "effect 690 has no body"), 1u);
}

// 440 has its row, but no body is known for it: it builds nothing and says
// so at most once a run.
TEST_F(EffectTest, NumberFourFortyHasItsRowAndBuildsNothing) {
  InitEffectSystem();
  test_support::log_capture_t log;
  ASSERT_NE(nullptr, EffectCaseTable::Case(440));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(nullptr, CreateEffectById(MakeRequest(440)));
  EXPECT_FALSE(AnyEffectAlive());
  EXPECT_EQ(0, CountPieces());
  EXPECT_LE(Count(log.text(), "effect 440 has no known body"), 1u);
}

// Unlike 690 and 440 above, these numbers map to body 0 and must leave the log empty.
TEST_F(EffectTest, NumbersWithoutABodyBuildNothingAndSayNothing) {
  InitEffectSystem();
  test_support::log_capture_t log;
  for (int id : {0, 716, 106, 108, 109, -1, 0x7FFFFFFF}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(0, EffectBodyOf(id));
    EXPECT_EQ(nullptr, CreateEffectById(MakeRequest(id)));
  }
  EXPECT_FALSE(AnyEffectAlive());
  EXPECT_EQ(0, CountPieces());
  EXPECT_EQ("", log.text());
}

TEST(EffectCaseTable, AliasesShareOneRowAndTheMapHas646Bodies) {
  // Indexed by leader, with slot 0 for the numbers that have no body.
  bool seen[kEffectNumberCount + 1] = {};
  int bodies = 0;
  for (int id = 1; id <= kEffectNumberCount; ++id) {
    const int leader = EffectBodyOf(id);
    // A leader is the lowest number of its group and leads itself, so an alias resolves in one
    // step.
    ASSERT_LE(leader, id);
    if (leader != 0) {
      ASSERT_EQ(leader, EffectBodyOf(leader));
    }
    // Slot 0 counts once as well, since 109 maps to it: the 646 are 645 leaders plus the group
    // without a body.
    if (!seen[leader]) ++bodies;
    seen[leader] = true;
  }
  EXPECT_EQ(646, bodies);
  struct alias_case_t {
    int id, leader;
  } const cases[] = {{161, 12}, {603, 24}, {270, 248}, {486, 480}, {294, 290}, {376, 159}, {109, 0}};
  for (const alias_case_t& c : cases) EXPECT_EQ(c.leader, EffectBodyOf(c.id)) << c.id;
  InitEffectSystem();
  EXPECT_EQ(712, EffectCaseTable::RegisteredCount());
  EXPECT_EQ(EffectCaseTable::Case(12), EffectCaseTable::Case(161));
}

// The same number from the same seed twice: what the first built.
std::string BuildFromSeed(const EffectRequest& request) {
  // Both the reset and the seeding are needed before each build, or leftover pieces and advanced
  // random state would enter the dump. The built effects stay alive afterwards, so callers can
  // still count pieces.
  effect_test::ResetEffectState();
  effect_test::SeedSpawnEngine();
  CreateEffectById(request);
  return DumpPieces() + effect_test::DumpEngine();
}

TEST_F(EffectDeviceTest, NumbersOfOneGroupBuildTheSame) {
  InitEffectSystem();
  const std::string twelve = BuildFromSeed(MakeRequest(12));
  // Keeps the comparison below from passing on two empty builds.
  EXPECT_NE(0, CountPieces());
  EXPECT_EQ(twelve, BuildFromSeed(MakeRequest(161)));
}

TEST_F(EffectDeviceTest, ThePlayFormsBuildWhatTheRequestBuilds) {
  InitEffectSystem();
  const D3DXVECTOR3 at(1, 2, 3);
  EffectRequest request = MakeRequest(11);
  // PlayEffectSimple takes no scale, so the request must use 1 for the three dumps to agree.
  request.scale = 1.0f;
  const std::string asked = BuildFromSeed(request);
  effect_test::ResetEffectState();
  effect_test::SeedSpawnEngine();
  PlayEffectSimple(11, at);
  const std::string simple = DumpPieces() + effect_test::DumpEngine();
  effect_test::ResetEffectState();
  effect_test::SeedSpawnEngine();
  PlayEffectAt(11, at, 1.0f, nullptr);
  EXPECT_EQ(asked, simple);
  EXPECT_EQ(asked, DumpPieces() + effect_test::DumpEngine());
}

// Number 154 repeats its flare param1 times, 0.05 s apart, each with its sound.
TEST_F(EffectDeviceTest, RepeatedFlareFollowsParam1) {
  InitEffectSystem();
  EffectRequest request = MakeRequest(154);
  request.param1.f = 1.0f;
  CreateEffectById(request);
  const int one_flare = CountPieces();
  EXPECT_GT(one_flare, 0);
  EXPECT_TRUE(IsRecentSound("sb024"));
  // A single flare plays its sound at once, so nothing waits in the table.
  EXPECT_EQ(0, CountDelayedSounds());

  effect_test::ResetEffectState();
  request.param1.f = 4.0f;
  CreateEffectById(request);
  // The reset above cleared the first run, so these pieces come from the four flares alone.
  EXPECT_EQ(4 * one_flare, CountPieces());
  double latest = 0;
  for (CEffect* e : EffectTable.slots)
    if (auto* sound = dynamic_cast<CSoundEffect*>(e)) {
      EXPECT_EQ("sb024", sound->m_name);
      // A waiting effect has a negative m_time, so its negation is the delay left. Four flares
      // start at 0, 0.05, 0.10 and 0.15 s; the first sounds at once, which leaves three delayed
      // sounds and 0.15 as the latest.
      latest = std::max(latest, -sound->m_time);
    }
  EXPECT_EQ(3, CountDelayedSounds());
  EXPECT_DOUBLE_EQ(0.15, latest);
}

// A long-lived effect that counts its deletion.
class KeptEffect : public CEffect {
 public:
  explicit KeptEffect(bool* deleted, int kind) : CEffect(5, 1, 1, 0.0, kind), deleted_(deleted) {}
  ~KeptEffect() override { *deleted_ = true; }
  // False means finished, so the first update already ends it.
  bool Update(double) override { return false; }

 private:
  bool* deleted_;
};

// A case function receives only the request, so the flag it passes on lives at file scope; each
// test clears it first.
bool g_deleted = false;
CEffect* UnregisteredBody(const EffectRequest&) { return new KeptEffect(&g_deleted, 0); }

TEST_F(EffectTest, AKeepingCallerRegistersKeepsAndDeletes) {
  EffectCaseTable::SetCase(669, UnregisteredBody);
  g_deleted = false;
  CEffect* kept = CreateEffectById(MakeRequest(669));
  ASSERT_NE(nullptr, kept);
  EXPECT_FALSE(IsEffectRegistered(kept));
  RegisterEffect(kept, 1);
  // With this flag the table drops a finished effect but leaves the object to the caller.
  kept->m_flags |= CEffect::kKeep;
  EffectFrameTime = 1.0 / 60;
  UpdateEffects(EffectFrameTime);
  UpdateEffects(EffectFrameTime);
  // Finished, the table lets it go without deleting it.
  EXPECT_FALSE(IsEffectRegistered(kept));
  EXPECT_FALSE(g_deleted);
  // The effect has already left the table, so this call must accept one that is no longer
  // registered; only the delete below frees it.
  UnregisterEffect(kept);
  delete kept;
  EXPECT_TRUE(g_deleted);
}

TEST_F(EffectTest, ADroppingCallerFreesWhatTheFactoryLeftUnregistered) {
  EffectCaseTable::SetCase(669, UnregisteredBody);
  g_deleted = false;
  // No pointer comes back to the caller, so the call itself must delete an effect that was never
  // registered.
  PlayEffectDropped(MakeRequest(669));
  EXPECT_TRUE(g_deleted);
  EXPECT_FALSE(AnyEffectAlive());
}

}  // namespace
