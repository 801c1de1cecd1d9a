/*
 * Shows a number or one of two labels at a point as textured billboards that then animate and
 * expire on their own. A constructor only stores the kind and, for a number, its digits; the first
 * Update reads the camera, picks SpawnDigits or SpawnLabel to spawn the pieces, and returns false,
 * since nothing is left to do. Both size their pieces by the camera distance, and the easing
 * functions near the top shape how pieces rise and grow.
 */
#include "effect/status/popup.h"

#include <cmath>
#include <limits>

#include "effect/billboard.h"
#include "effect/effect_camera.h"
#include "effect/kit/effect_spawn_kit.h"
#include "effect/vertex_mgr.h"

namespace {

constexpr int kPopupLayer = 8;
// Beyond this camera distance pop-ups grow with it, keeping their screen size.
constexpr float kNearDistance = 40;

// The camera's horizontal right axis; straight from above (no horizontal
// view) it falls back to x.
D3DXVECTOR3 digit_axis(const D3DXVECTOR3& forward) {
  const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
  // The negated test also catches a NaN length.
  if (!(length > 0) || !std::isfinite(length)) return D3DXVECTOR3(1, 0, 0);
  return D3DXVECTOR3(forward.z / length, 0, -forward.x / length);
}

CBillboard* popup_piece(const char* texture, double life, const D3DXVECTOR3& at, float w, float h,
                        std::uint32_t color, const float* rect) {
  CBillboard* b = AddTexturedBillboard(texture, new CBillboard(life, BillboardDesc(0, at, w, h, color, rect), kPopupLayer));
  if (b) b->m_depthTest = 0;
  return b;
}

}  // namespace

// Shoots to 1 at t = 0.15, falls to 0.5 at 0.3, bounces to 0.75 at 0.4 and rests at 0.5.
double EasePopBounce(double t) {
  if (t < 0.3) {
    const double x = t / 0.3;
    const double s = std::fabs(std::sin(kEffectPi * x));
    return x < 0.5 ? s : 0.5 + 0.5 * s;
  }
  if (t < 0.5) return 0.5 + 0.25 * std::fabs(std::sin(kEffectPi * (t - 0.3) / 0.2));
  return 0.5;
}

double EaseRamp30(double t) { return t < 0.3 ? t / 0.3 : 1.0; }

double EaseSquareRamp20(double t) {
  if (t >= 0.2) return 1.0;
  const double x = t / 0.2;
  return x * x;
}

void PopupDigitCell(int digit, int row, float* rect) {
  // Cells are 32 by 40 texels on a 320 by 192 sheet, inset by one texel: digit 3 in row 1 spans 97
  // to 127 across and 41 to 79 down. A full row 4 would end past 192, so it stops at the sheet's
  // edge.
  rect[0] = static_cast<float>(32 * digit + 1) / 320;
  rect[1] = static_cast<float>(40 * row + 1) / 192;
  rect[2] = static_cast<float>(32 * digit + 31) / 320;
  rect[3] = row == 4 ? 1.0f : static_cast<float>(40 * row + 39) / 192;
}

namespace efEffect {

CPopup::CPopup(const D3DXVECTOR3& position, int kind)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 0), m_position(position), m_kind(kind),
      m_row(kind) {
  for (std::int32_t& d : m_digits) d = -1;
  RegisterEffect(this, 1);
}

CPopup::CPopup(const D3DXVECTOR3& position, std::int32_t number, int kind, bool large) : CPopup(position, kind) {
  m_large = large ? 1 : 0;
  // The most negative number has no magnitude of its own; it shows the largest.
  m_value = number == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                               : (number < 0 ? -number : number);
  // Zero needs its own case, as the loop below would store no digit.
  if (m_value == 0) {
    m_digits[0] = 0;
    m_digitCount = 1;
    return;
  }
  // Digits are stored units first, so 120 becomes 0, 2, 1.
  while (m_value != 0 && m_digitCount < kMaxDigits) {
    m_digits[m_digitCount++] = m_value % 10;
    m_value /= 10;
  }
}

bool CPopup::Update(double) {
  const float distance = GetEffectCamera().distance;
  const float base = m_large ? 1.5f : 1.0f;
  // A large number seen from 80 gets 1.5 * 80 / 40 = 3.
  const float scale = distance > kNearDistance ? base * distance / kNearDistance : base;
  if (m_kind >= 0 && m_kind <= 4) {
    SpawnDigits(scale);
  } else if (m_kind == kMissLabel || m_kind == kLevelUpLabel) {
    SpawnLabel(scale, distance);
  }
  return false;
}

void CPopup::SpawnDigits(float s) {
  const D3DXVECTOR3 axis = digit_axis(GetEffectCamera().forward);
  const float w = 0.84f * 0.93f * s, h = 1.05f * 0.93f * s;
  for (; m_nextDigit < m_digitCount; ++m_nextDigit) {
    const int i = m_nextDigit;
    // Centres the row, units rightmost: three digits at s = 1 sit at 1.12, 0 and -1.12 along the
    // axis.
    const float n = (m_digitCount - 1) * 0.56f * s - i * 1.12f * s;
    D3DXVECTOR3 at = m_position + n * axis;
    float rect[4];
    PopupDigitCell(m_digits[i], m_row, rect);
    if (!m_large) {
      CBillboard* b = popup_piece("bt_number", 0.7, at, w, h, 0xFFFFFFFF, rect);
      if (!b) continue;
      MoveWithVelocity(b, D3DXVECTOR3(0, 1.5f * s, 0), EaseSqrt);
      FadeAlpha(b, 0, 0.75f);
      continue;
    }
    at.y += 1.5f * s * 0.5f;
    CBillboard* b = popup_piece("bt_number", 0.7, at, 3 * w, 3 * h, 0xFFFFFFFF, rect);
    if (!b) continue;
    LerpSizeTo(b, w, h, EaseSquareRamp20);
    FadeAlpha(b, 0.2f, 0.75f);
  }
}

void CPopup::SpawnLabel(float s, float distance) {
  const char* texture = m_kind == kMissLabel ? "bt_miss" : "B_lvup";
  const float h = distance <= kNearDistance ? 3.5f : distance / kNearDistance * 2.625f;
  const float rise = 3 * s;
  if (CBillboard* b = popup_piece(texture, 1.2, m_position, h / 2, h / 4, 0xFFFFFFFF, nullptr)) {
    MoveWithVelocity(b, D3DXVECTOR3(0, rise, 0), EasePopBounce);
    LerpSizeTo(b, h, h / 2, EaseRamp30);
    FadeAlpha(b, 0, 0.8f);
  }
  const int echoes = m_kind == kMissLabel ? 1 : 2;
  for (int j = 0; j < echoes; ++j) {
    CBillboard* b = popup_piece(texture, 0.5, m_position + D3DXVECTOR3(0, rise / 2, 0), h, h / 2, 0x28FFFFFF, nullptr);
    if (!b) continue;
    // The first echo starts at 0.36 s, 0.3 of the label's 1.2 s life, when EasePopBounce has
    // brought it to half the rise, the height the echoes use.
    b->m_time = -(0.36 + 0.1 * j);
    LerpSizeTo(b, 2 * h, h, EaseSqrt);
    FadeAlpha(b, 0, 0.5f);
  }
}

}  // namespace efEffect
