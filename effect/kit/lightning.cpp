#include "effect/kit/lightning.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/float_cast.h"
#include "base/log_print.h"
#include "base/random.h"
#include "base/sys_helpers.h"
#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/effect_random.h"
#include "effect/effect_resources.h"
#include "effect/effect_state_guard.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

namespace {

// A strip point on the screen.
struct strip_point_t {
  float x, y, depth, rhw, w;
  bool behind;
};

// A strip's points on the screen, a run of each field: the paths that work
// on four points at once read and write four neighbours of a field together.
struct strip_points_t {
  float *x, *y, *depth, *rhw, *w;
  std::uint8_t* behind;

  strip_point_t operator[](int i) const { return {x[i], y[i], depth[i], rhw[i], w[i], behind[i] != 0}; }
};

// Fixed buffers, one pair for bolts and one for beams, made on first use.
struct strip_buffers_t {
  std::vector<float> fields;
  std::vector<std::uint8_t> behind;
  std::vector<EffectScreenVertex> vertices;
  strip_points_t points{};
};

strip_buffers_t& strip_buffers(int capacity) {
  static strip_buffers_t bolt, beam;
  strip_buffers_t& b = capacity > kThunderMaxSegments + 1 ? beam : bolt;
  if (b.fields.empty()) {
    const auto n = static_cast<std::size_t>(capacity);
    b.fields.resize(5 * n);
    b.behind.resize(n);
    b.vertices.resize(n * 2);
    float* f = b.fields.data();
    b.points = {f, f + n, f + 2 * n, f + 3 * n, f + 4 * n, b.behind.data()};
  }
  return b;
}

// The points through the effect camera. A point whose depth before the
// division is negative, or whose w gives no finite reciprocal, is behind.
// Whether every point is in front.
//
// Thousands of bolts a frame project a few points each, so four points go
// through the camera at once. Every lane does the scalar path's operations
// in the scalar path's order (no fused products), so each point comes out
// with the very bits one at a time would give; the points past the last
// group of four take the scalar path.
bool project_strip(const D3DXVECTOR3* points, int count, const strip_points_t& out) {
  const EffectCamera& camera = GetEffectCamera();
  // Local copies: the stores below might otherwise alias the camera for the compiler.
  const D3DXMATRIX m = camera.view_projection;
  const float offset_x = camera.offset_x, offset_y = camera.offset_y;
  const float half_width = camera.half_width, half_height = camera.half_height;
  bool all_in_front = true;
  int i = 0;
#if defined(__SSE2__)
  const __m128 m11 = _mm_set1_ps(m._11), m21 = _mm_set1_ps(m._21), m31 = _mm_set1_ps(m._31);
  const __m128 m12 = _mm_set1_ps(m._12), m22 = _mm_set1_ps(m._22), m32 = _mm_set1_ps(m._32);
  const __m128 m13 = _mm_set1_ps(m._13), m23 = _mm_set1_ps(m._23), m33 = _mm_set1_ps(m._33);
  const __m128 m14 = _mm_set1_ps(m._14), m24 = _mm_set1_ps(m._24), m34 = _mm_set1_ps(m._34);
  const __m128 m41 = _mm_set1_ps(m._41), m42 = _mm_set1_ps(m._42), m43 = _mm_set1_ps(m._43), m44 = _mm_set1_ps(m._44);
  const __m128 ox = _mm_set1_ps(offset_x), oy = _mm_set1_ps(offset_y);
  const __m128 hw = _mm_set1_ps(half_width), hh = _mm_set1_ps(half_height);
  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  for (; i + 4 <= count; i += 4) {
    const D3DXVECTOR3* p = points + i;
    const __m128 x = _mm_setr_ps(p[0].x, p[1].x, p[2].x, p[3].x);
    const __m128 y = _mm_setr_ps(p[0].y, p[1].y, p[2].y, p[3].y);
    const __m128 z = _mm_setr_ps(p[0].z, p[1].z, p[2].z, p[3].z);
    // x m1j + y m2j + z m3j + m4j, added from the left as the scalar path adds.
    const auto column = [&](__m128 a, __m128 b, __m128 c, __m128 d) {
      return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, a), _mm_mul_ps(y, b)), _mm_mul_ps(z, c)), d);
    };
    const __m128 cx = column(m11, m21, m31, m41), cy = column(m12, m22, m32, m42);
    const __m128 cz = column(m13, m23, m33, m43), cw = column(m14, m24, m34, m44);
    const __m128 rhw = _mm_div_ps(one, cw);
    // Behind: a negative depth, or a reciprocal that is infinite or NaN.
    const __m128 finite = _mm_cmple_ps(_mm_and_ps(rhw, magnitude), largest);
    const int behind = _mm_movemask_ps(_mm_cmplt_ps(cz, zero)) | (~_mm_movemask_ps(finite) & 0xF);
    _mm_storeu_ps(out.x + i, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(rhw, cx), ox), hw));
    _mm_storeu_ps(out.y + i, _mm_mul_ps(_mm_sub_ps(oy, _mm_mul_ps(rhw, cy)), hh));
    _mm_storeu_ps(out.depth + i, _mm_mul_ps(cz, rhw));
    _mm_storeu_ps(out.rhw + i, rhw);
    _mm_storeu_ps(out.w + i, cw);
    for (int k = 0; k < 4; ++k) out.behind[i + k] = static_cast<std::uint8_t>((behind >> k) & 1);
    all_in_front = all_in_front && behind == 0;
  }
