// The effect part's life through an effect number whose body the test
// installs: made when visible, moved while alive, removed when faded.
#include "puppet/effect_part.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effect/effect.h"
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "puppet/puppet.h"

namespace {

using ostrel::puppet::effect_t;
using ostrel::puppet::puppet_t;

// The fixture replaces this number's entry in the effect table for the length of a test and then
// puts the old one back.
constexpr int kProbeNumber = 700;

// What the probe effects report. made and groups grow together, one entry for each effect built;
// alive goes up in the constructor and down in the destructor, so it ends at 0 only if every probe
// was deleted.
struct probe_log_t {
  std::vector<EffectRequest> made;
  std::vector<int> groups;
  int alive = 0;
  std::vector<D3DXVECTOR3> moves;
  std::vector<float> scales;
};
// A global because the table takes a plain function, which has no other way to reach the fixture.
// It has to stay set as long as a probe lives, since the destructor writes to it too.
probe_log_t* g_log = nullptr;

class probe_effect_t : public CEffect {
 public:
  probe_effect_t() : CEffect(0, 0, 0, 0.0, 0) { ++g_log->alive; }
  ~probe_effect_t() override { --g_log->alive; }
  bool Update(double) override { return true; }
  void SetPosition(const D3DXVECTOR3* p) override { g_log->moves.push_back(*p); }
  void SetScale(float s) override { g_log->scales.push_back(s); }
};

// Notes the spawn group during the call, because the part sets it only around the making: the
// first test sees 1 here and 0 afterwards.
CEffect* probe(const EffectRequest& request) {
  g_log->made.push_back(request);
  g_log->groups.push_back(EffectSpawnGroup2);
  return new probe_effect_t();
}

class EffectPart : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log_;
    saved_ = EffectCaseTable::Case(kProbeNumber);
    EffectCaseTable::SetCase(kProbeNumber, &probe);
  }
  // The puppet goes first, so that its effect is deleted while g_log is still set. Only then does
  // the count of living probes mean anything.
  void TearDown() override {
    puppet_.reset();
    EffectCaseTable::SetCase(kProbeNumber, saved_);
    EXPECT_EQ(0, log_.alive);
    g_log = nullptr;
  }
  // Opacity goes into the top byte of the colour over plain white, so 16 becomes 0x10FFFFFF. It
  // must stay within 0 to 255, as higher bits are shifted out.
  void place(const D3DXVECTOR3& at, std::uint32_t opacity, float scale = 2.0f) {
    puppet_->impl->holder->place(**puppet_, at, scale, scale, D3DXVECTOR3(0, 0, 0), opacity << 24 | 0xFFFFFF);
  }
  // The cast is unchecked and holds only because the puppets here come from make_effect.
  effect_t& part() { return *static_cast<effect_t*>(puppet_->impl->holder.get()); }

  probe_log_t log_;
  EffectCaseFn saved_ = nullptr;
  std::shared_ptr<puppet_t> puppet_;
};

TEST_F(EffectPart, MadeWhenVisibleRemovedWhenFadedMadeAgainWhereItStands) {
  puppet_ = puppet_t::make_effect(nullptr, nullptr, kProbeNumber, false, 1.0f, 3, 0.5f, 0.25f, true);
  EXPECT_EQ('E', puppet_->impl->kind);
  // Nothing is built at creation; the first visible placement does that.
  EXPECT_TRUE(puppet_->impl->requests.empty());
  puppet_->impl->holder->facing = 1.5f;
  EXPECT_FALSE(part().play_loop(ostrel::basic_string_t("STAND"), false));

  place(D3DXVECTOR3(1, 2, 3), 255);
  ASSERT_EQ(1u, log_.made.size());
  // Refers into a vector that grows with the next effect, so it is used only before that.
  const EffectRequest& r = log_.made[0];
  EXPECT_EQ(kProbeNumber, r.id);
  EXPECT_EQ(D3DXVECTOR3(1, 2, 3), r.position);
  EXPECT_FLOAT_EQ(2.0f, r.scale);
  EXPECT_FLOAT_EQ(1.5f, r.direction.x);
  EXPECT_EQ(3, r.variant);
  EXPECT_FLOAT_EQ(0.5f, r.param1.f);
  EXPECT_FLOAT_EQ(0.25f, r.param2.f);
  EXPECT_EQ(1, log_.groups[0]);  // made in the battle's group
  EXPECT_EQ(0, EffectSpawnGroup2);
  ASSERT_NE(nullptr, part().effect());
  EXPECT_TRUE(IsEffectRegistered(part().effect()));
  EXPECT_TRUE(part().effect()->m_flags & CEffect::kKeep);
  // The pending number is 0 while an effect stands, and returns once it has faded out.
  EXPECT_EQ(0, part().pending());

  place(D3DXVECTOR3(1, 2, 4), 255, 3.0f);  // moved and scaled while it lives
  EXPECT_EQ(1u, log_.made.size());
  EXPECT_EQ(D3DXVECTOR3(1, 2, 4), log_.moves.back());
  EXPECT_FLOAT_EQ(3.0f, log_.scales.back());

  // 16 still counts as faded out and 17 below as visible, so the two placements pin the limit from
  // both sides.
  place(D3DXVECTOR3(1, 2, 4), 16);  // faded out
  EXPECT_EQ(nullptr, part().effect());
  EXPECT_EQ(0, log_.alive);
  EXPECT_EQ(kProbeNumber, part().pending());

  place(D3DXVECTOR3(7, 0, 7), 17);  // back in, where it stands now
  ASSERT_EQ(2u, log_.made.size());
  EXPECT_EQ(D3DXVECTOR3(7, 0, 7), log_.made[1].position);
  EXPECT_EQ(1, log_.alive);
}

TEST_F(EffectPart, KeepingTheGroupAndANumberWithoutBody) {
  // The true flag asks to keep the current spawn group, so the probe sees 0 and not 1.
  puppet_ = puppet_t::make_effect(nullptr, nullptr, kProbeNumber, true, 1.0f, 0, 0, 0, true);
  place(D3DXVECTOR3(0, 0, 0), 255);
  ASSERT_EQ(1u, log_.groups.size());
  EXPECT_EQ(0, log_.groups[0]);

  // A number the factory builds nothing for stays empty until faded out.
  puppet_ = puppet_t::make_effect(nullptr, nullptr, 108, false, 1.0f, 0, 0, 0, true);
  place(D3DXVECTOR3(0, 0, 0), 255);
  EXPECT_EQ(nullptr, part().effect());
  // The number is used up even though nothing was built, so the part does not try again at each
  // placement; fading out arms it once more.
  EXPECT_EQ(0, part().pending());
  place(D3DXVECTOR3(0, 0, 0), 0);
  EXPECT_EQ(108, part().pending());
}

}  // namespace
