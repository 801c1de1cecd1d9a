/*
 * Shows a picture in screen space with a trail of ten slots, slot 0 being the picture itself and
 * the rest its afterimages. For picture 10 the constructor builds a keyed flight; Update moves
 * slot 0 along it, sets the flash and shifts the trail, and Draw paints the slots from oldest to
 * newest. Other pictures have no keys, so their slots stay put and Update goes on returning true.
 */
#include "effect/magic/cut_in.h"

#include <cmath>
#include <cstdio>

#include "effect/billboard.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr double kStep = 1.0 / 15;
// Equals the sum of the three moving segments in BuildFlight; keep the two in step, or the planes
// will end before or after the motion.
constexpr double kFlightPlanes = 4.0 / 15 + 0.6 + 4.0 / 15;

}  // namespace

// For example, (7, -1) gives effect\cut007, (12, 0) gives effect\cutin12a and (1200, 1) gives
// effect\cutin1200b.
std::string CutInPictureName(int picture, int letter) {
  char name[64];
  if (letter < 0) {
    std::snprintf(name, sizeof name, picture < 1000 ? "effect\\cut%03d" : "effect\\cut%04d", picture);
  } else {
    const char* format = picture < 100 ? "effect\\cutin%02d%c" : picture < 1000 ? "effect\\cutin%03d%c"
                                                                                : "effect\\cutin%04d%c";
    std::snprintf(name, sizeof name, format, picture, static_cast<char>('a' + letter));
  }
  return name;
}