#endif
  for (; i < count; ++i) {
    const D3DXVECTOR4 clip = EffectTransformPoint(points[i], m);
    const float rhw = 1.0f / clip.w;
    const bool behind = clip.z < 0 || !std::isfinite(rhw);
    out.rhw[i] = rhw;
    out.behind[i] = behind;
    out.depth[i] = clip.z * rhw;
    out.x[i] = (rhw * clip.x + offset_x) * half_width;
    out.y[i] = (offset_y - rhw * clip.y) * half_height;
    out.w[i] = clip.w;
    all_in_front = all_in_front && !behind;
  }
  return all_in_front;
}

// The normalised screen direction at point i from its neighbours within
// [0, count); none (0, 0) where they coincide.
inline void strip_direction(const strip_points_t& p, int i, int count, float& dx, float& dy) {
  const int next = std::min(i + 1, count - 1), prev = std::max(i - 1, 0);
  dx = p.x[next] - p.x[prev];
  dy = p.y[next] - p.y[prev];
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length > 0 && std::isfinite(length)) {
    dx /= length;
    dy /= length;
  } else {
    dx = dy = 0;
  }
}

// strip_direction at every point 0 to count - 1, four points at a time
// where it can, each lane with the scalar path's operations in its order.
void strip_directions(const strip_points_t& p, int count, float* dxs, float* dys) {
  // The first point is its own previous one and the last its own next, so
  // four-wide steps start at the second point and end before the last.
  int i = std::min(count, 1);
  for (int k = 0; k < i; ++k) strip_direction(p, k, count, dxs[k], dys[k]);
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
  for (; i + 5 <= count; i += 4) {
    const __m128 dx = _mm_sub_ps(_mm_loadu_ps(p.x + i + 1), _mm_loadu_ps(p.x + i - 1));
    const __m128 dy = _mm_sub_ps(_mm_loadu_ps(p.y + i + 1), _mm_loadu_ps(p.y + i - 1));
    const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)));
    // Positive and finite (false for NaN); other lanes give (0, 0).
    const __m128 usable = _mm_and_ps(_mm_cmpgt_ps(length, zero), _mm_cmple_ps(length, largest));
    _mm_storeu_ps(dxs + i, _mm_and_ps(usable, _mm_div_ps(dx, length)));
    _mm_storeu_ps(dys + i, _mm_and_ps(usable, _mm_div_ps(dy, length)));
  }
#endif
  for (; i < count; ++i) strip_direction(p, i, count, dxs[i], dys[i]);
}

// The pixels a world unit covers at unit depth, from the renderer now.
float strip_pixels_per_unit() {
  const D3DApplication* app = g_D3DApplication;
  if (!app) return 0;
  return EffectPixelsPerUnit(app->projection, static_cast<float>(app->viewport.Width) * 0.5f);
}

std::uint32_t strip_fog(float w) {
  const EffectFog& fog = GetEffectCamera().fog;
  return fog.enabled ? EffectFogFactor(fog, w, 0) : 0;
}

void strip_set_texture(IDirect3DDevice9* device, D3DTexture* texture) {
  const HRESULT hr = device->SetTexture(0, texture ? texture->Texture2D() : nullptr);
  if (FAILED(hr)) print_log("%s: %s", "D3D_SetTexture", HResultToText(hr));
  device->SetFVF(kScreenVertexFVF);
}

