/*
 * Fixed combinations of the shared spawn helpers, and colour lookup by element index. The
 * combinations derive each size from one scale argument, so they grow as a whole. The three colour
 * functions work alike and differ only in the table they read; they hand the caller's pointers to
 * the table in column order.
 */
#include "effect/kit/factory_kit.h"

#include "effect/kit/effect_spawn.h"
#include "effect/kit/emitters.h"
#include "effect/kit/palette_table.h"

void SpawnGlowRingBurst(const D3DXVECTOR3& position, float scale) {
  SpawnGlowBalls(position, 0xC8C86432, 1.5f * scale);
  SpawnHitRing(position, 0xF0C85032, scale, 1, 1.4f, 0);
}

// Both flashes share position and colours; at 1.5 and 2 times the scale the smaller lies inside
// the larger.
void SpawnStreakFlashPair(const D3DXVECTOR3& position, float scale) {
  SpawnHitStreaksToward(position, 0xC8C83232, 0.15f, 1.4f * scale, 0.6, 0);
  SpawnShineFlash(position, 0x00C86432, 1.5f * scale, 0x00C83232, 0.2, 0);
  SpawnShineFlash(position, 0x00C86432, 2.0f * scale, 0x00C83232, 0.2, 0);
}

bool SpawnSmokeCloudColored(const D3DXVECTOR3& position, std::uint32_t color, float scale,
                            const D3DXVECTOR3* velocity, double start_time) {
  auto* smoke = new efEffect::CSmoke(position + D3DXVECTOR3(0, 0.25f * scale, 0), scale, color, velocity, 0.015,
                                     1.0f, 0);
  // Replaces the clock the constructor set: with -0.5 the smoke's time reaches 0 half a second
  // later.
  smoke->m_time = start_time;
  return true;
}

namespace {

// Each row holds the colours a, b, c, d. There are seven rows for six elements, because row 0 is
// the fallback and element n sits in row n; a new element goes at the end.
constexpr PaletteTable<4, 6> kFlare = {{
    {0x8C6464C8, 0xC86464C8, 0xB43232C8, 0xC86464C8}, {0xB4C83232, 0xFFC83232, 0xA0C85032, 0xF0C83232},
    {0xB43232C8, 0xFF3232C8, 0xA06464C8, 0xF03232C8}, {0x7864F064, 0xC864F064, 0x8C32C832, 0xF064F064},
    {0x64969632, 0xC8969632, 0x8CC86432, 0xF0969632}, {0xA0643296, 0xF0643296, 0x8CC86496, 0xF0643296},
    {0x6EC86432, 0xDCC86432, 0x8C502814, 0xF0502814}}};
constexpr PaletteTable<4, 6> kBurst = {{
    {0x8CC86432, 0xC8C86432, 0xDCC85032, 0xF0C85032}, {0xB4C83232, 0xFFC83232, 0xDCC85032, 0xF0C83232},
    {0xB43232C8, 0xFF3232C8, 0xC86464C8, 0xF03232C8}, {0x7864F064, 0xC864F064, 0xC832C832, 0xF064F064},
    {0x64969632, 0xC8969632, 0xC8C86432, 0xF0969632}, {0xA0643296, 0xDC643296, 0xDCC86496, 0xF0643296},
    {0x6EC86432, 0xDCC86432, 0x8C502814, 0xF0502814}}};
// Differs from kBurst in the second colour, whose alpha is far lower (row 1: 0x78 instead of
// 0xFF), and in the third colour of row 6, whose alpha is higher. Row 0 also changes the second
// colour's hue.
constexpr PaletteTable<4, 6> kBurstSoft = {{
    {0x8CC86432, 0x506464C8, 0xDCC85032, 0xF0C85032}, {0xB4C83232, 0x78C83232, 0xDCC85032, 0xF0C83232},
    {0xB43232C8, 0x783232C8, 0xC86464C8, 0xF03232C8}, {0x7864F064, 0x5A64F064, 0xC832C832, 0xF064F064},
    {0x64969632, 0x5A969632, 0xC8C86432, 0xF0969632}, {0xA0643296, 0x6E643296, 0xDCC86496, 0xF0643296},
    {0x6EC86432, 0x64C86432, 0xDC502814, 0xF0502814}}};

}  // namespace

void ElementFlareColors(int index, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t* d) {
  kFlare.Write(index, {a, b, c, d});
}

void ElementBurstColors(int index, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t* d) {
  kBurst.Write(index, {a, b, c, d});
}

void ElementBurstColorsSoft(int index, std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t* d) {
  kBurstSoft.Write(index, {a, b, c, d});
}