namespace efEffect {

CCutIn::CCutIn(int picture, int letter, float opacity, const D3DXVECTOR3& position, const float* scale,
               bool mirrored, bool with_sound)
    : CEffect(8, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0),
      m_screenScale(ScreenDesignScale()),
      m_opacity(opacity),
      m_mirrored(mirrored ? 1 : 0) {
  m_picture.Load(CutInPictureName(picture, letter).c_str());
  // The flight sets its own positions and scales, so the position and scale arguments are ignored
  // for this picture.
  if (picture == 10) {
    BuildFlight();
    m_pictureOffset[1] = 150;
  } else {
    for (int k = 0; k < kTrail; ++k) {
      m_positions[k] = position;
      m_scales[k][0] = scale ? scale[0] : 1.0f;
      m_scales[k][1] = scale ? scale[1] : 1.0f;
    }
  }
  RegisterEffect(this, 3);
  if (with_sound) {
    PlaySoundEffect("ef70z2", 100, 0);
    PlaySoundEffect("ef906", 100, 0.9);
    PlaySoundEffect("ef907", 100, 0.9);
  } else {
    PlaySoundEffect("ef720", 100, 0);
  }
}

CCutIn::~CCutIn() {
  for (C2DPlane* plane : m_planes) delete plane;
}

void CCutIn::BuildFlight() {
  float width = 0, height = 0;
  ScreenViewportSize(&width, &height);
  const float diag = std::sqrt(width * width + height * height);
  D3DXVECTOR3 d(-3, -1, 0);
  D3DXVec3Normalize(&d, &d);
  // Segment i runs from key i to key i + 1, so a segment with a curve needs a key after it; the
  // null curve marks a hold and comes last. The picture rushes in, drifts 80 units in 0.6 s and
  // speeds away. The hold of 10 steps (0.67 s) gives the ten-slot trail time to follow it out, for
  // 1.8 s in total.
  m_durations = {4.0 / 15, 0.6, 4.0 / 15, 10 * kStep};
  m_curves = {EaseSqrt, EaseLinear, EaseSquare, nullptr};
  m_keys = {d * (-2 * diag), d * -40.0f, d * 40.0f, d * (2 * diag)};
  m_flashKeys = {0, 0, 0, 1};
  for (int k = 0; k < kTrail; ++k) {
    m_positions[k] = m_keys[0];
    m_scales[k][0] = m_scales[k][1] = 1;
  }
  const D3DXVECTOR3 centre(0.5f * width, 0.5f * height, m_planeDepth);
  const float angle = std::atan2(d.y, d.x);
  struct plane_t {
    float repeat;
    std::uint32_t color;
    float fade_in;
    double start;
  };
  const plane_t looks[2] = {{2, 0xC8FFFFFF, 0.25f, 0}, {1.5f, 0x64FFFFFF, 0.5f, 0.1}};
  for (int i = 0; i < 2; ++i) {
    const float rect[4] = {0, 0, looks[i].repeat, 1};
    const BillboardDesc desc(angle + static_cast<float>(kEffectPi / 2), centre, 0.6f * diag, 0.6f * diag,
                             looks[i].color, rect);
    auto* plane = new C2DPlane(kFlightPlanes, desc, 8);
    D3DTexture* texture = nullptr;
    if (GetEffectTexture(&texture, "cutin")) plane->SetTexture(texture);
    FadeAlpha(plane, looks[i].fade_in, 0.75f);
    BillboardTrack& stream = plane->m_tracks[kTrackRect];
    stream.interpolator = VelocityFloat4;
    stream.user.curve = EaseSquare;
    // Both ends of the rectangle's second axis move at the same speed, so the texture window
    // slides without stretching.
    const float along[4] = {0, looks[i].repeat, 0, looks[i].repeat};
    for (int c = 0; c < 4; ++c) stream.a[c] = along[c];
    plane->m_time = looks[i].start;
    m_planes[i] = plane;
  }
  if (m_lightPlane) {
    static constexpr float kLightRect[4] = {0.1f, 0.6f, 0.4f, 1.4f};
    const BillboardDesc desc(angle + static_cast<float>(kEffectPi), D3DXVECTOR3(centre.x, centre.y, 0), 0.6f * diag,
                             0.6f * diag, 0x80FFFFFF, kLightRect);
    // Unlike the two planes above, this one is not kept in m_planes, so Update and the destructor
    // leave it alone.
    if (CBillboard* light = AddTexturedBillboard("effect06", new C2DPlane(kFlightPlanes, desc, 5)))
      FadeAlpha(light, 0.25f, 0.75f);
  }
}

bool CCutIn::Update(double dt) {
  const double t = m_time;
  double start = 0;
  for (std::size_t i = 0; i < m_durations.size(); ++i) {
    const double end = start + m_durations[i];
    if (m_curves[i]) {
      if (t < end) {
        const double u = (t - start) / m_durations[i];
        const double e = m_curves[i](u);
        m_positions[0] = m_keys[i] + (m_keys[i + 1] - m_keys[i]) * static_cast<float>(e);
        // The flash follows the plain fraction u and not the eased e. At t = 1.0 the third segment
        // is half done, so the flash is 0.5 whatever the curve gives for the position.
        m_flash = static_cast<float>(m_flashKeys[i] + (m_flashKeys[i + 1] - m_flashKeys[i]) * u);
        break;
      }
    } else {
      if (end <= t) return false;
      m_positions[0] = m_keys[i];
      m_flash = m_flashKeys[i];
      break;
    }
    start = end;
  }
  for (C2DPlane*& plane : m_planes) {
    if (!plane) continue;
    plane->m_time += dt;
    if (plane->m_time >= 0 && !plane->Update(dt)) {
      delete plane;
      // The null keeps Draw and the destructor off the deleted plane.
      plane = nullptr;
    }
  }
  const std::uint64_t steps = EmissionCount(t, dt, m_trailInterval);
  for (std::uint64_t s = 0; s < steps; ++s) {
    // Runs from the old end so that each slot is copied before it is overwritten; going forwards
    // would fill the whole trail with slot 0.
    for (int k = kTrail - 2; k >= 0; --k) {
      m_positions[k + 1] = m_positions[k];
      m_scales[k + 1][0] = m_scales[k][0];
      m_scales[k + 1][1] = m_scales[k][1];
    }
  }
  return true;
}

bool CCutIn::Draw() {
  if (m_opacity == 0 || !m_picture.Loaded()) return true;
  ScreenPictureStates states;
  for (C2DPlane* plane : m_planes) {
    if (!plane) continue;
    AdditiveWrapStates additive;
    plane->DrawImmediate();
  }
  float width = 0, height = 0;
  ScreenViewportSize(&width, &height);
  const float cx = 0.5f * width, cy = 0.5f * height;
  // A negative width makes the aspect negative, which swaps left and right below and so mirrors
  // the picture.
  const float w = static_cast<float>(m_picture.Width()) * (m_mirrored ? -1.0f : 1.0f);
  const float h = static_cast<float>(m_picture.Height());
  const float a = h != 0 ? w / h : 0;
  // The picture keeps its full alpha up to a flash of 0.5, then fades to nothing at 1.
  const float g = m_flash < 0.5f ? 1.0f : 2 - 2 * m_flash;
  for (int k = kTrail - 1; k >= 0; --k) {
    const float sx = m_scales[k][0] * m_pictureScale[0] * m_screenScale;
    const float sy = m_scales[k][1] * m_pictureScale[1] * m_screenScale;
    const D3DXVECTOR3& p = m_positions[k];
    const int shift_x = static_cast<int>(sx * m_pictureOffset[0] + cx);
    const int shift_y = static_cast<int>(sy * m_pictureOffset[1] + cy);
    const int left = static_cast<int>(p.x - 512 * sx * a) + shift_x;
    const int right = static_cast<int>(p.x + 512 * sx * a) + shift_x;
    const int top = static_cast<int>(p.y - 512 * sy) + shift_y;
    const int bottom = static_cast<int>(p.y + 512 * sy) + shift_y;
    const float m = k == 0 ? 1.0f : 0.4f;
    // With full opacity and no flash, slot 0 gets 255, slot 1 gets 91 (255 * 0.4 * 0.9) and slot 9
    // gets 10.
    const auto alpha = static_cast<std::uint32_t>(255 * g * m_opacity * m * (10 - k) / 10);
    m_picture.Draw(left, top, right, bottom, alpha << 24 | 0xFFFFFFu, false);
    if (m_flash > 0) {
      const auto f = static_cast<std::uint32_t>(255 * m_flash);
      m_picture.Draw(left, top, right, bottom, alpha << 24 | f << 16 | f << 8 | f, true);
    }
  }
  return true;
}

}  // namespace efEffect

efEffect::CCutIn* SpawnCutIn(int picture, int letter, float scale, int mirror_source, bool with_sound) {
  // The constructor reads this flag to choose its update group, so it must be up before the new
  // and down again before anything else is spawned.
  EffectSpawnGroup2 = 1;
  const float scales[2] = {scale, scale};
  auto* cut_in = new efEffect::CCutIn(picture, letter, 1.0f, D3DXVECTOR3(0, 0, 0), scales, mirror_source < 0,
                                      with_sound);
  EffectSpawnGroup2 = 0;
  return cut_in;
}