// Draws the vertex pairs of consecutive points in front of the camera as
// strips; a point behind it ends the run.
void draw_strip_runs(IDirect3DDevice9* device, const strip_points_t& points, const EffectScreenVertex* vertices,
                     int count) {
  int run_start = 0;
  for (int i = 0; i <= count; ++i) {
    if (i < count && !points.behind[i]) continue;
    const int n = i - run_start;
    if (n >= 2) device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2 * n - 2, &vertices[2 * run_start], sizeof(EffectScreenVertex));
    run_start = i + 1;
  }
}

// Bolts one pass draws one after another with one texture and depth flag go
// to the device as one strip (thousands of bolts a frame would otherwise
// each cost a draw call and its state changes). A run joins the strip by
// repeating the strip's last vertex and the run's first: the four triangles
// across the seam have no area and cover no pixel, and as every run has an
// even count of vertices, each starts at an even place and its triangles
// keep the winding they have when drawn alone.
struct held_bolts_t {
  bool bound = false;  // a bolt took the texture since the strip went out
  D3DTexture* texture = nullptr;
  std::uint8_t depth_test = 1;
  // The strip's first `count` vertices. hold_bolt gives the strip out before
  // a bolt of n points could take it past kHeldBoltVertices, and a bolt adds
  // at most 2 + 2n of the 4n it asks room for, so the strip never outgrows
  // the buffer (nor does a first bolt, of at most kThunderMaxSegments + 1).
  std::size_t count = 0;
  std::unique_ptr<EffectScreenVertex[]> vertices;

  // Where the strip's next vertex goes.
  EffectScreenVertex* End() { return vertices.get() + count; }
  // The seam before a run whose first vertex is `first`: the strip's last
  // vertex and the run's first, when the strip is not empty; how many.
  std::size_t Seam(const EffectScreenVertex& first) {
    if (count == 0) return 0;
    vertices[count] = vertices[count - 1];
    vertices[count + 1] = first;
    return 2;
  }
};
constexpr std::size_t kHeldBoltVertices = 4096;

held_bolts_t& held_bolts() {
  static held_bolts_t held;
  if (!held.vertices) held.vertices.reset(new EffectScreenVertex[kHeldBoltVertices]);
  return held;
}

// What each bolt did on its own: the texture and vertex format, then the
// depth flag for the draw, put back after it.
void give_out_bolts() {
  held_bolts_t& held = held_bolts();
  IDirect3DDevice9* device = EffectDevice();
  if (device && held.bound) {
    strip_set_texture(device, held.texture);
    if (held.count >= 4) {
      SavedRenderState depth(D3DRS_ZENABLE, held.depth_test);
      device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, static_cast<UINT>(held.count - 2), held.vertices.get(),
                              sizeof(EffectScreenVertex));
    }
  }
  held.bound = false;
  held.count = 0;
}

// The bolt's texture and depth flag for the strip held; a strip of another
// texture or flag, or one that has grown long, goes out first.
held_bolts_t& hold_bolt(D3DTexture* texture, std::uint8_t depth_test, std::size_t vertices) {
  held_bolts_t& held = held_bolts();
  if (held.count != 0 && (texture != held.texture || depth_test != held.depth_test ||
                          held.count + vertices > kHeldBoltVertices))
    give_out_bolts();
  held.bound = true;
  held.texture = texture;
  held.depth_test = depth_test;
  HoldEffectDraw(give_out_bolts);
  return held;
}

// The runs draw_strip_runs would draw, joined to the held strip.
void hold_strip_runs(held_bolts_t& held, const strip_points_t& points, const EffectScreenVertex* vertices,
                     int count) {
  int run_start = 0;
  for (int i = 0; i <= count; ++i) {
    if (i < count && !points.behind[i]) continue;
    const int n = i - run_start;
    if (n >= 2) {
      const EffectScreenVertex* first = &vertices[2 * run_start];
      held.count += held.Seam(first[0]);
      std::copy(first, first + 2 * n, held.End());
      held.count += static_cast<std::size_t>(2 * n);
    }
    run_start = i + 1;
  }
}

