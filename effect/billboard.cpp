/*
 * Animates textured quads and triangles and turns them into vertices for Direct3D 9. A piece holds
 * a base description and a current one; Update runs its tracks from the base into the current one,
 * and BuildVertices reads the current one together with the shared effect camera. Plain
 * billboards, 2D planes and triangles are projected here into screen vertices, while CPrimitive
 * writes world vertices. The sprite classes add a step after the tracks that narrows the texture
 * rectangle to one cell of a sheet. DrawImmediate goes through DrawPrimitiveOf, which skips pieces
 * with non-finite values.
 */
#include "effect/billboard.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_resources.h"
#include "effect/effect_state_guard.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

namespace {

constexpr float kByteToUnit = 0.003921569f;

// A colour channel from a float 0..1: truncated, kept to a byte.
std::uint32_t unit_to_byte(float v) {
  // The product is truncated, so 0.5 gives 127. Clamping keeps a track that overshoots 0..1 from
  // spilling into the neighbouring channels when the bytes are packed.
  return static_cast<std::uint32_t>(std::clamp(ostrel::saturate_to_int32(v * 255.0f), 0, 255));
}

bool all_finite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// x / extent, or 0 for an empty extent.
double fraction_of(double x, double extent) { return extent != 0 ? x / extent : 0.0; }

void rotate_corner(float& dx, float& dy, float c, float s) {
  // Both results are worked out before either input is overwritten, since y still needs the old
  // dx.
  const float x = dx * c - dy * s;
  const float y = dy * c + dx * s;
  dx = x;
  dy = y;
}

D3DXVECTOR3 normalized(const D3DXVECTOR3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector stays zero instead of becoming NaN; callers compare against zero to notice a
  // missing direction.
  return length > 0 ? v / length : D3DXVECTOR3(0, 0, 0);
}

// D3DXVec3TransformCoord, term for term in its order, where the compiler
// can see it: every world quad transforms its four corners each draw.
// A quad's placement has no projective part, so w comes out exactly 1 for
// every finite corner, and a division by 1 gives each coordinate back bit
// for bit: the three divisions (the slowest steps of a corner) are left out
// then.
inline D3DXVECTOR3 transform_coord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  const D3DXVECTOR4 t = EffectTransformPoint(v, m);
  if (t.w == 1.0f) return D3DXVECTOR3(t.x, t.y, t.z);
  return D3DXVECTOR3(t.x / t.w, t.y / t.w, t.z / t.w);
}

float dot3(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

D3DXVECTOR3 cross3(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 out;
  D3DXVec3Cross(&out, &a, &b);
  return out;
}

// The shortest rotation taking the y axis onto the direction; a half turn
// about x when they are opposite.
D3DXMATRIX rotation_y_onto(const D3DXVECTOR3& direction) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  const D3DXVECTOR3 y(0, 1, 0);
  const D3DXVECTOR3 f = normalized(direction);
  if (f == D3DXVECTOR3(0, 0, 0)) return m;
  const D3DXVECTOR3 axis = cross3(y, f);
  const float s = std::sqrt(dot3(axis, axis));
  const float c = dot3(y, f);
  // The sine is the length of the cross product. Near 0 the axis has no usable direction to
  // normalise, so the parallel and opposite cases are settled by the sign of the cosine.
  if (s < 1e-6f) {
    if (c < 0) {
      const D3DXVECTOR3 x(1, 0, 0);
      D3DXMatrixRotationAxis(&m, &x, static_cast<float>(kEffectPi));
    }
    return m;
  }
  const D3DXVECTOR3 unit = axis / s;
  D3DXMatrixRotationAxis(&m, &unit, std::atan2(s, c));
  return m;
}

