/*
 * Builds the stock hit, glow, smoke, blood and ring visuals out of short-lived billboards,
 * primitives and flattened cylinder meshes. The helpers in the unnamed namespace create one piece
 * or one family of pieces, then attach lerps, fades and a start time; the public functions choose
 * textures, colours and sizes, and the larger hits are layered from the smaller ones. A refused
 * piece comes back null and its settings are skipped while its siblings go on. Delays are stored
 * as a negative m_time. Where a group returns a pointer, it refers to one piece of the group, not
 * to the whole.
 */
#include "effect/kit/effect_spawn.h"

#include <algorithm>
#include <cmath>

#include "base/float_cast.h"
#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/effect_random.h"
#include "effect/effect_request.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_mesh.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr float kSpawnTwoPi = static_cast<float>(2 * kEffectPi);
const D3DXVECTOR3 kSpawnUp(0, 1, 0);

BillboardDesc spawn_desc(const D3DXVECTOR3& position, float w, float h, std::uint32_t color, float rotation = 0,
                         const float* rect = nullptr) {
  return BillboardDesc(rotation, position, w, h, color, rect);
}

// The batcher takes the new piece even when it refuses it, so a null result must not be followed
// by a delete.
CBillboard* spawn_billboard(const char* texture, double duration, const BillboardDesc& desc, int layer) {
  return AddTexturedBillboard(texture, new CBillboard(duration, desc, layer));
}

CPrimitive* spawn_primitive(const char* texture, double duration, const BillboardDesc& desc, int layer,
                            std::uint8_t axis_mode, const D3DXVECTOR3& facing) {
  // The downcast holds because a successful call hands back the very piece it was given, which was
  // made as a CPrimitive here.
  return static_cast<CPrimitive*>(
      AddTexturedBillboard(texture, new CPrimitive(desc, layer, axis_mode, facing, 0, duration)));
}

// The textured pieces differ in kind, growth curve and depth test only.
CBillboard* spawn_grown_piece(CBillboard* b, float size, EaseFunc growth, bool depth_test) {
  // Callers pass the result of a spawn straight in, so a refused piece arrives as null and has to
  // pass through untouched.
  if (!b) return nullptr;
  LerpSizeTo(b, size, size, growth);
  FadeAlpha(b, 0.0f, 0.7f);
  b->m_depthTest = depth_test ? 1 : 0;
  return b;
}

// One glow thrown upward on a square-root ballistic path (glow bursts, glow
// balls and element hits): life base + span U, size (base + span r) x scale,
// speed f = (0.6 + 0.6 r) S, velocity throw x f along a random direction
// plus lift x S upward.
struct thrown_glow_t {
  // The values are filled in by position, and all but the first two are floats, so reordering
  // fields would still compile and silently change the bursts.
  double life, life_span;
  float size, size_span, size_scale;
  float burst, throw_factor, lift, fall;
};

// With the numbers of SpawnGlowBurst at size 2 and every scalar draw at 0.5, life is 0.35 + 0.15 x
// 0.5 = 0.425 s, size is 0.2 + 0.3 x 0.5 = 0.35 and f is 0.9 x 2 = 1.8. The throw is then 2.5 x
// 1.8 = 4.5 along the random direction, plus 1.8 x 2 = 3.6 upward.
CBillboard* spawn_thrown_glow(const D3DXVECTOR3& position, std::uint32_t color, const thrown_glow_t& g,
                              double delay) {
  const double duration = g.life + g.life_span * RandomUnit();
  const float r = SpawnFraction();
  const float z = (g.size + g.size_span * r) * g.size_scale;
  CBillboard* b = spawn_billboard("ball_03", duration, spawn_desc(position, z, z, color), 5);
  if (!b) return nullptr;
  // The speed and direction are drawn only once the piece exists, so a refused glow uses up fewer
  // random numbers than a shown one.
  const float rf = SpawnFraction();
  const float f = (0.6f + 0.6f * rf) * g.burst;
  const D3DXVECTOR3 d = RandomDirection();
  ThrowBallistic(b, g.throw_factor * f * d + D3DXVECTOR3(0, g.lift * g.burst, 0), D3DXVECTOR3(0, -g.fall, 0),
                 EaseSqrt);
  FadeAlpha(b, 0.2f, 0.8f);
  b->m_depthTest = 0;
  if (delay != 0) b->m_time = -delay;
  return b;
}

enum class streak_plane_t { horizontal, vertical };