// The two vertices of a strip point, h pixels to each side of it.
void strip_pair(EffectScreenVertex* v, const strip_point_t& p, float dx, float dy, float h, std::uint32_t color,
                std::uint32_t specular, float left, float right, float along) {
  v[0] = {p.x - h * dy, p.y + h * dx, p.depth, p.rhw, color, specular, left, along};
  v[1] = {p.x + h * dy, p.y - h * dx, p.depth, p.rhw, color, specular, right, along};
}

// Point on the quadratic curve from p0 to p2 with control m at u.
D3DXVECTOR3 bolt_curve(const D3DXVECTOR3& p0, const D3DXVECTOR3& m, const D3DXVECTOR3& p2, float u) {
  return p0 + 2 * u * (m - p0) + u * u * (p0 - 2 * m + p2);
}

float bolt_length(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The volt's and the run's jitter and segment count from the path when not given.
void bolt_defaults(CEffectThunder& t, float jitter, int segments) {
  const float path = bolt_length(t.m_start - t.m_middle) + bolt_length(t.m_end - t.m_middle);
  t.m_jitter = jitter != 0 ? jitter : path * t.m_halfWidth / 10;
  t.m_segments = segments != 0 ? segments : ostrel::saturate_to_int32(path / t.m_halfWidth / 5);
}

}  // namespace

CEffectThunder::CEffectThunder(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, float half_width,
                               float jitter, float rebuild_step)
    : CEffect(5, 1, 1, 0.0, 0),
      m_start(a),
      m_middle(b),
      m_end(c),
      m_halfWidth(half_width),
      m_jitter(jitter),
      m_rebuildStep(rebuild_step) {
  m_updateMask = EffectSpawnGroup2 ? 2u : 1u;
  // Its Draw draws the bolt and nothing else, so a pass may join it to the
  // bolts before it (a class that draws more must drop the flag).
  m_flags |= kJoinsHeldDraw;
  RegisterEffect(this, 1);
}

CEffectThunder::~CEffectThunder() = default;

bool CEffectThunder::BuildBolt() {
  m_segments = std::clamp(m_segments, 1, kThunderMaxSegments);
  const int n = m_segments;
  D3DXVECTOR3* bolt = m_points;
  D3DXVECTOR3* base = m_points + n + 1;
  if (n != m_pointCount) {
    const D3DXVECTOR3 across = (m_end - m_start) / 4;
    for (int i = 0; i <= n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(n);
      base[i] = t < 0.5f ? bolt_curve(m_start, m_middle - across, m_middle, 2 * t)
                         : bolt_curve(m_middle, m_middle + across, m_end, 2 * t - 1);
    }
    m_pointCount = n;
  }
  // Each inner point draws its direction's angles and its reach, in that
  // order, as RandomDirection and SpawnFraction would; the directions are
  // then worked out together. (The angles start cleared only because the
  // compiler cannot see that just the first n - 1 are read.)
  float turns[kThunderMaxSegments]{}, lifts[kThunderMaxSegments]{}, reaches[kThunderMaxSegments];
  for (int i = 1; i < n; ++i) {
    RandomDirectionAngles(turns[i - 1], lifts[i - 1]);
    reaches[i - 1] = SpawnFraction() * m_jitter;
  }
  D3DXVECTOR3 directions[kThunderMaxSegments];
  DirectionsFromAngles(turns, lifts, n - 1, directions);
  for (int i = 1; i < n; ++i) bolt[i] = base[i] + directions[i - 1] * reaches[i - 1];
  bolt[0] = m_start;
  bolt[n] = m_end;
  const float r = SpawnFraction();
  m_texTop += r;
  m_texBottom += r;
  return true;
}

void CEffectThunder::RebuildWhenDue(double dt) {
  if (m_rebuildStep != 0 && EmissionCount(m_time, dt, m_rebuildStep) != 0) BuildBolt();
}

void CEffectThunder::LoadTexture(const char* name) { GetEffectTexture(&m_texture, name); }

bool CEffectThunder::Update(double dt) {
  RebuildWhenDue(dt);
  return true;
}

