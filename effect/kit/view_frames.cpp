/*
 * Builds rotation matrices that line effect pieces up with a direction or with the camera, and
 * supplies two track functions that move pieces over time. The frame builders rest on
 * AxisAngleBetween, which expects unit vectors, so callers normalise first. MatrixRotationAlign
 * chains two such turns, and SlashFrame applies it to the renderer's view.
 */
#include "effect/kit/view_frames.h"

#include <cmath>

#include "effect/ease.h"
#include "effect/effect_camera.h"
#include "platform/d3d/d3d_application.h"

namespace {

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 out;
  D3DXVec3Cross(&out, &a, &b);
  return out;
}

// The axis may have any length above zero, since D3DXMatrixRotationAxis normalises it.
D3DXMATRIX rotation_onto(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 axis;
  float angle = 0;
  efEffect::AxisAngleBetween(&axis, &angle, a, b);
  D3DXMATRIX m;
  D3DXMatrixRotationAxis(&m, &axis, angle);
  return m;
}

// The eased age of a track; a track of no duration is at its end.
double eased_age(const TrackUserWord& user, double time, double duration) {
  return ApplyEase(user.curve, duration == 0.0 ? 1.0 : time / duration);
}

}  // namespace

void efEffect::AxisAngleBetween(D3DXVECTOR3* axis, float* angle, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const float dot = D3DXVec3Dot(&a, &b);
  D3DXVECTOR3 c = cross(a, b);
  const float length = D3DXVec3Length(&c);
  // Parallel vectors have no cross product to use as an axis. Any axis across a will do, and the
  // second fallback serves when a is itself vertical.
  if (length < 1e-6f) {
    c = cross(D3DXVECTOR3(0, 1, 0), a);
    if (D3DXVec3Length(&c) < 1e-6f) c = cross(D3DXVECTOR3(0, 0, 1), a);
    *axis = c;
    *angle = dot < 0 ? static_cast<float>(kEffectPi) : 0.0f;
    return;
  }
  *axis = c;
  // The arc sine covers only 0 to 90 degrees, so the sign of the dot product picks the half. At
  // 120 degrees the length is 0.866, asin gives 60, and the negative dot turns it into 180 - 60 =
  // 120. The cap at 1 keeps rounding from producing NaN.
  const float turn = std::asin(std::fmin(length, 1.0f));
  *angle = dot < 0 ? static_cast<float>(kEffectPi) - turn : turn;
}

D3DXMATRIX efEffect::MatrixRotationAlign(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXVECTOR3& from2,
                               const D3DXVECTOR3& to2) {
  const D3DXMATRIX first = rotation_onto(from, to);
  // The first turn carries from2 along, so the second must start from where it landed. If that
  // vector and to2 are both perpendicular to `to` and not opposite, the second turn spins about
  // `to` and keeps the first alignment.
  const D3DXVECTOR3 turned = TurnNormal(first, from2);
  const D3DXMATRIX second = rotation_onto(turned, to2);
  D3DXMATRIX out;
  D3DXMatrixMultiply(&out, &first, &second);
  return out;
}

D3DXMATRIX SlashFrame() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  const D3DApplication* app = g_D3DApplication;
  if (!app) return m;
  D3DXVECTOR3 forward = app->lookAt - app->eye;
  D3DXVECTOR3 up = app->up;
  // A camera with no direction or no up keeps the plain frame, never NaN.
  if (D3DXVec3Length(&forward) == 0 || D3DXVec3Length(&up) == 0) return m;
  // AxisAngleBetween takes the cross product's length as a sine, which holds only for unit
  // vectors.
  D3DXVec3Normalize(&forward, &forward);
  D3DXVec3Normalize(&up, &up);
  return efEffect::MatrixRotationAlign(D3DXVECTOR3(0, 0, 1), forward, D3DXVECTOR3(0, 1, 0), up);
}

D3DXVECTOR3 ViewLookAt() { return g_D3DApplication ? g_D3DApplication->lookAt : D3DXVECTOR3(0, 0, 0); }

D3DXMATRIX EffectCameraTurn() {
  const EffectCamera& camera = GetEffectCamera();
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXQUATERNION heading, pitch, roll, q;
  D3DXQuaternionRotationAxis(&heading, &up, camera.yaw);
  D3DXQuaternionRotationAxis(&pitch, &camera.right, camera.pitch);
  D3DXQuaternionRotationAxis(&roll, &camera.forward, camera.roll);
  // D3DXQuaternionMultiply applies its first operand first, so swapping operands would change the
  // order of the turns.
  D3DXQuaternionMultiply(&q, &heading, &pitch);
  D3DXQuaternionMultiply(&q, &q, &roll);
  D3DXMATRIX m;
  D3DXMatrixRotationQuaternion(&m, &q);
  return m;
}

D3DXVECTOR3 TurnNormal(const D3DXMATRIX& frame, const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &v, &frame);
  return out;
}

// At e = 0.25 the piece has covered 0.35 of A and is at full height; at e = 0.75 it has covered
// 0.85 and is at half height. Both hops start and end at the base height, so they join without a
// jump at e = 0.5.
bool TrackBounce(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                 const float* a, const float*) {
  const double e = eased_age(user, time, duration);
  double reach, lift;
  if (e < 0.5) {
    const double s = 2 * e;
    reach = 0.7 * s;
    lift = std::sin(kEffectPi * s);
  } else {
    const double s = 2 * (e - 0.5);
    reach = 0.7 + 0.3 * s;
    lift = 0.5 * std::sin(kEffectPi * s);
  }
  out[0] = static_cast<float>(base[0] + reach * a[0]);
  out[2] = static_cast<float>(base[2] + reach * a[2]);
  out[1] = static_cast<float>(base[1] + a[1] * lift);
  return true;
}

bool TrackOffsetArc(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                    const float* a, const float*) {
  const double e = eased_age(user, time, duration);
  // Here base holds two angles, not a position. With angles 0 and pi, radii 1 and 3 and e = 0.5,
  // phi is pi/2 and r is 2, giving (2, 0). Both are computed before out is written.
  const double phi = base[0] + (base[1] - base[0]) * e;
  const double r = a[0] + (a[1] - a[0]) * e;
  out[0] = static_cast<float>(r * std::sin(phi));
  out[1] = static_cast<float>(-r * std::cos(phi));
  return true;
}

// For a direction straight down, AxisAngleBetween falls back to the x axis and the frame is a half
// turn about it.
D3DXMATRIX TurnUpOnto(const D3DXVECTOR3& direction) {
  D3DXVECTOR3 axis;
  float angle = 0;
  efEffect::AxisAngleBetween(&axis, &angle, D3DXVECTOR3(0, 1, 0), direction);
  D3DXMATRIX m;
  D3DXMatrixRotationAxis(&m, &axis, angle);
  return m;
}