// rotation_y_onto through a small table of the directions met last: most
// world quads and models keep one facing for their whole life, and many
// share it, while working the rotation out again (two normalisations, a
// cross product, an arc tangent, a sine and a cosine) is a good part of each
// draw. The result depends on the direction alone, and an entry is taken only
// for the very same bits, so it is the result worked out afresh.
D3DXMATRIX rotation_y_onto_known(const D3DXVECTOR3& direction) {
  struct entry_t {
    std::uint32_t bits[3];
    bool used;
    D3DXMATRIX rotation;
  };
  static entry_t table[64];
  std::uint32_t bits[3];
  std::memcpy(bits, &direction.x, sizeof bits);
  const std::uint32_t hash = (bits[0] * 0x9E3779B1u) ^ (bits[1] * 0x85EBCA77u) ^ (bits[2] * 0xC2B2AE3Du);
  // The top 6 bits of the hash give 0 to 63, matching the 64 entries; the shift and the table size
  // have to change together.
  entry_t& entry = table[hash >> 26];
  // The used flag matters for the zero direction: its bits equal those of a fresh zeroed entry,
  // whose matrix has not been worked out yet.
  if (!entry.used || std::memcmp(entry.bits, bits, sizeof bits) != 0) {
    entry.rotation = rotation_y_onto(direction);
    std::memcpy(entry.bits, bits, sizeof bits);
    entry.used = true;
  }
  return entry.rotation;
}

// The screen position of a world point; false behind the camera or for a
// point with no finite projection.
bool project_point(const D3DXVECTOR3& p, float* screen, float* w_out) {
  const EffectCamera& camera = GetEffectCamera();
  D3DXVECTOR4 clip;
  D3DXVec3Transform(&clip, &p, &camera.view_projection);
  // A w of exactly 0 passes this test but makes the reciprocal infinite, and a NaN w makes it NaN;
  // the check on r rejects both.
  if (clip.w < 0) return false;
  const float r = 1.0f / clip.w;
  if (!std::isfinite(r)) return false;
  screen[0] = (clip.x * r + camera.offset_x) * camera.half_width;
  // Subtracts because clip space y points up while screen y points down.
  screen[1] = (camera.offset_y - clip.y * r) * camera.half_height;
  screen[2] = clip.z * r;
  // Pre-transformed vertices carry the reciprocal of w, and BuildVertices uses it again to shrink
  // the quad with distance.
  screen[3] = r;
  *w_out = clip.w;
  return true;
}

std::uint32_t fog_specular(float w) {
  const EffectFog& fog = GetEffectCamera().fog;
  return fog.enabled ? EffectFogFactor(fog, w, 0) : 0;
}

}  // namespace

BillboardDesc::BillboardDesc(float rot, const D3DXVECTOR3& pos, float half_width, float half_height,
                             std::uint32_t argb, const float* r)
    : position{pos.x, pos.y, pos.z}, size{half_width, half_height}, rotation(rot), color(argb) {
  if (r) std::memcpy(rect, r, sizeof rect);
}

const BillboardTrack BillboardTracks::kUnused{};

// The spilled tracks are copied into an array of their own, so the two objects can animate
// independently.
BillboardTracks::BillboardTracks(const BillboardTracks& other) : m_used(other.m_used), m_placeOf(other.m_placeOf) {
  std::copy(std::begin(other.m_inPlace), std::end(other.m_inPlace), m_inPlace);
  if (other.m_spill) {
    m_spill = std::make_unique<BillboardTrack[]>(kApart);
    std::copy(other.m_spill.get(), other.m_spill.get() + kApart, m_spill.get());
  }
}

// Gives a track the next free place, packed as three bits per track in m_placeOf. With two tracks
// in use, taking track 5 stores place 2 at bits 15 to 17. The place is ORed in, so a track must
// not be taken twice. The separate array is allocated when the places inside the object run out.
BillboardTrack& BillboardTracks::Take(int track) {
  const int place = std::popcount(m_used);
  m_placeOf |= static_cast<std::uint32_t>(place) << (3 * track);
  m_used = static_cast<std::uint8_t>(m_used | (1u << track));
  if (place >= kInPlace && !m_spill) m_spill = std::make_unique<BillboardTrack[]>(kApart);
  return Place(place);
}

// The current state starts as a copy of the base, so a piece without tracks draws as described.
// The update mask is fixed here from the spawn group in force at construction.
CBillboard::CBillboard(double duration, const BillboardDesc& desc, int layer)
    : m_layer(layer),
      m_base(desc),
      m_duration(duration),
      m_baseAlpha(static_cast<float>(desc.color >> 24) / 255.0f),
      m_updateMask(EffectSpawnGroup2 ? 2u : 1u),
      m_cur(desc) {}