// Spreads count streaks around a full turn in the XZ plane (horizontal) or the XY plane
// (vertical). A draw of 0.25 gives a quarter turn, which is +X in both. Each streak starts with no
// length at its full width, then stretches to k while narrowing to a third. At size 2, width 1 and
// draws of 0.5, k is 2, the width goes from 0.42 to 0.14 and the length from 0 to 2.
void spawn_hit_streak_family(const D3DXVECTOR3& position, std::uint32_t color, float size, int count, float width,
                             double duration_base, double delay, streak_plane_t plane) {
  for (int i = 0; i < count; ++i) {
    // Each draw has its own statement because C++ leaves the order of operands and arguments open;
    // folding them into one expression could hand the random numbers to different quantities.
    const float rt = SpawnFraction();
    const float th = kSpawnTwoPi * rt;
    const D3DXVECTOR3 dir = plane == streak_plane_t::horizontal ? D3DXVECTOR3(std::sin(th), 0, std::cos(th))
                                                                  : D3DXVECTOR3(std::sin(th), std::cos(th), 0);
    const float rk = SpawnFraction();
    const float k = (0.8f + 0.4f * rk) * size;
    const float rl = SpawnFraction();
    // The negative sign moves the streak against dir, although dir is what orients it. Size 2 and
    // a draw of 0.5 give -1.5 x 2 = -3.
    const float travel = -(1.2f + 0.6f * rl) * size;
    const double u = RandomUnit();
    CPrimitive* p = spawn_primitive("hit2", 0.35 * duration_base, spawn_desc(position, 0.21f * k * width, 0, color),
                                    5, 1, dir);
    if (!p) continue;
    AlignStreak(p, dir);
    LerpSizeTo(p, 0.07f * k * width, k, EaseLinear);
    LerpPositionTo(p, position + travel * dir, EaseLinear);
    FadeAlpha(p, 0.0f, 0.7f);
    p->m_depthTest = 0;
    // The random part staggers the streaks by a small share of duration_base on top of the common
    // delay. A base of 0.8, u of 0.5 and a delay of 0.2 start the piece at -(0.02 + 0.2) = -0.22.
    p->m_time = -(0.05 * duration_base * u + delay);
  }
}

// Streaks turned by a random rotation and thrown along a random direction.
void spawn_toward_streak_family(const char* texture, const D3DXVECTOR3& position, std::uint32_t color, float length,
                                float width, int count, double duration_base, double delay, float length_factor,
                                float width_factor) {
  // Here length sets the size across the streak and width sets its long side and its travel. With
  // length 0.15, width 2.2, factors 0.5 and 1.7 and draws of 0.5, k is 0.5 x 1.75 x 0.15 = 0.131,
  // the long side grows from 0 to 1.7 x 0.5 x 2.2 = 1.87, and the piece travels -1.5 x 2.2 = -3.3.
  // The factors do not touch the travel.
  for (int i = 0; i < count; ++i) {
    const float rt = SpawnFraction();
    const float th = kSpawnTwoPi * rt;
    const D3DXVECTOR3 dir = RandomDirection();
    const float rk = SpawnFraction();
    const float k = length_factor * ((1.4f + 0.7f * rk) * length);
    const float rw = SpawnFraction();
    const float w = width_factor * ((0.4f + 0.2f * rw) * width);
    const float rl = SpawnFraction();
    const float travel = -(1.2f + 0.6f * rl) * width;
    const double u = RandomUnit();
    CPrimitive* p = spawn_primitive(texture, 0.35 * duration_base, spawn_desc(position, k, 0, color, th), 5, 1, dir);
    if (!p) continue;
    AlignStreak(p, dir);
    LerpSizeTo(p, k / 3, w, EaseLinear);
    LerpPositionTo(p, position + travel * dir, EaseLinear);
    FadeAlpha(p, 0.0f, 0.8f);
    p->m_depthTest = 0;
    p->m_time = -(0.05 * duration_base * u + delay);
  }
}

// A flare piece: rotation, 0.2 s on layer 5, no depth test, the delay.
CBillboard* spawn_flare_piece(const char* texture, const D3DXVECTOR3& position, float w, float h,
                              std::uint32_t color, float rotation, double delay) {
  CBillboard* b = spawn_billboard(texture, 0.2, spawn_desc(position, w, h, color, rotation), 5);
  if (!b) return nullptr;
  b->m_depthTest = 0;
  b->m_time = -delay;
  return b;
}

// The glows start at zero size and grow to their own width and height, so a caller can stretch
// them along the rotated axis. The result is that of the third piece alone: null if it was
// refused, even when the first two are showing.
CBillboard* spawn_flare_glows(const D3DXVECTOR3& position, std::uint32_t color, float rotation, float w1, float h1,
                              float w2, float h2, float w3, float h3, double delay) {
  const float sizes[3][2] = {{w1, h1}, {w2, h2}, {w3, h3}};
  const char* textures[3] = {"ball_02", "ball_02", "hit1"};
  CBillboard* last = nullptr;
  for (int i = 0; i < 3; ++i) {
    last = spawn_flare_piece(textures[i], position, 0, 0, color, rotation, delay);
    if (!last) continue;
    LerpSizeTo(last, sizes[i][0], sizes[i][1], EaseSqrt);
    FadeAlpha(last, 0.0f, 0.7f);
  }
  return last;
}

// The blood sprites of a splash or spray; first_frame picks each one's cell.
CBBSprite* spawn_blood_sprite(const D3DXVECTOR3& position, float z, float offset, float rotation, int first_frame,
                              double delay) {
  BillboardDesc desc = spawn_desc(position, z, z, 0xFFFFFFFF, rotation);
  // The offset goes into the description before the sprite is built from it. Setting it afterwards
  // would mean writing both m_base and m_cur, as SpawnHitFlare does.
  desc.offset[1] = offset;
  auto* s = static_cast<CBBSprite*>(AddTexturedBillboard("blood_00", new CBBSprite(0.5, desc, 2)));
  if (!s) return nullptr;
  s->m_sheet = SpriteSheetAnim{2, 0.5, 0.25f, 0.25f, 4, 4, 4, first_frame, EaseLinear};
  LerpSizeTo(s, 2 * z, 2 * z, EaseLinear);
  FadeAlpha(s, 0.1f, 0.8f);
  s->m_depthTest = 0;
  s->m_time = -delay;
  return s;
}

