/*
 * Spawns the pieces and sounds of slash hits. The public slash functions fill a slash_t with
 * colours, burst kind, sound groups and sizes, and spawn_slash turns it into streaks, ring waves,
 * stars, a burst, circles and sounds. Everything is created in one call; pieces are staggered by a
 * negative m_time that has to run up to zero first. The burst functions can also be called on
 * their own.
 */
#include "effect/kit/angled_slash.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "effect/billboard.h"
#include "effect/effect_random.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_pieces.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/kit/knife_hits.h"
#include "effect/kit/lightning.h"
#include "effect/kit/rising_smoke.h"
#include "effect/kit/view_frames.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kSlashTwoPi = static_cast<float>(2 * kEffectPi);

struct slash_colors_t {
  std::uint32_t c1;  // slash streaks and flashes
  std::uint32_t c0;  // ring-wave inner edge
  std::uint32_t c2;  // ring-wave outer edge and circles
  std::uint32_t c3;  // hit streaks
};

enum class burst_t { smoke, ice, bolts };

// An initializer_list only refers to its array, which lives as long as the object first built from
// the braces. A copied group must therefore not outlive its source; the shared groups below sit at
// namespace scope for that reason.
struct sound_group_t {
  std::initializer_list<const char*> at_once;
  std::initializer_list<const char*> late;
};

struct slash_t {
  slash_colors_t colors;
  burst_t burst;
  sound_group_t base, sound, ring;
  bool sound_on, ring_on;
  bool slash;     // false: no streaks
  float angle;    // radians
  // Multiplied by the scale in spawn_slash, so callers pass it unscaled.
  float length;   // L
  // Smoke takes this as the final radius of its spiral, already scaled by the caller. Ice and
  // bolts only need it above 0 to appear; its size does not change them.
  float reach;    // R
  double streak_delay;  // E: the streaks' extra delay
  double late;          // the rest's delay (0.1, or E + 0.1)
};

void play_group(const sound_group_t& group, double late) {
  // These names start with the call itself, however long the slash is delayed; only the second
  // list waits.
  for (const char* name : group.at_once) PlaySoundEffect(name, 100, 0);
  for (const char* name : group.late) PlaySoundEffect(name, 100, late);
}

// A piece of the slash, drawn without depth test, `delay` seconds late.
CBillboard* slash_piece(const char* texture, const BillboardDesc& desc, double duration, double delay) {
  CBillboard* b = AddTexturedBillboard(texture, new CBillboard(duration, desc, 5));
  if (!b) return nullptr;
  b->m_depthTest = 0;
  b->m_time = -delay;
  return b;
}

void sqrt_piece(const char* texture, const D3DXVECTOR3& at, float size, std::uint32_t color, double delay) {
  if (CBillboard* b = SpawnTexturedBillboardSqrt(texture, at, 0.4, size, color, 5)) {
    b->m_depthTest = 0;
    b->m_time = -delay;
  }
}

void spawn_slash(const D3DXVECTOR3& p, float s, const slash_t& t) {
  const slash_colors_t& c = t.colors;
  const double late = t.late;
  if (t.slash) {
    // Half the streak's path for a length of 1. The streaks travel from p - length * d to p +
    // length * d, so length 3 at scale 1 gives a path of 9 units centred on the hit, provided the
    // turn keeps lengths.
    const D3DXVECTOR3 d = TurnNormal(SlashFrame(), D3DXVECTOR3(std::sin(t.angle), std::cos(t.angle), 0)) * (1.5f * s);
    const float rect[4] = {0.75f, 0, 1, 1};
    for (int i = 0; i < 3; ++i) {
      const BillboardDesc desc(t.angle, p - t.length * d, 0.06f * s, 0.06f * s * t.length, c.c1, rect);
      CBillboard* b = slash_piece("spark_ball", desc, 0.2, 0.05 * i + t.streak_delay);
      // A piece that could not be made is skipped; the others still appear.
      if (!b) continue;
      LerpPositionTo(b, p + t.length * d, EaseLinear);
      LerpSizeTo(b, 0.4f * s, 2 * s * t.length, EaseLinear);
      FadeAlpha(b, 0.1f, 0.7f);
    }
  }
  // With late at 0.1 the two waves start at 0.1 s and 0.17 s.
  for (int i = 0; i < 2; ++i)
    if (CEffectModel* wave = SpawnRingWaveNoDepth(p, c.c0, 2 * s, c.c2, 1.0f, 0.4)) wave->m_time = -(0.07 * i + late);
  SpawnHitStars(p, c.c1, 1.4f * s, late);
  SpawnHitStreaksToward(p, c.c3, 0.1f, 0.7f * s, 1.0, late);
  if (t.reach > 0) {
    switch (t.burst) {
      case burst_t::smoke:
        SpawnSmokeSpiral(p, c.c1, s, t.angle, t.reach, late);
        break;
      case burst_t::ice:
        SpawnIceShardBurst(p, s, 0);
        break;
      case burst_t::bolts:
        // The lead of 0.1 cancels the 0.1 that late holds beyond the streak delay, so the bolts
        // may begin together with the streaks: a delay of 0.5 gives late 0.6 and bolts from 0.5 s
        // on.
        SpawnThunderBolts(p, s, late, 0.1);
        break;
    }
  }
  if (t.ring_on) {
    for (int i = 0; i < 2; ++i) sqrt_piece("circle_11", p, 2.8f * s, c.c2, 0.08 * i + late);
    sqrt_piece("circle_04", p, 4 * s, 0x64FFFFFF, late);
  }
  play_group(t.base, late);
  if (t.sound_on) play_group(t.sound, late);
  if (t.ring_on) play_group(t.ring, late);
}

