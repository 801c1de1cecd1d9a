// The long-lived effects a holder keeps and moves share one position
// setter: it copies the point into the effect's position and nothing else,
// and a null point leaves it where it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "effect/effect.h"
#include "effect/kit/enchant.h"
#include "effect/kit/healing_spiral.h"
#include "effect/kit/rising_aura.h"
#include "effect/magic/healing.h"
#include "effect/skills/light_beam.h"
#include "effect/skills/long_emitters.h"
#include "effect/status/downer_cure.h"
#include "effect/status/boss_moves.h"
#include "effect/status/galaxy_ball.h"
#include "tests/effect/effect_fixture.h"

namespace {

using effect_test::EffectTest;

// Reads the position through the concrete class, because each one declares its own field and the
// checks start from a CEffect pointer. It returns a reference into the effect, so the result is
// valid only while the effect lives.
template <class T>
const D3DXVECTOR3& PositionOf(const CEffect& e) {
  // The cast is unchecked: T must be the class that the same row's make function builds.
  return static_cast<const T&>(e).m_position;
}

struct position_case_t {
  const char* name;
  std::function<CEffect*(const D3DXVECTOR3&)> make;
  // A getter must return a reference to the field itself. A lambda needs the return type spelled
  // out, as in the CEnergyBall row, or it would return a copy and leave this reference dangling.
  std::function<const D3DXVECTOR3&(const CEffect&)> position;
};

TEST_F(EffectTest, TheSharedPositionSetterMovesEveryLongLivedClass) {
  const position_case_t cases[] = {
      {"CSimpleHeal", [](const D3DXVECTOR3& p) { return new efEffect::CSimpleHeal(p, 1); },
       PositionOf<efEffect::CSimpleHeal>},
      {"CEffectEnchant", [](const D3DXVECTOR3& p) { return new efEffect::CEffectEnchant(p, 0x64000000, 1); },
       PositionOf<efEffect::CEffectEnchant>},
      {"CPointCure", [](const D3DXVECTOR3& p) { return new efEffect::CPointCure(p, 1, 0xC864FA14, false, 1); },
       PositionOf<efEffect::CPointCure>},
      {"CEncount", [](const D3DXVECTOR3& p) { return new efEffect::CEncount(p, 1); },
       PositionOf<efEffect::CEncount>},
      {"CMagicBarrier", [](const D3DXVECTOR3& p) { return new efEffect::CMagicBarrier(p, 1, 0x646464C8); },
       PositionOf<efEffect::CMagicBarrier>},
      {"CUpper", [](const D3DXVECTOR3& p) { return new efEffect::CUpper(p, 0xC8C85032, 1, false, 5, 1); },
       PositionOf<efEffect::CUpper>},
      {"CFlowerLight", [](const D3DXVECTOR3& p) { return new efEffect::CFlowerLight(p, 1); },
       PositionOf<efEffect::CFlowerLight>},
      {"CDowner", [](const D3DXVECTOR3& p) { return new efEffect::CDowner(p, 0xC8969632, 1, 1); },
       PositionOf<efEffect::CDowner>},
      {"CEnergyBall", [](const D3DXVECTOR3& p) { return new efEffect::CEnergyBall(p, 1, 0); },
       [](const CEffect& e) -> const D3DXVECTOR3& { return static_cast<const efEffect::CEnergyBall&>(e).position; }},
      {"CMagma", [](const D3DXVECTOR3& p) { return new efEffect::CMagma(p, 1); }, PositionOf<efEffect::CMagma>},
  };
  // The two points differ in all three components, so a setter that skipped one would fail the
  // comparison.
  const D3DXVECTOR3 start(1, 2, 3), moved(-4, 5, 6.5f);
  for (const position_case_t& c : cases) {
    // All rows share the same check lines, so a failure needs the class name to tell which row it
    // came from.
    SCOPED_TRACE(c.name);
    CEffect* effect = c.make(start);
    ASSERT_NE(nullptr, effect);
    // Taken after construction and with no update in between, so a later difference can only come
    // from the two setter calls.
    const float time = static_cast<float>(effect->m_time);
    const std::uint32_t flags = effect->m_flags;
    effect->SetPosition(&moved);
    EXPECT_EQ(moved, c.position(*effect));
    // The expected value is still moved, so a null that reset the position to start or to zero
    // would fail.
    effect->SetPosition(nullptr);
    EXPECT_EQ(moved, c.position(*effect));
    EXPECT_EQ(time, static_cast<float>(effect->m_time));
    EXPECT_EQ(flags, effect->m_flags);
    // What the table holds it deletes; the rest is the caller's.
    if (!(effect->m_flags & CEffect::kRegistered)) delete effect;
    // Comes after the flag test, since a registered effect is gone once this returns. It also
    // keeps one row's effects out of the next.
    effect_test::ResetEffectState();
  }
}

}  // namespace