CBillboard::~CBillboard() = default;

void CBillboard::SetTexture(D3DTexture* texture) { m_texture = com_ptr<D3DTexture>::attach(texture); }

// Copies just the CBillboard part, so a copy made from a derived piece updates and draws as a
// plain billboard. The caller receives the new object as a raw pointer and must take ownership of
// it.
CBillboard* CBillboard::CopyAsPlain() const { return new CBillboard(*this); }

bool CBillboard::IsFinitePiece() const {
  return all_finite(m_cur.position, 3) && all_finite(m_cur.size, 2) && all_finite(m_cur.offset, 2) &&
         std::isfinite(m_cur.rotation);
}

// Runs one track, chosen at compile time, from its base value into the current one. The result
// says whether the track is still running; Update ignores it during the normal duration and uses
// it afterwards to retire extended tracks.
template <int kTrack>
[[gnu::always_inline]] inline bool CBillboard::EvaluateTrackOf() {
  const BillboardTrack& t = std::as_const(m_tracks)[kTrack];
  if constexpr (kTrack == kTrackPosition) {
    return RunTrack<LerpVec3, BallisticVec3, VelocityVec3>(t, m_cur.position, m_base.position, m_time, m_duration);
  } else if constexpr (kTrack == kTrackSize) {
    return RunTrack<LerpVec2>(t, m_cur.size, m_base.size, m_time, m_duration);
  } else if constexpr (kTrack == kTrackOffset) {
    return RunTrack<LerpVec2>(t, m_cur.offset, m_base.offset, m_time, m_duration);
  } else if constexpr (kTrack == kTrackRotation) {
    return RunTrack<VelocityFloat, LerpFloat>(t, &m_cur.rotation, &m_base.rotation, m_time, m_duration);
  } else if constexpr (kTrack == kTrackColor) {
    if (!t.interpolator) return true;
    const std::uint32_t c = m_base.color;
    // Unpacked as red, green, blue, alpha, while the packed colour has alpha on top; the repacking
    // below has to undo this same order.
    const float base[4] = {((c >> 16) & 0xFF) * kByteToUnit, ((c >> 8) & 0xFF) * kByteToUnit,
                           (c & 0xFF) * kByteToUnit, (c >> 24) * kByteToUnit};
    float out[4] = {base[0], base[1], base[2], base[3]};
    const bool runs = RunTrack<LerpFloat4>(t, out, base, m_time, m_duration);
    m_cur.color = unit_to_byte(out[3]) << 24 | unit_to_byte(out[0]) << 16 | unit_to_byte(out[1]) << 8 |
                  unit_to_byte(out[2]);
    return runs;
  } else if constexpr (kTrack == kTrackAlpha) {
    if (!t.interpolator) return true;
    float alpha = m_baseAlpha;
    const bool runs = RunTrack<FadeInOut, LerpFloat>(t, &alpha, &m_baseAlpha, m_time, m_duration);
    // Replaces the top byte and keeps the colour below it. The fade starts from m_baseAlpha rather
    // than the current alpha, so repeated updates do not compound.
    m_cur.color = (m_cur.color & 0xFFFFFF) | unit_to_byte(alpha) << 24;
    return runs;
  } else {
    static_assert(kTrack == kTrackRect);
    return t.Evaluate(m_cur.rect, m_base.rect, m_time, m_duration);
  }
}

// The run-time choice of a track, for the loop over extended tracks in Update.
bool CBillboard::EvaluateTrack(int track) {
  switch (track) {
    case kTrackPosition: return EvaluateTrackOf<kTrackPosition>();
    case kTrackSize: return EvaluateTrackOf<kTrackSize>();
    case kTrackOffset: return EvaluateTrackOf<kTrackOffset>();
    case kTrackRotation: return EvaluateTrackOf<kTrackRotation>();
    case kTrackColor: return EvaluateTrackOf<kTrackColor>();
    case kTrackAlpha: return EvaluateTrackOf<kTrackAlpha>();
    case kTrackRect: return EvaluateTrackOf<kTrackRect>();
    default: return true;
  }
}