const sound_group_t kSlashBase{{"ef909"}, {"ef060", "ef061"}};
const sound_group_t kSlashSound{{"ef933"}, {"ef063", "ef064"}};
const sound_group_t kSlashRing{{"ef082"}, {"ef703", "ef704"}};

}  // namespace

// Brings a negative angle up by one turn, then mirrors it if asked. For example -30 becomes 330,
// and a negative mirror makes that 30, about 0.524 radians. Only one turn is added, so inputs are
// expected from -360 to 360.
float SlashAngleRadians(float degrees, float mirror) {
  float a = degrees;
  if (a < 0) a += 360;
  if (mirror < 0) a = 360 - a;
  return a * 0.017453292f;
}

void SpawnAngledSlashHit(const D3DXVECTOR3& position, bool sound, float scale, float angle, float mirror,
                         float length, float reach, bool ring, bool blue) {
  const slash_colors_t red{0xC8DC4669, 0x50DC4669, 0x64C85032, 0xC8C86432};
  const slash_colors_t blues{0xC86464C8, 0x506464C8, 0x643250C8, 0xC83264C8};
  // The braces fill slash_t by position, here and in the two functions below, so a field moved or
  // inserted there must be moved in these lists too.
  const slash_t t{blue ? blues : red, burst_t::smoke, kSlashBase, kSlashSound, kSlashRing, sound, ring, true,
                  SlashAngleRadians(angle, mirror), length, reach, 0, 0.1};
  spawn_slash(position, scale, t);
}

void SpawnAngledSlashHitSmall(const D3DXVECTOR3& position, float scale, float angle, float mirror) {
  // A reach of 0 leaves out the smoke spiral; the base sounds still play although the sound flag
  // is off.
  SpawnAngledSlashHit(position, false, scale, angle, mirror, 1.0f, 0, false, false);
}

void SpawnAngledSlashHitMedium(const D3DXVECTOR3& position, float scale, float angle, float mirror) {
  // The reach is scaled here because spawn_slash hands it to the spiral unchanged, while it scales
  // the length itself.
  SpawnAngledSlashHit(position, true, scale, angle, mirror, 1.4f, 1.5f * scale, false, false);
}

void SpawnAngledSlashHitLarge(const D3DXVECTOR3& position, float scale, float angle, float mirror) {
  SpawnAngledSlashHit(position, true, scale, angle, mirror, 3.0f, 2 * scale, true, false);
}

void SpawnIceSlashHit(const D3DXVECTOR3& position, bool sound, float scale, float angle, float mirror, float length,
                      float shards, bool ring) {
  const slash_t t{{0xC85046F0, 0x506464C8, 0x643232C8, 0xC85A5AE6},
                  burst_t::ice,
                  {{"ef909", "ef376"}, {}},
                  {{"ef933"}, {"ef095"}},
                  {{"ef082"}, {"ef703", "ef806"}},
                  sound,
                  ring,
                  true,
                  SlashAngleRadians(angle, mirror),
                  length,
                  shards,
                  0,
                  0.1};
  spawn_slash(position, scale, t);
}

void SpawnSparkFountain(const D3DXVECTOR3& position, bool sound, float scale, float angle, float mirror,
                        float length, float bolts, bool ring, int variant, double delay) {
  const slash_colors_t gold{0xC8A0A032, 0x506464C8, 0x64969632, 0xC8FFD700};
  const slash_colors_t green{0xC832D732, 0x506464C8, 0x6432C832, 0xC864FA14};
  // Compared before any conversion, because the marker is not an angle. Without a slash the
  // streaks are left out and the angle passed on is 0, which the bolts do not read.
  const bool slash = angle != kNoSlashAngle;
  const slash_t t{variant == 3 ? green : gold, burst_t::bolts, kSlashBase, kSlashSound, kSlashRing, sound, ring,
                  slash, slash ? SlashAngleRadians(angle, mirror) : 0, length, bolts, delay, delay + 0.1};
  spawn_slash(position, scale, t);
}