// Twelve sprites at random rotations, each starting 0.005 s after the one before, so the last
// begins at 0.055 s. The flag picks the mix of first frames: with even_odd six start at 4 and six
// at 12, without it only i = 0, 4 and 8 start at 4 and the other nine at 12.
CBBSprite* spawn_blood_ring(const D3DXVECTOR3& position, float size, bool even_odd) {
  CBBSprite* last = nullptr;
  for (int i = 0; i < 12; ++i) {
    const float rz = SpawnFraction();
    const float z = (0.3f + 0.3f * rz) * size;
    const float rr = SpawnFraction();
    const int first = even_odd ? (i % 2 == 0 ? 4 : 12) : (i % 4 == 0 ? 4 : 12);
    last = spawn_blood_sprite(position, z, 0.9f, kSpawnTwoPi * rr, first, 0.005 * i);
    if (last) LerpOffsetTo(last, 0, 1.1f, EaseLinear);
  }
  return last;
}

// Makes a growing flat ring from an open cylinder. The scale track runs from zero to (size, 0,
// size), so the height stays squashed to nothing and the radii 0.5 and 1.0 become the two edges of
// a band. At size 4 it ends as a band between radii 2 and 4.
CEffectModel* spawn_ring_wave(const D3DXVECTOR3& position, std::uint32_t inner, float size, std::uint32_t outer,
                              float repeat, double duration, bool facing_camera) {
  // The rectangle repeats the texture eight times along u, and repeat times along v.
  const ModelDesc desc =
      MakeModelDesc(position, D3DXVECTOR3(0, 0, 0), 0, inner, outer, {0, 0, 8, repeat});
  auto* ring = new CEffectModel(duration, desc, 5);
  // The model still belongs to this function here, so a failed mesh is cleaned up by deleting it.
  if (!ring->m_model.BuildCylinder(32, 0.5f, 1.0f)) {
    delete ring;
    return nullptr;
  }
  constexpr float unit = 1.0f / 255.0f;
  // Picks one byte out of the packed colour and brings it to the range 0 to 1. For 0xC8C85032 a
  // shift of 24 gives the alpha, 200 / 255 = 0.784.
  auto channel = [](std::uint32_t argb, int shift) { return ((argb >> shift) & 0xFF) * unit; };
  // The colours are written into mesh vertices, so this must come after BuildCylinder has made
  // them.
  ring->m_model.SetRingColors(channel(inner, 16), channel(inner, 8), channel(inner, 0), channel(inner, 24),
                              channel(outer, 16), channel(outer, 8), channel(outer, 0), channel(outer, 24), EaseLinear);
  D3DTexture* texture = nullptr;
  GetEffectTexture(&texture, "effect06");
  ring->SetTexture(texture);
  SetModelTrack(ring, kModelTrackScale, LerpVec3, EaseSqrt, {size, 0, size});
  SetModelTrack(ring, kModelTrackAlpha, FadeInOut, EaseLinear, {0}, {0.7f});
  // Facing the camera and ignoring depth are switched together; neither can be had alone through
  // this flag.
  if (facing_camera) {
    ring->m_faceCamera = 1;
    ring->m_depthTest = 0;
  }
  return ring;
}

// The rgb column is not always argb with its alpha cleared: the fifth row pairs 0xC8643296 with
// 0x00C86496. Deriving one from the other would change that element's flash.
struct element_row_t {
  std::uint32_t argb, rgb, shade;
};

const element_row_t& element_row(int k) {
  static const element_row_t rows[7] = {
      {0xC8C85032, 0x00C85032, 0x00C83232}, {0xC86464C8, 0x006464C8, 0x003232C8},
      {0xC832C832, 0x0032C832, 0x00145014}, {0xC8969632, 0x00969632, 0x00969632},
      {0xC8643296, 0x00C86496, 0x0028143C}, {0xC8C86432, 0x00C86432, 0x00C86432},
      {0xC8C86432, 0x00C86432, 0x00C85032},
  };
  // Indexes 1 to 6 map to the first six rows, so 3 reads rows[2]. Zero, negatives and anything
  // above 6 share the seventh row, which differs from the sixth only in its shade.
  return rows[k >= 1 && k <= 6 ? k - 1 : 6];
}

}  // namespace

std::uint32_t ElementColorARGB(int k) { return element_row(k).argb; }
std::uint32_t ElementColorRGB(int k) { return element_row(k).rgb; }
std::uint32_t ElementShadeRGB(int k) { return element_row(k).shade; }

CBillboard* SpawnTexturedBillboard(const char* texture, const D3DXVECTOR3& position, double duration, float size,
                                   std::uint32_t color, int layer) {
  return spawn_grown_piece(spawn_billboard(texture, duration, spawn_desc(position, 0, 0, color), layer), size,
                           EaseSqrtSqrt, false);
}

CBillboard* SpawnTexturedBillboardSqrt(const char* texture, const D3DXVECTOR3& position, double duration,
                                       float size, std::uint32_t color, int layer) {
  return spawn_grown_piece(spawn_billboard(texture, duration, spawn_desc(position, 0, 0, color), layer), size,
                           EaseSqrt, false);
}