bool CEffectThunder::Draw() {
  if (m_pointCount != m_segments || m_segments < 1) return false;
  int first = std::max(0, std::min(m_firstDrawn, m_lastDrawn));
  int last = std::min(m_lastDrawn, m_segments);
  if (first > last) last = first;
  IDirect3DDevice9* device = EffectDevice();
  if (!device) return true;
  const int count = last - first + 1;
  strip_buffers_t& buffers = strip_buffers(kThunderMaxSegments + 1);
  held_bolts_t* held = nullptr;
  if (EffectDrawMayBeHeld(this)) {
    held = &hold_bolt(m_texture, m_depthTest, 4 * static_cast<std::size_t>(count));
  } else {
    strip_set_texture(device, m_texture);
  }
  const strip_points_t& points = buffers.points;
  EffectScreenVertex* vertices = buffers.vertices.data();
  const bool all_in_front = project_strip(&m_points[first], count, points);
  // A held bolt wholly in front is one run: its vertices go straight to the
  // held strip, after the room its seam takes.
  const bool straight = held && all_in_front && count >= 2;
  if (straight) vertices = held->End() + (held->count != 0 ? 2 : 0);
  const float h = m_halfWidth * strip_pixels_per_unit();
  const float middle = (m_texLeft + m_texRight) / 2;
  // Thousands of bolts draw a frame: what holds for the whole bolt (fog,
  // colours, texture columns) is read once, not at every point.
  const EffectFog& fog = GetEffectCamera().fog;
  const bool fogged = fog.enabled != 0;
  const bool tapered = m_taperedEnds != 0;
  const std::uint32_t color = m_color, end_color = m_endColor;
  const float left = m_texLeft, right = m_texRight, top = m_texTop, step = m_texBottom - m_texTop;
  float dxs[kThunderMaxSegments + 1], dys[kThunderMaxSegments + 1];
  strip_directions(points, count, dxs, dys);
  for (int k = 0; k < count; ++k) {
    if (points.behind[k]) continue;
    const strip_point_t p = points[k];
    const std::uint32_t specular = fogged ? EffectFogFactor(fog, p.w, 0) : 0;
    const float along = top + static_cast<float>(k) * step;
    if (tapered && (k == 0 || k == count - 1)) {
      strip_pair(&vertices[2 * k], p, 0, 0, 0, end_color, specular, middle, middle, along);
      continue;
    }
    strip_pair(&vertices[2 * k], p, dxs[k], dys[k], h * p.rhw, color, specular, left, right, along);
  }
  if (straight) {
    held->count += held->Seam(vertices[0]) + 2 * static_cast<std::size_t>(count);
  } else if (held) {
    hold_strip_runs(*held, points, vertices, count);
  } else {
    SavedRenderState depth(D3DRS_ZENABLE, m_depthTest);
    draw_strip_runs(device, points, vertices, count);
  }
  return true;
}

CLightningVolt::CLightningVolt(double life, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c,
                               float half_width, float jitter, int segments)
    : CEffectThunder(a, b, c, half_width, 0, 0.03f) {
  m_life = life;
  bolt_defaults(*this, jitter, segments);
  m_lastDrawn = m_segments;
  BuildBolt();
}

bool CLightningVolt::Update(double dt) {
  RebuildWhenDue(dt);
  if (m_time > m_life) return false;
  if (!m_texture) GetEffectTexture(&m_texture, m_layer == 6 ? "thunder_10" : "thunder_00");
  const double f = m_time / m_life;
  const auto alpha = static_cast<std::uint32_t>(std::clamp(ostrel::saturate_to_int32((1 - f) * 255), 0, 255));
  m_color = WithAlpha(m_color, alpha);
  m_endColor = WithAlpha(m_endColor, alpha);
  if (f > 0.8) m_rebuildStep = 0;
  return true;
}

CLightningRun::CLightningRun(double life, float tail, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                             const D3DXVECTOR3& c, float half_width, float jitter, int segments)
    : CEffectThunder(a, b, c, half_width, 0, 0.03f), m_tail(tail) {
  m_life = life;
  bolt_defaults(*this, jitter, segments);
  BuildBolt();
}

bool CLightningRun::Update(double dt) {
  if (m_time > m_life) return false;
  const double f = m_time / m_life;
  const double head = f * (1 + m_tail);
  const double tail = head - m_tail;
  m_firstDrawn = std::clamp(ostrel::saturate_to_int32(tail * m_segments), 0, m_segments);
  m_lastDrawn = std::clamp(ostrel::saturate_to_int32(head * m_segments), 0, m_segments);
  RebuildWhenDue(dt);
  return true;
}

CLightningRun* SpawnLightningRun(const char* texture, const D3DXVECTOR3& a, const D3DXVECTOR3& b,
                                 const D3DXVECTOR3& c, float half_width, float jitter, int segments, double life,
                                 float tail) {
  auto* run = new CLightningRun(life, tail, a, b, c, half_width, jitter, segments);
  GetEffectTexture(&run->m_texture, texture);
  run->m_taperedEnds = 1;
  return run;
}

