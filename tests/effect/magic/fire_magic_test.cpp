// The fire magic of the elemental family: spawn tables of the fire shots and
// balls, bursts and breath, ground flames and the fire rain, the edge cases
// of their timelines, the keep protocol of what they hand back, and the
// sample's Fire Shot row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "effect/billboard.h"
#include "effect/effect.h"
#include "effect/effect_request.h"
#include "effect/effect_sound.h"
#include "effect/magic/fire_burst.h"
#include "effect/magic/fire_rain.h"
#include "effect/magic/fire_shot.h"
#include "effect/magic/ground_flame.h"
#include "effect/numbers/effect_init.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/effect/effect_fixture.h"
#include "tests/effect/piece_dump.h"
#include "tests/effect/spawn_table.h"
#include "tests/support/build_paths.h"
#include "tests/support/sample_texts.h"
#include "tests/support/golden.h"

namespace fire_magic_test {

using effect_test::EffectDeviceTest;

constexpr double kFrame = 1.0 / 60;

void Step(double dt) {
  EffectFrameTime = dt;
  UpdateEffects(dt);
}

int PiecesNamed(const std::string& texture) {
  int n = 0;
  for (const CBillboard* b : effect_test::HeldPieces()) {
    const char* name = b->m_texture ? b->m_texture->LogName() : nullptr;
    n += texture + ".png" == (name ? name : "-") ? 1 : 0;
  }
  return n;
}

template <class T>
int EffectsOf() {
  int n = 0;
  for (CEffect* e : EffectTable.slots) n += dynamic_cast<T*>(e) ? 1 : 0;
  return n;
}

std::vector<std::string>* g_sounds = nullptr;
void OnSound(const char* name, std::int32_t, double) {
  if (g_sounds) g_sounds->push_back(name);
}

// Sounds asked for while it lives.
class sound_log_t {
 public:
  sound_log_t() : previous_(SetSoundRequestObserver(&OnSound)) { g_sounds = &names; }
  ~sound_log_t() {
    SetSoundRequestObserver(previous_);
    g_sounds = nullptr;
  }
  int Count(const std::string& name) const { return static_cast<int>(std::count(names.begin(), names.end(), name)); }
  std::vector<std::string> names;