void SpawnTexturedBillboardSeries(const TexturedSeries& series, const D3DXVECTOR3& position, float size,
                                  std::uint32_t color, int layer) {
  // Piece i starts step x i later than the first. With a step of 0.1 and a delay of 0.2 the third
  // piece gets m_time -(0.2 + 0.2) = -0.4. A refused piece leaves a gap and does not shift the
  // others.
  for (int i = 0; i < series.count; ++i)
    if (CBillboard* b = SpawnTexturedBillboardSqrt(series.texture, position, series.life, size, color, layer))
      b->m_time = -(series.step * i + series.delay);
}

CPrimitive* SpawnTexturedPrimitive(const char* texture, const D3DXVECTOR3& position, double duration, float size,
                                   std::uint32_t color, int layer) {
  CPrimitive* p = spawn_primitive(texture, duration, spawn_desc(position, 0, 0, color), layer, 0, kSpawnUp);
  // The result is dropped because it is the same pointer typed as a CBillboard; returning p keeps
  // the CPrimitive type, and null stays null.
  spawn_grown_piece(p, size, EaseSqrtSqrt, true);
  return p;
}

CPrimitive* SpawnTexturedPrimitiveSqrt(const char* texture, const D3DXVECTOR3& position, double duration,
                                       float size, std::uint32_t color, const D3DXVECTOR3* facing) {
  // A null facing means axis mode 0 with the up vector; a given one switches to mode 1. The two
  // arguments have to change together.
  CPrimitive* p = spawn_primitive(texture, duration, spawn_desc(position, 0, 0, color), 5, facing ? 1 : 0,
                                  facing ? *facing : kSpawnUp);
  spawn_grown_piece(p, size, EaseSqrt, true);
  return p;
}

CEffectModel* SpawnRingWave(const D3DXVECTOR3& position, std::uint32_t inner_color, float size,
                            std::uint32_t outer_color, float texture_repeat, double duration) {
  return spawn_ring_wave(position, inner_color, size, outer_color, texture_repeat, duration, false);
}

CEffectModel* SpawnRingWaveNoDepth(const D3DXVECTOR3& position, std::uint32_t inner_color, float size,
                                   std::uint32_t outer_color, float texture_repeat, double duration) {
  return spawn_ring_wave(position, inner_color, size, outer_color, texture_repeat, duration, true);
}

CPrimitive* SpawnMovingGlow(const D3DXVECTOR3& start, std::uint32_t color, float width, float height,
                            const D3DXVECTOR3& direction, float distance, double duration) {
  CPrimitive* p =
      spawn_primitive("ball_03", duration, spawn_desc(start, 0.7f * width, 0.7f * height, color), 2, 0, direction);
  if (!p) return nullptr;
  p->m_faceCamera = 1;
  LerpSizeTo(p, width, height, EaseSqrt);
  // The direction is not normalised here, so its length scales the path: a distance of 3 with a
  // direction of length 2 moves the glow by 6.
  LerpPositionTo(p, start + distance * direction, EaseSqrt);
  FadeAlpha(p, 0.1f, 0.8f);
  return p;
}

CBillboard* SpawnSparkBall(const D3DXVECTOR3& position, std::uint32_t color, double duration, float width,
                           float height, float rotation, float rise) {
  // Only the first quarter of the texture's width is shown.
  const float rect[4] = {0, 0, 0.25f, 1};
  CBillboard* b = spawn_billboard("spark_ball", duration,
                                  spawn_desc(position, 0.7f * width, 0.7f * height, color, rotation, rect), 5);
  if (!b) return nullptr;
  LerpSizeTo(b, width, height, EaseSqrt);
  LerpOffsetTo(b, 0, rise, EaseSqrt);
  FadeAlpha(b, 0.1f, 0.8f);
  b->m_depthTest = 0;
  return b;
}

CBillboard* SpawnSparkBallShrink(const D3DXVECTOR3& position, std::uint32_t color, float width, float height,
                                 float rotation, float start_offset, double duration) {
  // The same quarter as in SpawnSparkBall, with the second and fourth entries swapped. The piece
  // runs the other way too: it begins at full size and shrinks to 0.4 of it while its offset moves
  // from start_offset to 0.4.
  const float rect[4] = {0, 1, 0.25f, 0};
  BillboardDesc desc = spawn_desc(position, width, height, color, rotation, rect);
  desc.offset[1] = start_offset;
  CBillboard* b = spawn_billboard("spark_ball", duration, desc, 5);
  if (!b) return nullptr;
  LerpSizeTo(b, 0.4f * width, 0.4f * height, EaseSqrt);
  LerpOffsetTo(b, 0, 0.4f, EaseSquare);
  FadeAlpha(b, 0.2f, 0.9f);
  b->m_depthTest = 0;
  return b;
}

bool SpawnFloorCircle(const D3DXVECTOR3& position, double duration, float start_size, float end_size,
                      std::uint32_t color, int layer, bool depth_test) {
  CPrimitive* p =
      spawn_primitive("circle_18", duration, spawn_desc(position, start_size, start_size, color), layer, 0, kSpawnUp);
  if (!p) return false;
  LerpSizeTo(p, end_size, end_size, EaseLinear);
  FadeAlpha(p, 0.0f, 0.7f);
  p->m_depthTest = depth_test ? 1 : 0;
  return true;
}