// Returns false when the piece has ended. Until the duration is reached it lives on whatever its
// tracks report; after that it lives as long as an extended track still runs. The time comes from
// m_time, which is read here and not advanced.
bool CBillboard::Update(double) {
  if (m_time < m_duration) {
    // Every track that may run, in track order (the alpha track writes over
    // the colour track's alpha), each in place: tens of thousands of pieces
    // run three or four tracks every frame.
    const std::uint32_t used = m_tracks.Used();
    if (!used) return true;
    if (used & (1u << kTrackPosition)) EvaluateTrackOf<kTrackPosition>();
    if (used & (1u << kTrackSize)) EvaluateTrackOf<kTrackSize>();
    if (used & (1u << kTrackOffset)) EvaluateTrackOf<kTrackOffset>();
    if (used & (1u << kTrackRotation)) EvaluateTrackOf<kTrackRotation>();
    if (used & (1u << kTrackColor)) EvaluateTrackOf<kTrackColor>();
    if (used & (1u << kTrackAlpha)) EvaluateTrackOf<kTrackAlpha>();
    if (used & (1u << kTrackRect)) EvaluateTrackOf<kTrackRect>();
    return true;
  }
  if (!m_extendedTracks) return false;
  for (int track = 0; track < kTrackCount; ++track) {
    const std::uint32_t bit = ExtendedTrackBit(track);
    // A track that reports its end loses its bit and is not evaluated again; when the last bit
    // goes, this same update ends the piece.
    if ((m_extendedTracks & bit) && !EvaluateTrack(track)) m_extendedTracks &= ~bit;
  }
  return m_extendedTracks != 0;
}

// Size holds half extents, and the offset shifts the rectangle in units of them. With x 10 and
// half width 4, offset 0 spans 6 to 14 and offset 1 spans 2 to 10. Rotation is not taken into
// account.
void CBillboard::GetScreenRect(float* rect) const {
  const float x = m_cur.position[0], y = m_cur.position[1];
  const float w = m_cur.size[0], h = m_cur.size[1];
  rect[0] = x - (1 + m_cur.offset[0]) * w;
  rect[1] = y + (1 + m_cur.offset[1]) * h;
  rect[2] = x + (1 - m_cur.offset[0]) * w;
  rect[3] = y - (1 - m_cur.offset[1]) * h;
}

// The rectangle is relative to the image, which may fill just part of its surface. An image 100
// wide on a surface 128 wide scales u by 0.78125, so a u of 1 ends at the image's edge and not in
// the padding.
void CBillboard::TextureCoords(float* uv) const {
  std::memcpy(uv, m_cur.rect, 4 * sizeof(float));
  if (!m_texture) return;
  const float su = static_cast<float>(fraction_of(m_texture->contentWidth, m_texture->surfaceWidth));
  const float sv = static_cast<float>(fraction_of(m_texture->contentHeight, m_texture->surfaceHeight));
  uv[0] *= su;
  uv[2] *= su;
  uv[1] *= sv;
  uv[3] *= sv;
}

std::uint32_t CBillboard::DrawColor() const { return m_layer == 6 ? PremultiplyARGB(m_cur.color) : m_cur.color; }