CEffectBeam::CEffectBeam(std::uint32_t color, bool age_fade, double point_life, float half_width, float scroll_speed)
    : CEffect(5, 1, 1, 0.0, 0),
      m_color(color),
      m_halfWidth(half_width),
      m_pointLife(point_life),
      m_scrollSpeed(scroll_speed),
      m_ageFade(age_fade ? 1 : 0) {
  m_updateMask = EffectSpawnGroup2 ? 2u : 1u;
  RegisterEffect(this, 1);
}

CEffectBeam::~CEffectBeam() {
  for (CBillboard* b : m_billboards) delete b;
}

void CEffectBeam::AttachBillboard(CBillboard* billboard) {
  if (billboard) m_billboards.push_back(billboard);
}

float CEffectBeam::TexAlongAfter(int i) const {
  // A beam without width has no texture scale: its coordinate stays put.
  if (m_halfWidth == 0) return m_texAlong[i - 1];
  const float distance = bolt_length(m_points[i] - m_points[i - 1]);
  return m_texAlong[i - 1] + distance * (m_texRight - m_texLeft) / (2 * m_halfWidth);
}

void CEffectBeam::AddPoint(const D3DXVECTOR3& point) {
  if (m_newest == kBeamMaxPoints - 1) {
    std::copy(m_points + 1, m_points + kBeamMaxPoints, m_points);
    std::copy(m_ages + 1, m_ages + kBeamMaxPoints, m_ages);
    std::copy(m_texAlong + 1, m_texAlong + kBeamMaxPoints, m_texAlong);
  } else {
    ++m_newest;
  }
  m_points[m_newest] = point;
  m_ages[m_newest] = 0;
  if (m_newest == 0) {
    m_texAlong[0] = 0;
    m_expired = 0;
  } else {
    m_texAlong[m_newest] = TexAlongAfter(m_newest);
  }
}

void CEffectBeam::SetLastPoint(const D3DXVECTOR3& point) {
  // An empty history has no newest point to move.
  if (m_newest < 0) return;
  m_points[m_newest] = point;
  if (m_newest > 0) m_texAlong[m_newest] = TexAlongAfter(m_newest);
}

bool CEffectBeam::Update(double dt) {
  bool all_expired = true;
  for (int i = 0; i <= m_newest; ++i) {
    if (m_ages[i] < m_pointLife) {
      m_ages[i] += dt;
      m_texAlong[i] += static_cast<float>(m_scrollSpeed * dt);
    }
    if (m_ages[i] < m_pointLife) all_expired = false;
  }
  if (all_expired) m_expired = 1;
  bool any = false;
  for (CBillboard*& b : m_billboards) {
    if (!b) continue;
    b->m_time = m_time;
    if (b->Update(dt)) {
      any = true;
    } else {
      delete b;
      b = nullptr;
    }
  }
  if (!any) m_billboards.clear();
  return !(m_expired && m_billboards.empty());
}

bool CEffectBeam::Draw() {
  IDirect3DDevice9* device = EffectDevice();
  if (!device) return true;
  const int count = m_newest + 1;
  if (count >= 2) {
    strip_buffers_t& buffers = strip_buffers(kBeamMaxPoints);
    strip_set_texture(device, m_texture);
    SavedRenderState depth(D3DRS_ZENABLE, m_depthTest);
    const strip_points_t& points = buffers.points;
    EffectScreenVertex* vertices = buffers.vertices.data();
    project_strip(m_points, count, points);
    const float h = m_halfWidth * strip_pixels_per_unit();
    const double life = m_pointLife;
    for (int k = 0; k < count; ++k) {
      if (points.behind[k]) continue;
      const strip_point_t p = points[k];
      const double age = m_ages[k];
      std::uint32_t color = m_color;
      double width = 1;
      if (m_ageFade) {
        double b;
        if (m_time < life)
          b = (m_time - age) / life;
        else
          b = age < life ? 1 - age / life : 0;
        const double scale = std::clamp(2 * b, 0.0, 1.0);
        color = WithAlpha(m_color, static_cast<std::uint32_t>((m_color >> 24) * scale));
      } else {
        width = std::max(0.0, 1 - age / life);
      }
      float dx, dy;
      strip_direction(points, k, count, dx, dy);
      strip_pair(&vertices[2 * k], p, dx, dy, static_cast<float>(h * p.rhw * width), color, strip_fog(p.w),
                 m_texLeft, m_texRight, m_texAlong[k]);
    }
    draw_strip_runs(device, points, vertices, count);
  }
  if (count < 1) return true;
  SavedRenderState depth(D3DRS_ZENABLE, m_depthTest);
  for (CBillboard* b : m_billboards) {
    if (!b) continue;
    const D3DXVECTOR3& at = m_points[m_newest];
    b->m_cur.position[0] = at.x;
    b->m_cur.position[1] = at.y;
    b->m_cur.position[2] = at.z;
    b->DrawImmediate();
    const float size[2] = {b->m_cur.size[0], b->m_cur.size[1]};
    b->m_cur.size[0] = size[0] * 0.75f;
    b->m_cur.size[1] = size[1] * 0.75f;
    {
      SavedTextureStageState brighter(D3DTSS_COLOROP, D3DTOP_MODULATE4X);
      b->DrawImmediate();
    }
    b->m_cur.size[0] = size[0];
    b->m_cur.size[1] = size[1];
  }
  return true;
}