// At scale 2 with draws of 0.5 the puff lives 0.8 s and grows from 1.0 to 2.0. A null velocity
// leaves it in place. The depth test is left as the billboard was constructed.
CBillboard* SpawnSmokePuff(const D3DXVECTOR3& position, std::uint32_t color, float scale,
                           const D3DXVECTOR3* velocity) {
  const float r = SpawnFraction();
  const float z = scale * (0.4f + 0.2f * r);
  const double duration = 0.7 + 0.2 * RandomUnit();
  CBillboard* b = spawn_billboard("smoke", duration, spawn_desc(position, z, z, color), 2);
  if (!b) return nullptr;
  if (velocity) MoveWithVelocity(b, *velocity, EaseLinear);
  LerpSizeTo(b, 2 * z, 2 * z, EaseLinear);
  FadeAlpha(b, 0.15f, 0.7f);
  return b;
}

// The start time is stored in m_time as it is, not negated, so a caller wanting a delay of 0.2 s
// passes -0.2. This differs from the delay parameters of the other functions.
bool SpawnSmokePuffs(const D3DXVECTOR3& position, std::uint32_t color, float scale, const D3DXVECTOR3* velocity,
                     double start_time) {
  if (CBillboard* first = SpawnSmokePuff(position + D3DXVECTOR3(0, 0.25f * scale, 0), color, scale, velocity))
    first->m_time = start_time;
  const float ra = SpawnFraction();
  const float a = kSpawnTwoPi * ra;
  const float rm = SpawnFraction();
  // The second puff lies to the side at a random angle, between the full 0.7 of the scale and less
  // as the draw rises. At scale 2 and a draw of 0.5 the distance is 0.6 x 2 = 1.2. Its own size is
  // reduced by k as well.
  const float m = 0.7f - 0.2f * rm;
  const float rk = SpawnFraction();
  const float k = 0.5f + 0.2f * rk;
  const D3DXVECTOR3 at = position + D3DXVECTOR3(std::cos(a) * m * scale, 0.25f * scale, std::sin(a) * m * scale);
  if (CBillboard* second = SpawnSmokePuff(at, color, k * scale, velocity)) second->m_time = start_time;
  return true;
}

// Layers two shines and a glow, each fading in colour towards target. The alpha comes from the
// table through WithAlpha, which is why callers can pass colours such as 0xC86432 with an empty
// top byte. At size 2 the pieces measure 1.2, 2.8 and 0.8.
CBillboard* SpawnShineFlash(const D3DXVECTOR3& position, std::uint32_t color, float size, std::uint32_t target,
                            double duration, double delay) {
  struct piece_t {
    const char* texture;
    float size;
    std::uint32_t alpha;
    float rotation;
  };
  const piece_t pieces[3] = {
      {"shine_00", 0.6f * size, 0xC8, 0}, {"shine_00", 1.4f * size, 0x64, 0.1f}, {"ball_03", 0.4f * size, 0xF0, 0}};
  CBillboard* last = nullptr;
  for (const piece_t& piece : pieces) {
    last = spawn_billboard(piece.texture, duration,
                           spawn_desc(position, piece.size, piece.size, WithAlpha(color, piece.alpha), piece.rotation),
                           5);
    if (!last) continue;
    LerpColorTo(last, target, EaseLinear);
    last->m_depthTest = 0;
    last->m_time = -delay;
  }
  return last;
}

// The colour tints only the sixteen thrown glows; the flash in the middle keeps its fixed colours.
// The returned piece belongs to the flash.
CBillboard* SpawnGlowBurst(const D3DXVECTOR3& position, std::uint32_t color, float size, double delay) {
  const thrown_glow_t glow{0.35, 0.15, 0.2f, 0.3f, 1.0f, size, 2.5f, 1.8f, 20.0f};
  for (int i = 0; i < 16; ++i) spawn_thrown_glow(position, color, glow, delay);
  return SpawnShineFlash(position, 0xC86432, size, 0xC83232, 0.2, delay);
}

CBillboard* SpawnGlowBalls(const D3DXVECTOR3& position, std::uint32_t color, float size) {
  // The clamp limits how large the balls get, while the throw speed still follows the unclamped
  // size. The fall is 33 from size 4 up and weakens below it: size 2 gives 33 - 20 = 13, and size
  // 1 gives 3 with the balls scaled by 1.5.
  const thrown_glow_t glow{0.25, 0.1, 0.05f, 0.07f, std::clamp(size, 1.5f, 4.5f), size, 3.0f, 3.0f,
                           33.0f - std::max(0.0f, 10.0f * (4.0f - size))};
  CBillboard* last = nullptr;
  for (int i = 0; i < 16; ++i) last = spawn_thrown_glow(position, color, glow, 0);
  return last;
}

void SpawnElementHit(const D3DXVECTOR3& position, std::uint32_t glow_color, float size, std::uint32_t flash_color,
                     std::uint32_t flash_target) {
  const thrown_glow_t glow{0.35, 0.15, 0.25f, 0.25f, 1.0f, size, 2.5f, 1.8f, 20.0f};
  for (int i = 0; i < 16; ++i) spawn_thrown_glow(position, glow_color, glow, 0);
  SpawnShineFlash(position, flash_color, size, flash_target, 0.2, 0);
  // The sound plays once per hit, whether or not pieces were refused, and changes above size 3.
  PlaySoundEffect(size <= 3.0f ? "sb002" : "sb000", 100, 0);
}