 private:
  SoundRequestObserver previous_;
};

int g_falling_balls = 0;
void CountFallingBalls(const CEffect& effect) { g_falling_balls += dynamic_cast<const efEffect::CSpFire*>(&effect) ? 1 : 0; }

EffectRequest Request(int id) {
  EffectRequest r = effect_test::spawn_table_t::Request(id);
  return r;
}

// The same request from 4 above the ground, where the balls and shards that
// fall onto it start.
EffectRequest Raised(int id, float param1) {
  EffectRequest r = Request(id);
  r.position.y = 4;
  r.param1.f = param1;
  return r;
}

class FireMagicTest : public EffectDeviceTest {
 protected:
  void SetUp() override {
    EffectDeviceTest::SetUp();
    effect_test::WriteEffectPictures(files_);
    InitEffectSystem();
  }
  d3d_test::PictureFiles files_;
};

TEST_F(FireMagicTest, SpawnTables) {
  using effect_test::spawn_table_t;
  std::string shots = spawn_table_t::Table({96, 114, 115, 116, 117, 118, 158});
  for (int id : {110, 111, 112, 113, 119, 120}) shots += spawn_table_t::Rows(Raised(id, id < 119 ? -1.0f : 0.25f));
  test_support::expect_golden("tests/effect/magic/golden/fire_shots.txt", shots);
  std::string bursts;
  for (int id : {121, 122, 123, 124, 125}) bursts += spawn_table_t::Rows(Raised(id, 0.25f));
  bursts += spawn_table_t::Table({216, 217, 218, 219, 462});
  test_support::expect_golden("tests/effect/magic/golden/bursts_and_breath.txt", bursts);
  test_support::expect_golden("tests/effect/magic/golden/ground_flames.txt", spawn_table_t::Table({97, 126, 143}));
  test_support::expect_golden("tests/effect/magic/golden/rain_and_pillars.txt",
                              spawn_table_t::Table({98, 382, 652, 670}, {6, 24, 60, 192}));
}

// Id 117 lobs the shot p2 high for p2 / 10 s; its two flame rows start 0.1 s
// before it lands, and it lives on after landing until both have burnt out,
// reporting no rectangle of its own by then.
TEST_F(FireMagicTest, TheLobbedShotLeavesTwoFlameRowsThatStartBeforeItLands) {
  EffectRequest r = Request(117);
  r.position = D3DXVECTOR3(0, 0, 0);
  r.direction.x = 1;
  r.param1.f = 0;
  r.param2.f = 5;
  auto* shot = dynamic_cast<efEffect::CFireShoot*>(CreateEffectById(r));
  ASSERT_NE(nullptr, shot);
  EXPECT_DOUBLE_EQ(0.5, shot->m_flightTime);
  EXPECT_FLOAT_EQ(10, shot->m_target.x);  // 20 a second for 0.5 s
  EXPECT_FLOAT_EQ(0, shot->m_target.y);
  ASSERT_EQ(2u, shot->m_children.size());
  for (CEffect* rows : shot->m_children) EXPECT_NEAR(-0.4, rows->m_time, 1e-9);
  RegisterEffect(shot, 1);
  shot->m_flags |= CEffect::kKeep;
  Step(0);
  double t = 0;
  float apex = 0;
  while (t < 0.5 - 1e-9) {
    Step(kFrame);
    t += kFrame;
    apex = std::max(apex, shot->m_proxy->m_cur.position[1]);
  }
  EXPECT_NEAR(5, apex, 0.05);  // h above the middle of the line
  Step(kFrame);
  t += kFrame;
  ASSERT_TRUE(IsEffectRegistered(shot));
  std::vector<EffectScreenRect> rects;
  shot->AddScreenRects(rects);
  ASSERT_EQ(2u, shot->m_children.size());
  const auto* right = dynamic_cast<efEffect::CGroundFlame*>(shot->m_children[0]);
  const auto* left = dynamic_cast<efEffect::CGroundFlame*>(shot->m_children[1]);
  ASSERT_TRUE(right && left);
  EXPECT_EQ(1u, right->m_count);  // the first flames as it lands
  EXPECT_EQ(rects.size(), right->m_regions.size() + left->m_regions.size());
  while (IsEffectRegistered(shot) && t < 3) {
    Step(kFrame);
    t += kFrame;
  }
  EXPECT_NEAR(0.4 + 0.2 + 0.8, t, 2 * kFrame);
  delete shot;
}

TEST_F(FireMagicTest, AFireBallWithNoSidewaysShotFallsStraightDown) {
  efEffect::CFireBall ball(0, 1, D3DXVECTOR3(2, 10, 0), 0xC8C85032, -1, 0);
  EXPECT_FLOAT_EQ(2, ball.m_target.x);
  EXPECT_FLOAT_EQ(0, ball.m_target.y);
  EXPECT_FLOAT_EQ(-1, ball.m_target.z);
  EXPECT_DOUBLE_EQ(0.5, ball.m_flightTime);
  // Shot upward, or from the ground, it never lands: it ends at once.
  for (const auto& [dy, y] : {std::pair{1.0f, 10.0f}, std::pair{-1.0f, 0.0f}}) {
    efEffect::CFireBall stray(0, 1, D3DXVECTOR3(2, y, 0), 0xC8C85032, dy, 0);
    EXPECT_EQ(nullptr, stray.m_proxy);
    EXPECT_FALSE(stray.Update(0));
  }
}

// Straight down (p1 0.5) the shard bursts on the ground after |h / 18| s;
// at a quarter turn it travels sqrt(1.5) h; level, its path has no finite
// length and it bursts where it starts. The burst comes where the shard was
// last placed, at most a frame short of its end.
TEST_F(FireMagicTest, TheBurstShardDropsAlongItsSlant) {
  const float h = 9;
  for (const auto& [p1, travel] : {std::pair{0.5f, h}, std::pair{0.25f, std::sqrt(1.5f) * h}, std::pair{0.0f, 0.0f}}) {
    SCOPED_TRACE(p1);
    effect_test::ResetEffectState();
    EffectRequest r = Request(121);
    r.position = D3DXVECTOR3(0, h, 0);
    r.direction.x = 1;
    r.param1.f = p1;
    auto* burst = dynamic_cast<efEffect::CFireBurst*>(CreateEffectById(r));
    ASSERT_NE(nullptr, burst);
    ASSERT_NE(nullptr, burst->m_falling);
    const double life = p1 == 0 ? 0.0 : h / 18.0;
    EXPECT_NEAR(life, burst->m_falling->m_duration, 1e-6);
    RegisterEffect(burst, 1);
    burst->m_flags |= CEffect::kKeep;
    const D3DXVECTOR3 start = burst->m_position;
    double t = 0;
    Step(0);
    while (burst->m_falling && t < 2) {
      Step(kFrame);
      t += kFrame;
    }
    EXPECT_NEAR(life, t, kFrame + 1e-9);
    ASSERT_EQ(8u, burst->m_shards.size());
    const float* b = burst->m_shards[0]->m_base.position;
    const D3DXVECTOR3 d = D3DXVECTOR3(b[0], b[1], b[2]) - start;
    const float lag = life > 0 ? static_cast<float>(travel / life * kFrame) : 0.0f;
    EXPECT_NEAR(travel, D3DXVec3Length(&d), lag + 1e-3f);
    if (p1 == 0.5f) {
      EXPECT_NEAR(0, b[1], lag + 1e-3f);
    }
    delete burst;
  }
}

TEST_F(FireMagicTest, BreathSendsOneStreamPerFifthOfASecondOfParameterOne) {
  for (const auto& [p1, streams] : {std::pair{0.3f, 1}, std::pair{1.0f, 5}}) {
    effect_test::ResetEffectState();
    EffectRequest r = Request(216);
    r.param1.f = p1;
    EXPECT_EQ(nullptr, CreateEffectById(r));
    std::set<double> starts;
    for (CEffect* e : EffectTable.slots)
      if (dynamic_cast<efEffect::CFireBreath*>(e)) starts.insert(std::round(-e->m_time * 100) / 100);
    EXPECT_EQ(static_cast<std::size_t>(streams), starts.size());
    EXPECT_NEAR(0.2 * (streams - 1), *starts.rbegin(), 1e-9);
  }
}

// Three flames 1.5 size apart toward the sign of the count times the angle;
// the strong row closes with "ef063" once; a count below one lays nothing
// and ends at once.
TEST_F(FireMagicTest, GroundFlamesLayTheirRowTowardTheCountsSign) {
  for (const auto& [count, id] : {std::pair{3.0f, 97}, std::pair{-3.0f, 143}}) {
    SCOPED_TRACE(id);
    effect_test::ResetEffectState();
    sound_log_t sounds;
    EffectRequest r = Request(id);
    r.position = D3DXVECTOR3(0, 0, 0);
    r.direction.x = 1;
    r.scale = 2;
    r.param1.f = count;
    auto* flames = dynamic_cast<efEffect::CGroundFlame*>(CreateEffectById(r));
    ASSERT_NE(nullptr, flames);
    RegisterEffect(flames, 1);
    flames->m_flags |= CEffect::kKeep;
    Step(0);
    for (int i = 0; i < 21; ++i) Step(kFrame);
    ASSERT_EQ(3u, flames->m_regions.size());
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(std::copysign(3.0f * i, count), flames->m_regions[i]->m_base.position[0]);
    EXPECT_EQ(id == 143 ? 1 : 0, sounds.Count("ef063"));
    delete flames;
  }
  efEffect::CGroundFlame none(D3DXVECTOR3(0, 0, 0), 1, 1, 0xC8C85032, 0, false, 0);
  EXPECT_FALSE(none.Update(0));
}

// Frames of 1/64 s land on no multiple of the rain's clocks but 2.0: 106
// balls, 24 eruptions, "ef077b" once, the end at the first frame from 3.2.
TEST_F(FireMagicTest, TheRainDropsItsBallsEruptsAndEndsAtThreePointTwo) {
  constexpr double kStep = 1.0 / 64;
  sound_log_t sounds;
  g_falling_balls = 0;
  const EffectTableObserver previous = SetEffectTableObserver(&CountFallingBalls);
  auto* rain = new efEffect::CSpecialFire(D3DXVECTOR3(0, 0, 0), 0);
  rain->m_flags |= CEffect::kKeep;
  double t = 0;
  Step(0);
  while (IsEffectRegistered(rain) && t < 5) {
    Step(kStep);
    t += kStep;
  }
  SetEffectTableObserver(previous);
  EXPECT_EQ(106, g_falling_balls);
  EXPECT_EQ(24, rain->m_pillars);
  EXPECT_EQ(1, sounds.Count("ef077b"));
  EXPECT_NEAR(3.2 + kStep / 2, t, kStep / 2);
  delete rain;

  // Frozen at 2.0 it never plays the sound.
  sound_log_t frozen;
  auto* still = new efEffect::CSpecialFire(D3DXVECTOR3(0, 0, 0), 0);
  still->m_time = 2.0;
  for (int i = 0; i < 10; ++i) still->Update(0);
  EXPECT_EQ(0, frozen.Count("ef077b"));
}

TEST_F(FireMagicTest, TheExplosionClusterStartsItsSpritesSixMillisecondsApart) {
  EffectRequest r = Request(670);
  CreateEffectById(r);
  std::set<long> starts;
  for (const CBillboard* b : effect_test::HeldPieces())
    if (dynamic_cast<const CBBSprite*>(b)) starts.insert(std::lround(-b->m_time * 1000));
  ASSERT_EQ(20u, starts.size());
  long expected = 0;
  for (long at : starts) {
    EXPECT_EQ(expected, at);
    expected += 6;
  }
}

// What the fire magic hands back is the requester's: a keeping caller
// registers and keeps it and deletes it once the table lets it go; a
// dropping caller frees it at once.
TEST_F(FireMagicTest, HandedBackFireFollowsTheKeepProtocol) {
  for (const EffectRequest& r : {Raised(110, -1), Raised(119, 0.25f), Raised(121, 0.5f), Request(97), Request(96),
                                 Request(117)}) {
    SCOPED_TRACE(r.id);
    effect_test::ResetEffectState();
    CEffect* kept = CreateEffectById(r);
    ASSERT_NE(nullptr, kept);
    EXPECT_FALSE(kept->m_flags & CEffect::kRegistered);
    RegisterEffect(kept, 1);
    kept->m_flags |= CEffect::kKeep;
    double t = 0;
    Step(0);
    while (IsEffectRegistered(kept) && t < 10) {
      Step(kFrame);
      t += kFrame;
    }
    EXPECT_LT(t, 10);
    delete kept;
    effect_test::ResetEffectState();
    PlayEffectDropped(r);
    for (CEffect* e : EffectTable.slots) EXPECT_EQ(nullptr, dynamic_cast<efEffect::CFireFlight*>(e));
  }
}

// Fire Shot is the special of the sample's companion Fern (btMaster row 4's
// third slot), and its single-effect row plays effect 114 as a hit mark
// plays a row: the lobbed shot is requested.
TEST_F(FireMagicTest, TheSampleFireShotRowRequestsTheFireShot) {
  auto table = [](const char* name) {
    std::ifstream in(std::string(test_support::source_dir) + "/sample/tables/" + name + ".json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at; (at = text.find("NaN")) != std::string::npos;) text.replace(at, 3, "null");
    return nlohmann::json::parse(text);
  };
  const nlohmann::json fern = table("btMaster")[3];
  ASSERT_EQ(4, fern["id"]);
  const int skill = fern["third_skill"];
  EXPECT_EQ("ファイアショット", test_support::sample_name(table("btText")["1"][std::to_string(skill)]));
  bool known = false;
  for (const nlohmann::json& row : table("btSkill")) known = known || row["id"] == skill;
  EXPECT_TRUE(known);
  const nlohmann::json* row = nullptr;
  const nlohmann::json singly = table("btSingly");
  for (const nlohmann::json& r : singly)
    if (r["id"] == 4) row = &r;
  ASSERT_NE(nullptr, row);
  ASSERT_EQ(114, (*row)["effect"]);
  const float height = (*row)["height"];
  CEffect* shot = PlayEffectAt((*row)["effect"], D3DXVECTOR3(0, height, 0), (*row)["scale"], nullptr);
  EXPECT_NE(nullptr, dynamic_cast<efEffect::CFireShoot*>(shot));
  delete shot;
}

}  // namespace fire_magic_test