// Takes the projected centre and the half sizes in pixels. Rotation turns the corners about the
// piece's position, so with a non-zero offset the quad swings around that point instead of
// spinning about its own middle.
void CBillboard::WriteScreenQuad(void* out, const float* screen, float sx, float sy, std::uint32_t diffuse,
                                 std::uint32_t specular) const {
  const float left = -(m_cur.offset[0] + 1) * sx, right = (1 - m_cur.offset[0]) * sx;
  const float top = -(m_cur.offset[1] + 1) * sy, bottom = (1 - m_cur.offset[1]) * sy;
  // Top left, top right, bottom left, bottom right: the order a triangle strip needs, and the one
  // the texture coordinates below follow.
  float corners[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  if (m_cur.rotation != 0) {
    const float c = std::cos(m_cur.rotation), s = std::sin(m_cur.rotation);
    for (auto& corner : corners) rotate_corner(corner[0], corner[1], c, s);
  }
  float uv[4];
  TextureCoords(uv);
  const float us[4] = {uv[0], uv[2], uv[0], uv[2]};
  const float vs[4] = {uv[1], uv[1], uv[3], uv[3]};
  auto* v = static_cast<EffectScreenVertex*>(out);
  for (int i = 0; i < 4; ++i)
    v[i] = {screen[0] + corners[i][0], screen[1] + corners[i][1], screen[2], screen[3], diffuse, specular, us[i], vs[i]};
}

// Returns the number of vertices written, 0 when the position can't be projected. Half sizes
// shrink with distance: at 800 pixels per unit, a half width of 0.5 at w 10 becomes 40 pixels.
int CBillboard::BuildVertices(void* out) {
  const D3DXVECTOR3 position(m_cur.position);
  float screen[4], w;
  if (!project_point(position, screen, &w)) return 0;
  const EffectCamera& camera = GetEffectCamera();
  const float r = screen[3];
  WriteScreenQuad(out, screen, camera.pixels_per_unit * m_cur.size[0] * r, camera.pixels_per_unit * m_cur.size[1] * r,
                  DrawColor(), fog_specular(w));
  return 4;
}

bool CBillboard::DrawPrimitiveOf(std::uint32_t primitive_count, bool strip) {
  // Room for four screen vertices, whichever layout the piece writes; a layout with a larger
  // vertex would need a larger buffer. GetFVF and GetStride must describe the layout BuildVertices
  // wrote.
  alignas(16) unsigned char local[4 * sizeof(EffectScreenVertex)];
  const int count = IsFinitePiece() ? BuildVertices(local) : 0;
  IDirect3DDevice9* device = EffectDevice();
  if (count == 0 || !device) return false;
  device->SetFVF(GetFVF());
  const HRESULT hr = device->SetTexture(0, m_texture ? m_texture->Texture2D() : nullptr);
  // A failed texture call is logged and the piece is still drawn; false is returned when there are
  // no vertices or no device.
  if (FAILED(hr)) print_log("%s: %s", "D3D_SetTexture", HResultToText(hr));
  device->DrawPrimitiveUP(strip ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST, primitive_count, local, GetStride());
  return true;
}

bool CBillboard::DrawImmediate() { return DrawPrimitiveOf(2, true); }

// Without projection the position is already in screen coordinates. With it the position is a
// world point, but the size stays in pixels and does not shrink with distance. Fog is left out in
// both cases.
int C2DPlane::BuildVertices(void* out) {
  float screen[4] = {m_cur.position[0], m_cur.position[1], m_cur.position[2], 1.0f};
  if (m_projected) {
    float w;
    if (!project_point(D3DXVECTOR3(m_cur.position), screen, &w)) return 0;
  }
  WriteScreenQuad(out, screen, m_cur.size[0], m_cur.size[1], DrawColor(), 0);
  return 4;
}

void SpriteSheetAnim::CellAt(double time, float* rect) const {
  const double t = ApplyEase(curve, fraction_of(time, duration));
  std::int32_t frame = 0;
  if (t <= 1) {
    // Scaling by one more than the frame count gives the last frame a double share. With 4 frames,
    // t is multiplied by 5: 0.5 shows frame 2, and frame 3 holds from 0.6 to 1.
    frame = std::min(ostrel::saturate_to_int32(t * (frameCount + 1)), frameCount - 1);
  } else if (mode == 1) {
    // Later rounds loop with a shorter last frame: for 4 frames the factor is 3.5, so frame 3 is
    // reached at about 0.857 of a round.
    frame = ostrel::saturate_to_int32(std::fmod(t, 1.0) * (frameCount - 0.5));
    if (frame >= frameCount) frame = 0;
  } else if (mode == 2) {
    // Mode 2 holds the last frame; a mode other than 1 or 2 falls back to frame 0.
    frame = frameCount - 1;
  }
  // An easing curve may dip below 0, and a frame count of 0 gives -1 above; both count as frame 0
  // before the first frame is added.
  frame = std::max(frame, 0) + firstFrame;
  const std::uint32_t cols = std::max<std::uint32_t>(columns, 1);
  const std::uint32_t f = static_cast<std::uint32_t>(std::max(frame, 0));
  // Cells run along the rows: frame 7 on a sheet of 4 columns is column 3, row 1.
  const float column = static_cast<float>(f % cols), row = static_cast<float>(f / cols);
  rect[0] = column * cellWidth;
  rect[1] = row * cellHeight;
  rect[2] = column * cellWidth + cellWidth;
  rect[3] = row * cellHeight + cellHeight;
}

// Places the cell inside the current rectangle, so the sheet may be part of a larger texture. A u
// range of 0.5 to 1 with a cell of 0.25 to 0.5 becomes 0.625 to 0.75.
void ApplySpriteSheet(CBillboard& billboard, const SpriteSheetAnim& sheet) {
  float r[4], f[4];
  std::memcpy(r, billboard.m_cur.rect, sizeof r);
  sheet.CellAt(billboard.m_time, f);
  float* out = billboard.m_cur.rect;
  out[0] = r[0] + (r[2] - r[0]) * f[0];
  out[2] = r[0] + (r[2] - r[0]) * f[2];
  out[1] = r[1] + (r[3] - r[1]) * f[1];
  out[3] = r[1] + (r[3] - r[1]) * f[3];
}

bool CBBSprite::Update(double dt) {
  // ApplySpriteSheet narrows the current rectangle in place, so it has to start from the base
  // again; otherwise each update would cut a cell out of the previous cell. A rectangle track may
  // still change it before the cell is applied.
  std::memcpy(m_cur.rect, m_base.rect, sizeof m_cur.rect);
  if (!CBillboard::Update(dt)) return false;
  ApplySpriteSheet(*this, m_sheet);
  return true;
}

// Builds the placement of a quad whose corners lie in its local xz plane with y as the normal.
// Facing the camera takes precedence and ignores both axis mode and rotation. Otherwise mode 0
// turns the quad about the facing direction, and stays unturned at rotation 0, while mode 1 lays
// its normal along the facing direction.
D3DXMATRIX OrientQuad(std::uint8_t axis_mode, const D3DXVECTOR3& facing, float rotation, bool face_camera,
                      const D3DXVECTOR3& position) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  if (face_camera) {
    const D3DXVECTOR3 z = normalized(facing);
    const D3DXVECTOR3 eye = g_D3DApplication ? D3DXVECTOR3(g_D3DApplication->eye) : D3DXVECTOR3(0, 0, -1);
    D3DXVECTOR3 to_eye = eye - position;
    // Removing the part of the eye direction that runs along the facing line leaves the normal
    // closest to the eye that is still square to that line, so the quad turns about its long axis
    // alone.
    D3DXVECTOR3 y = normalized(to_eye - z * dot3(to_eye, z));
    if (y == D3DXVECTOR3(0, 0, 0)) {
      // The eye lies on the facing line: any normal across it will do.
      y = normalized(cross3(z, D3DXVECTOR3(1, 0, 0)));
      // The first cross product vanishes when the facing line is the x axis itself; crossing with
      // z then gives a usable normal.
      if (y == D3DXVECTOR3(0, 0, 0)) y = normalized(cross3(z, D3DXVECTOR3(0, 0, 1)));
    }
    const D3DXVECTOR3 x = cross3(y, z);
    m._11 = x.x, m._12 = x.y, m._13 = x.z;
    m._21 = y.x, m._22 = y.y, m._23 = y.z;
    m._31 = z.x, m._32 = z.y, m._33 = z.z;
  } else if (rotation == 0) {
    if (axis_mode == 1) m = rotation_y_onto_known(facing);
  } else if (axis_mode == 0) {
    const D3DXVECTOR3 axis = normalized(facing);
    if (axis != D3DXVECTOR3(0, 0, 0)) D3DXMatrixRotationAxis(&m, &axis, rotation);
  } else {
    D3DXMATRIX spin;
    D3DXMatrixRotationY(&spin, rotation);
    const D3DXMATRIX onto = rotation_y_onto_known(facing);
    // With row vectors the left matrix acts first: the quad spins about its own normal and is then
    // tilted. Swapped, it would spin about the world's y axis.
    D3DXMatrixMultiply(&m, &spin, &onto);
  }
  m._41 = position.x;
  m._42 = position.y;
  m._43 = position.z;
  return m;
}