void SpawnElementHitByIndex(const EffectRequest& request) {
  // The element index travels as a float in param1. After conversion, a value outside 1 to 6 takes
  // the shared last row of the table.
  const int k = ostrel::saturate_to_int32(request.param1.f);
  SpawnElementHit(request.position, ElementColorARGB(k), request.scale, ElementColorRGB(k), ElementShadeRGB(k));
}

void SpawnHitStreaks(const D3DXVECTOR3& position, std::uint32_t color, float size, int count, float width,
                     double duration_base, double delay) {
  spawn_hit_streak_family(position, color, size, count, width, duration_base, delay, streak_plane_t::horizontal);
}

void SpawnHitStreaksAlong(const D3DXVECTOR3& position, std::uint32_t color, float size, int count, float width,
                          double duration_base, double delay) {
  spawn_hit_streak_family(position, color, size, count, width, duration_base, delay, streak_plane_t::vertical);
}

void SpawnHitStreaksToward(const D3DXVECTOR3& position, std::uint32_t color, float length, float width,
                           double duration_base, double delay) {
  spawn_toward_streak_family("hit2", position, color, length, width, 12, duration_base, delay, 1.0f, 1.0f);
}

void SpawnBallStreaks(const D3DXVECTOR3& position, std::uint32_t color, float length, float width, int count,
                      double duration_base, double delay) {
  // The factors make the glow texture half as thick and 1.7 times as long as the same sizes give
  // with SpawnHitStreaksToward.
  spawn_toward_streak_family("ball_03", position, color, length, width, count, duration_base, delay, 0.5f, 1.7f);
}

// Two flashes come first, then count pairs of rings 0.05 s apart. With a delay of 0.2 the third
// pair starts at -0.3. The result is the last outer ring, or the second flash when count is zero.
CBillboard* SpawnHitRing(const D3DXVECTOR3& position, std::uint32_t color, float size, int count,
                         float flash_factor, double delay) {
  SpawnShineFlash(position, 0xC86432, 1.5f * size * flash_factor, 0xC83232, 0.2, delay);
  CBillboard* last = SpawnShineFlash(position, 0xC86432, 2.0f * size * flash_factor, 0xC83232, 0.2, delay);
  const std::uint32_t ring_color = HalveAlpha(color);
  for (int i = 0; i < count; ++i) {
    if (CBillboard* inner = SpawnTexturedBillboardSqrt("circle_11", position, 0.3, 1.5f * size, ring_color, 5))
      inner->m_time = -0.05 * i - delay;
    last = SpawnTexturedBillboardSqrt("circle_30", position, 0.3, 2.8f * size, ring_color, 5);
    if (last) last->m_time = -0.05 * i - delay;
  }
  return last;
}

void SpawnDoubleRing(const D3DXVECTOR3& position, std::uint32_t color, float size, double delay) {
  for (int i = 0; i < 2; ++i) {
    if (CBillboard* b = SpawnTexturedBillboardSqrt("circle_11", position, 0.4, 1.5f * size, HalveAlpha(color), 5))
      b->m_time = -0.05 * i - delay;
  }
}

CBillboard* SpawnHitFlare(const D3DXVECTOR3& position, std::uint32_t line_color, float size, float rotation,
                          std::uint32_t color, float stretch, bool streaks, double delay) {
  // Width follows stretch at only 0.3 of its rate, while height follows it fully, so the flare
  // lengthens more than it thickens. Size 1 and stretch 2 give k = 1.3 and glows of 0.52 x 0.8,
  // 1.17 x 1.8 and 1.56 x 2.4. A stretch of 1 or less leaves the width alone.
  const float k = stretch <= 1 ? 1.0f : 1.0f + 0.3f * (stretch - 1.0f);
  if (CBillboard* line = spawn_flare_piece("ball_03", position, 0.3f * size * stretch, 0, line_color, rotation, delay)) {
    // The line ends with no width and a length of 5 x size, so it thins away as it shoots out.
    LerpSizeTo(line, 0, 5 * size, EaseLinear);
    FadeAlpha(line, 0.1f, 0.7f);
  }
  CBillboard* last = spawn_flare_glows(position, color, rotation, 0.4f * size * k, 0.4f * size * stretch,
                                       0.9f * size * k, 0.9f * size * stretch, 1.2f * size * k,
                                       1.2f * size * stretch, delay);
  if (!streaks) return last;
  const float s = 1.5f * size;
  const float w = 0.2f * s * stretch;
  for (int i = 0; i < 2; ++i) {
    last = spawn_flare_piece("hit2", position, w, 0, HalveAlpha(color), rotation, 0.05 * i + delay);
    if (!last) continue;
    // The streak already exists, so the offset has to be written to its base and its current
    // values alike; changing one would leave the two disagreeing. The second streak sits 0.5
    // further out, at 3.0.
    last->m_base.offset[1] = last->m_cur.offset[1] = 2.5f + 0.5f * i;
    LerpSizeTo(last, w / 3, s, EaseLinear);
    FadeAlpha(last, 0.0f, 0.7f);
  }
  return last;
}