// Lays puffs along four arms, a quarter turn apart, that wind outwards through half a turn, 40
// steps each. Step 20 has f = 0.5: half the reach, a quarter turn and a start 0.25 s after the
// delay. The first step puts all four puffs at the centre, and the last stops at 39/40 of the
// reach. The sign of sense picks the winding direction.
void SpawnPuffSpiral(const D3DXVECTOR3& position, std::uint32_t color, float puff_size, float reach, float sense,
                     double delay) {
  const D3DXMATRIX turn = EffectCameraTurn();
  for (int i = 0; i < 40; ++i) {
    const float f = static_cast<float>(i) / 40;
    const double start = 0.5 * f + delay;
    const float r = f * reach;
    const float sweep = f * static_cast<float>(kEffectPi);
    for (int k = 0; k < 4; ++k) {
      const float theta = sense * sweep + static_cast<float>(k * kEffectPi / 2);
      const D3DXVECTOR3 v = TurnNormal(turn, D3DXVECTOR3(std::sin(theta), std::cos(theta), 0));
      if (CBillboard* puff = SpawnRisingSmoke(position + r * v, color, 0.3, puff_size, 0, 5.0f, 5, false))
        puff->m_time = -start;
    }
  }
}

void SpawnSmokeSpiral(const D3DXVECTOR3& position, std::uint32_t color, float scale, float angle, float reach,
                      double delay) {
  const D3DXVECTOR3 w = TurnNormal(SlashFrame(), D3DXVECTOR3(std::sin(angle), std::cos(angle), 0));
  // The spiral winds one way for a slash that points down after the turn and the other way for one
  // that points up or level.
  SpawnPuffSpiral(position, color, 0.3f * scale, reach, w.y < 0 ? 1.0f : -1.0f, delay);
}

void SpawnIceShardBurst(const D3DXVECTOR3& position, float scale, double delay) {
  const float s = scale;
  for (int i = 0; i < 12; ++i) {
    const float k = (0.15f + 0.15f * SpawnFraction()) * s;
    const double duration = 0.4 + 0.1 * RandomUnit();
    const float rho = kSlashTwoPi * SpawnFraction();
    CBillboard* shard =
        AddTexturedBillboard("ice_01", new CBillboard(duration, BillboardDesc(rho, position, k, k, 0xC86464C8, nullptr), 5));
    if (!shard) continue;
    shard->m_depthTest = 0;
    // Drawn apart from rho, so the picture's rotation is unrelated to the direction of flight.
    const float b = kSlashTwoPi * SpawnFraction();
    const float g = 1.4f + 0.7f * SpawnFraction();
    // The z offset is 0 and no camera turn is applied, so the shards spread in the world's xy
    // plane, unlike the puffs. A fraction of 0.5 sends a shard 1.75 * scale away.
    LerpPositionTo(shard, position + g * D3DXVECTOR3(s * std::sin(b), s * std::cos(b), 0), EaseSqrt);
    FadeAlpha(shard, 0.1f, 0.7f);
    shard->m_time = -(0.2 * RandomUnit() + delay);
  }
}

void SpawnThunderBolts(const D3DXVECTOR3& position, float scale, double start, double lead) {
  const float s = scale;
  for (int i = 0; i < 30; ++i) {
    const double duration = 0.15 + 0.1 * SpawnFraction();
    const float step = (0.1f + 0.1f * SpawnFraction()) * s;
    const float width = (0.04f + 0.04f * SpawnFraction()) * s;
    // The random values are drawn in separate statements, which fixes their order; as arguments of
    // one call they would be drawn in an unspecified order.
    const float b = kSlashTwoPi * SpawnFraction();
    const float a = kSlashTwoPi * SpawnFraction();
    const D3DXVECTOR3 end = position + 2 * s * DirectionFromAngles(a, b);
    const float b2 = kSlashTwoPi * SpawnFraction();
    const float a2 = kSlashTwoPi * SpawnFraction();
    const D3DXVECTOR3 e = DirectionFromAngles(a2, b2);
    const float bend = s / 3 - SpawnFraction() * s / 12;
    // The bolt is bent by moving the midpoint of its ends in a random direction. At scale 1 and a
    // fraction of 0.5 the shift factor is 1/3 - 1/24, about 0.29.
    const D3DXVECTOR3 middle = (position + end) / 2 + bend * e;
    CLightningRun* bolt = SpawnLightningRun("thunder_04", position, middle, end, width, step, 15, duration, 0.5f);
    if (!bolt) continue;
    bolt->m_depthTest = 0;
    // The clamp matters when start is smaller than lead: a negative difference could make m_time
    // positive and start the bolt partway through its life.
    bolt->m_time = -(0.3 * RandomUnit() + std::max(0.0, start - lead));
  }
}

void SpawnSparkFountainHit(const D3DXVECTOR3& position, float scale) {
  // The marker angle drops the streaks, and variant 4 gives the gold colours, since only 3 selects
  // green.
  SpawnSparkFountain(position, true, scale, kNoSlashAngle, kNoSlashAngle, 3.0f, 2 * scale, true, 4, 0);
  SpawnGlowBallHits(position, scale);
  for (const char* name : {"sb005", "sb002", "sb006"}) PlaySoundEffect(name, 100, 0);
}