CPrimitive::CPrimitive(const BillboardDesc& desc, int layer, std::uint8_t axis_mode, const D3DXVECTOR3& facing,
                       std::uint32_t, double duration)
    : CBillboard(duration, desc, layer), m_facing(facing), m_axisMode(axis_mode) {}

// The corners are written in world space, leaving view and projection to the device; the specular
// word is 0, so no fog factor is stored.
int CPrimitive::BuildVertices(void* out) {
  const float w = m_cur.size[0], h = m_cur.size[1];
  const float left = -(m_cur.offset[0] + 1) * w, right = (1 - m_cur.offset[0]) * w;
  const float top = (m_cur.offset[1] + 1) * h, bottom = -(1 - m_cur.offset[1]) * h;
  const D3DXVECTOR3 local[4] = {{left, 0, top}, {right, 0, top}, {left, 0, bottom}, {right, 0, bottom}};
  const D3DXVECTOR3 position(m_cur.position);
  const D3DXMATRIX m = OrientQuad(m_axisMode, m_facing, m_cur.rotation, m_faceCamera != 0, position);
  float uv[4];
  TextureCoords(uv);
  const float us[4] = {uv[0], uv[2], uv[0], uv[2]};
  const float vs[4] = {uv[1], uv[1], uv[3], uv[3]};
  const std::uint32_t diffuse = DrawColor();
  auto* v = static_cast<EffectWorldVertex*>(out);
  for (int i = 0; i < 4; ++i) {
    const D3DXVECTOR3 p = transform_coord(local[i], m);
    v[i] = {p.x, p.y, p.z, diffuse, 0, us[i], vs[i]};
  }
  return 4;
}