CBillboard* SpawnHitBurst(const D3DXVECTOR3& position, std::uint32_t color, float size, double delay) {
  return spawn_flare_glows(position, color, 0, 0.4f * size, 0.4f * size, 0.9f * size, 0.9f * size, 1.2f * size,
                           1.2f * size, delay);
}

// Unlike SpawnHitFlare, takes its angle in degrees from param1 and its colour pair from param2.
// The first colour of a pair is for the long line, the second for the glows and the streak.
CBillboard* SpawnHitFlareLarge(const EffectRequest& request, double delay) {
  static const std::uint32_t pairs[7][2] = {
      {0xB4C83232, 0xFFC83232}, {0xB43232C8, 0xFF3232C8}, {0x7864F064, 0xC864F064}, {0x64969632, 0xC8969632},
      {0xA0643296, 0xF0643296}, {0x6EC86432, 0xDCC86432}, {0x786464C8, 0xC86464C8},
  };
  const std::int32_t pick = ostrel::saturate_to_int32(request.param2.f);
  // Picks 1 to 6 select the first six pairs; any other value takes the seventh.
  const std::uint32_t* pair = pairs[pick >= 1 && pick <= 6 ? pick - 1 : 6];
  float degrees = request.param1.f;
  // A negative angle is wrapped before it is mirrored for a leftward direction. So -30 becomes
  // 330, and with direction.x below zero it becomes 360 - 330 = 30.
  if (degrees < 0) degrees += 360.0f;
  if (request.direction.x < 0) degrees = 360.0f - degrees;
  const float a = degrees * static_cast<float>(kEffectPi) / 180.0f;
  const float s = request.scale;
  const D3DXVECTOR3& position = request.position;
  if (CBillboard* line = spawn_flare_piece("ball_03", position, 0.25f * s, 0, pair[0], a, delay)) {
    LerpSizeTo(line, 0, 5 * s, EaseLinear);
    FadeAlpha(line, 0.1f, 0.7f);
  }
  const char* textures[2] = {"ball_02", "hit1"};
  const float sizes[2] = {0.9f * s, 1.2f * s};
  for (int i = 0; i < 2; ++i) {
    if (CBillboard* glow = spawn_flare_piece(textures[i], position, 0, 0, pair[1], a, delay)) {
      LerpSizeTo(glow, sizes[i], sizes[i], EaseSqrt);
      FadeAlpha(glow, 0.0f, 0.7f);
    }
  }
  CBillboard* streak = spawn_flare_piece("hit2", position, 0.225f * s, 0, pair[1], a, delay);
  // Null here says only that the streak was refused; the line and glows made before it stay.
  if (!streak) return nullptr;
  LerpSizeTo(streak, 0.075f * s, 1.5f * s, EaseLinear);
  // Angle zero sends the streak straight up and 90 degrees sends it along +X, over a distance of
  // four times the scale.
  LerpPositionTo(streak, position + 4 * s * D3DXVECTOR3(std::sin(a), std::cos(a), 0), EaseLinear);
  FadeAlpha(streak, 0.0f, 0.7f);
  return streak;
}

void SpawnHitFlareLargeWithSound(const EffectRequest& request) {
  SpawnHitFlareLarge(request, 0);
  PlaySoundEffect("sb024", 100, 0);
}

CBBSprite* SpawnBloodSplash(const D3DXVECTOR3& position, float size) {
  return spawn_blood_ring(position, size, false);
}

CBBSprite* SpawnBloodSpray(const D3DXVECTOR3& position, float size) {
  spawn_blood_ring(position, size, true);
  // A larger sprite with no offset fills the middle of the ring, and it is the one returned.
  return spawn_blood_sprite(position, 0.9f * size, 0, 0, 0, 0);
}

CBillboard* SpawnSlashStreak(const D3DXVECTOR3& position, float rotation, float size, float stretch,
                             double duration) {
  const float s = 1.5f * size;
  const float w = 0.2f * s * stretch;
  CBillboard* last = nullptr;
  for (int i = 0; i < 2; ++i) {
    // Starts long and thin and ends short and wide, the reverse of the streaks in SpawnHitFlare.
    // Size 2 and stretch 1.2 give s = 3 and w = 0.72, so the piece goes from 0.24 x 3 to 0.72 x
    // 0.3.
    BillboardDesc desc = spawn_desc(position, w / 3, s, 0xC8C85032, rotation);
    desc.offset[1] = -2.0f - 0.1f * i;
    last = spawn_billboard("hit2", duration, desc, 5);
    if (!last) continue;
    LerpSizeTo(last, w, 0.1f * s, EaseLinear);
    FadeAlpha(last, 0.1f, 0.9f);
    last->m_depthTest = 0;
    last->m_time = -0.02 * i;
  }
  return last;
}

void SpawnHitStars(const D3DXVECTOR3& position, std::uint32_t color, float size, double delay) {
  for (int i = 0; i < 2; ++i) {
    CBillboard* b = spawn_billboard("hit1", 0.2, spawn_desc(position, 0, 0, color), 5);
    if (!b) continue;
    LerpSizeTo(b, size, size, EaseSqrt);
    FadeAlpha(b, 0, 0.7f);
    b->m_depthTest = 0;
    b->m_time = -(0.05 * i + delay);
  }
}