CThunderBall::CThunderBall(const D3DXVECTOR3& centre, float reach, float width_factor, double duration, bool blue)
    : CEffect(kEffectLogicLayer, 1, 1, 0.0, 0),
      m_duration(duration),
      m_centre(centre),
      m_reach(reach),
      m_widthFactor(width_factor),
      m_scale(reach / 18),
      m_blue(blue ? 1 : 0) {
  m_updateMask = EffectSpawnGroup2 ? 2u : 1u;
  RegisterEffect(this, 1);
}

bool CThunderBall::Update(double dt) {
  // A duration too short for one bolt still ends after the first.
  const std::int32_t bolts = std::max(1, ostrel::saturate_to_int32(35 * m_duration));
  const std::uint64_t n = EmissionCount(m_time, dt, 0.015);
  const float s = m_scale;
  for (std::uint64_t k = 0; k < n; ++k) {
    const float rw = SpawnFraction();
    const float w = (0.6f + 0.4f * rw) * s * m_widthFactor;
    const float rj = SpawnFraction();
    const float j = (1.8f + 0.4f * rj) * s;
    const std::int32_t x = ostrel::random_range(ostrel::random_range_full);
    const int segments = 5 + x % 4;
    const double grown = (m_time - dt + 0.03 * static_cast<double>(k)) / (0.5 * m_duration);
    // A reach that cannot be computed (no duration) is the full reach.
    const float q = std::isfinite(grown) ? static_cast<float>(std::pow(std::max(0.0, grown), 0.25)) : 1.0f;
    const D3DXVECTOR3 d = RandomDirection();
    const D3DXVECTOR3 end = m_centre + d * (m_reach * s * q);
    const D3DXVECTOR3 middle = (m_centre + end) / 2;
    auto* volt = new CLightningVolt(0.7, m_centre, middle, end, w, j, segments);
    volt->m_taperedEnds = 1;
    volt->m_depthTest = 0;
    if (!m_blue) GetEffectTexture(&volt->m_texture, "thunder_04");
    for (int g = 0; g < 2; ++g) {
      const double duration = 0.5 + 0.3 * RandomUnit();
      const float rz = SpawnFraction();
      const float z = (0.8f + 1.6f * rz) * s;
      const float re = SpawnFraction();
      const float e = (1.0f + 16.0f * re) * s;
      const std::uint32_t color = m_blue ? 0xFF6464C8 : 0xFFC86432;
      CBillboard* glow = AddTexturedBillboard(
          "ball_02", new CBillboard(duration, BillboardDesc(0, m_centre, z, z, color, nullptr), 5));
      if (!glow) continue;
      const D3DXVECTOR3 d2 = RandomDirection();
      LerpPositionTo(glow, m_centre + e * d2, EaseSqrt);
      FadeAlpha(glow, 0.0f, 1.0f, EaseFlicker);
      glow->m_depthTest = 0;
    }
    if (++m_boltCount >= bolts) return false;
  }
  return true;
}

CThunderBall* SpawnThunderBall(const D3DXVECTOR3& centre, float reach, float width_factor, double duration,
                               bool blue) {
  return new CThunderBall(centre, reach, width_factor, duration, blue);
}