bool CPRSprite::Update(double dt) {
  // The same reset as in CBBSprite, needed before the cell is cut out again.
  std::memcpy(m_cur.rect, m_base.rect, sizeof m_cur.rect);
  if (!CPrimitive::Update(dt)) return false;
  ApplySpriteSheet(*this, m_sheet);
  return true;
}

// Places three points with the piece's matrix and projects them here. A single point that can't be
// projected drops the whole triangle, as there is no clipping.
int CTriangle::BuildVertices(void* out) {
  const D3DXVECTOR3 position(m_cur.position);
  const D3DXMATRIX m = OrientQuad(m_axisMode, m_facing, m_cur.rotation, false, position);
  float screen[3][4], w[3];
  for (int i = 0; i < 3; ++i) {
    const D3DXVECTOR3 p = transform_coord(m_points[i], m);
    if (!project_point(p, screen[i], &w[i])) return 0;
  }
  float uv[4];
  TextureCoords(uv);
  const std::uint32_t alpha = m_cur.color >> 24;
  auto* v = static_cast<EffectScreenVertex*>(out);
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t c = m_colors[i];
    // Scales the corner's alpha by the piece's, so a fade acts on all three corners: 128 with 128
    // gives 64.
    std::uint32_t diffuse = (((c >> 24) * alpha / 255) << 24) | (c & 0xFFFFFF);
    if (m_layer == 6) diffuse = PremultiplyARGB(diffuse);
    v[i] = {screen[i][0], screen[i][1], screen[i][2], screen[i][3], diffuse, fog_specular(w[i]),
            uv[0] + m_uvOffsets[i][0], uv[1] + m_uvOffsets[i][1]};
  }
  // Repeats the last corner so a triangle fills four vertices like a quad; as a strip, the second
  // triangle then has no area.
  v[3] = v[2];
  return 4;
}

// Draws one triangle as a list, which leaves the repeated fourth vertex unused.
bool CTriangle::DrawImmediate() { return DrawPrimitiveOf(1, false); }