void SpawnCrossSlashHit(const D3DXVECTOR3& position, float size, float angle) {
  // The slashes lie across the view: (0, 0, 1) turned onto the camera's
  // horizontal viewing direction (a turn about the vertical axis).
  const D3DXVECTOR3& forward = GetEffectCamera().forward;
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  // Looking straight up or down leaves no horizontal direction to divide by, so the identity set
  // above stays in force. The same guard keeps a non-finite camera vector out of the matrix.
  if (length > 0 && std::isfinite(length)) D3DXMatrixRotationY(&m, std::atan2(forward.x / length, forward.z / length));
  const float slant = angle - 0.4f * static_cast<float>(kEffectPi);
  const D3DXVECTOR3 local(std::sin(slant), std::cos(slant), 0);
  D3DXVECTOR3 v;
  D3DXVec3TransformNormal(&v, &local, &m);
  const D3DXVECTOR3 o = 0.6f * size * v;
  // Each of the three places gets a slash at the angle and one turned by half a turn, six calls
  // and up to twelve billboards.
  for (float rotation : {angle, angle + static_cast<float>(kEffectPi)}) {
    SpawnSlashStreak(position - o, rotation, size, 1.2f, 0.2);
    SpawnSlashStreak(position, rotation, size, 1.2f, 0.2);
    SpawnSlashStreak(position + o, rotation, size, 1.2f, 0.2);
  }
  // The impact pieces wait 0.2 s, the life of one slash streak, so they appear as the first
  // slashes end.
  SpawnBallStreaks(position, 0x8CC86432, 0.15f, 1.1f * size, 8, 0.6, 0.2);
  SpawnHitRing(position, 0xDCC85032, size, 1, 1.1f, 0.2);
  for (const D3DXVECTOR3& at : {position - o, position + o}) {
    SpawnShineFlash(at, 0xC86432, 1.65f * size, 0xC83232, 0.2, 0.2);
    SpawnShineFlash(at, 0xC86432, 2.2f * size, 0xC83232, 0.2, 0.2);
  }
}

void SpawnGlowRingHit(const D3DXVECTOR3& position, float size) {
  SpawnGlowBalls(position, 0xC8C86432, size);
  SpawnHitRing(position, 0xF0C83232, size, 2, 1.4f, 0);
  SpawnHitStreaksAlong(position, 0xF0C83232, 1.2f * size, 12, 1.0f, 0.8, 0);
}

void SpawnStreakShineHit(const D3DXVECTOR3& position, float size) {
  // The 0.1 is the thickness and size the reach, as spawn_toward_streak_family reads them.
  SpawnHitStreaksToward(position, 0xC8C86432, 0.1f, size, 1.0, 0);
  SpawnShineFlash(position, 0xC86432, 1.5f * size, 0xC83232, 0.2, 0);
  SpawnShineFlash(position, 0xC86432, 2.0f * size, 0xC83232, 0.2, 0);
  SpawnHitStreaksAlong(position, 0xF0C83232, 1.2f * size, 12, 1.0f, 0.8, 0);
}

void SpawnOrangeFlareHit(const D3DXVECTOR3& position, float size, float rotation) {
  SpawnHitFlare(position, 0xA0C85032, size, rotation, 0xDCC85032, 1.2f, true, 0);
  SpawnBallStreaks(position, 0x8CC86432, 0.15f, 1.1f * size, 8, 0.6, 0);
}

void SpawnOrangeFlareHitLong(const D3DXVECTOR3& position, float size, float rotation) {
  SpawnOrangeFlareHit(position, size, rotation);
  SpawnHitStreaksAlong(position, 0xF0C85032, 1.2f * size, 12, 0.5f, 0.8, 0);
}

void SpawnPinkFlareHit(const D3DXVECTOR3& position, float size, float rotation) {
  // A stretch of 2 gives glows twice as tall but only 1.3 times as wide, and false leaves out the
  // two hit2 streaks.
  SpawnHitFlare(position, 0x78DC4669, size, rotation, 0xC8DC4669, 2.0f, false, 0);
  SpawnBallStreaks(position, 0x8CC86496, 0.3f, 1.1f * size, 6, 0.6, 0);
  SpawnHitStreaksAlong(position, 0xF0C83232, 1.2f * size, 12, 0.5f, 0.8, 0);
}

void SpawnBlueFlareHitSmall(const D3DXVECTOR3& position, float size, float rotation) {
  SpawnHitFlare(position, 0x8C5A5AE6, size, rotation, 0xC85A5AE6, 1.0f, true, 0);
  SpawnBallStreaks(position, 0x8C6464C8, 0.15f, 0.8f * size, 4, 0.6, 0);
}

// The same flare as SpawnBlueFlareHitSmall, with eight longer ball streaks in place of four and a
// further ring of twelve in the XY plane.
void SpawnStandardHit(const D3DXVECTOR3& position, float size, float rotation) {
  SpawnHitFlare(position, 0x8C5A5AE6, size, rotation, 0xC85A5AE6, 1.0f, true, 0);
  SpawnBallStreaks(position, 0x8C6464C8, 0.15f, 1.1f * size, 8, 0.6, 0);
  SpawnHitStreaksAlong(position, 0xF03232C8, 1.2f * size, 12, 0.5f, 0.8, 0);
}
