/*
 * Computes rotations, perpendiculars, picking rays, triangle and line tests and vertex boxes, and
 * hands results back through the caller's pointers. MatrixRotationAlign chains two rotations that
 * AxisAngleBetween finds. Both box functions lock the vertex buffer for reading, widen an inverted
 * box position by position and unlock before they return. The one shared state is
 * g_D3DApplication, which ScreenToRay reads for its matrices and back-buffer size.
 */
#include "field/geometry.h"

#include <cmath>
#include <cstring>

#include "host/gpu/x/d3dx_frame.h"
#include "host/gpu/x/d3dx_math.h"
#include "platform/d3d/d3d_application.h"

namespace {

constexpr float kTiny = 1e-6f;
constexpr float kFloatMax = 3.4028235e38f;

// With the corners swapped to the extremes, the first point widened in replaces all six values, so
// no first-vertex case is needed.
void StartInverted(D3DXVECTOR3* minimum, D3DXVECTOR3* maximum) {
  *minimum = D3DXVECTOR3(kFloatMax, kFloatMax, kFloatMax);
  *maximum = D3DXVECTOR3(-kFloatMax, -kFloatMax, -kFloatMax);
}

void Widen(D3DXVECTOR3* minimum, D3DXVECTOR3* maximum, const D3DXVECTOR3& p) {
  minimum->x = std::fmin(minimum->x, p.x);
  minimum->y = std::fmin(minimum->y, p.y);
  minimum->z = std::fmin(minimum->z, p.z);
  maximum->x = std::fmax(maximum->x, p.x);
  maximum->y = std::fmax(maximum->y, p.y);
  maximum->z = std::fmax(maximum->z, p.z);
}

D3DXVECTOR3 PositionAt(const BYTE* vertices, DWORD stride, DWORD index) {
  D3DXVECTOR3 p;
  // The position is taken as the first 12 bytes of a vertex. The offset is computed in size_t, and
  // copying the bytes asks nothing of their alignment.
  std::memcpy(&p.x, vertices + static_cast<std::size_t>(index) * stride, sizeof(float) * 3);
  return p;
}

}  // namespace

void AxisAngleBetween(D3DXVECTOR3* axis, float* angle, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVec3Cross(axis, &a, &b);
  // For unit inputs the length of the cross product is the sine of the angle.
  const float length = D3DXVec3Length(axis);
  if (length >= kTiny) {
    // A rounding error may leave a unit cross product a hair above 1.
    *angle = std::asin(std::fmin(length, 1.0f));
  } else {
    *axis = D3DXVECTOR3(a.z, 0.0f, -a.x);  // y x a
    // y x a vanishes when a itself lies along y, so z stands in.
    if (D3DXVec3Length(axis) < kTiny) *axis = D3DXVECTOR3(-a.y, a.x, 0.0f);  // z x a
    *angle = 0.0f;
  }
  // asin stops at a right angle, so a negative dot product picks the obtuse answer: at 120 degrees
  // the sine 0.866 gives 60, and 180 - 60 restores 120.
  if (D3DXVec3Dot(&a, &b) < 0.0f) *angle = D3DX_PI - *angle;
}

D3DXMATRIX* MatrixRotationAlign(D3DXMATRIX* out, const D3DXVECTOR3& fromForward, const D3DXVECTOR3& fromUp,
                                const D3DXVECTOR3& toForward, const D3DXVECTOR3& toUp) {
  D3DXVECTOR3 axis;
  float angle = 0.0f;
  AxisAngleBetween(&axis, &angle, fromForward, toForward);
  D3DXMATRIX first;
  D3DXMatrixRotationAxis(&first, &axis, angle);
  D3DXVECTOR3 turnedUp;
  // The up vector goes through the first rotation before the second is measured, as the second
  // starts from where the first left it.
  D3DXVec3TransformNormal(&turnedUp, &fromUp, &first);
  AxisAngleBetween(&axis, &angle, turnedUp, toUp);
  D3DXMATRIX second;
  D3DXMatrixRotationAxis(&second, &axis, angle);
  return D3DXMatrixMultiply(out, &first, &second);
}

D3DXVECTOR3* Vec3Perpendicular(D3DXVECTOR3* out, const D3DXVECTOR3& n, const D3DXVECTOR3& v) {
  D3DXVECTOR3 p = v - n * D3DXVec3Dot(&n, &v);
  // A v along n leaves nothing to normalise, and dividing by that length would fail. The y axis
  // less its part along n replaces it, then z if y is also along n.
  if (D3DXVec3Length(&p) < kTiny) p = D3DXVECTOR3(0.0f, 1.0f, 0.0f) - n * n.y;
  if (D3DXVec3Length(&p) < kTiny) p = D3DXVECTOR3(0.0f, 0.0f, 1.0f) - n * n.z;
  *out = p / D3DXVec3Length(&p);
  return out;
}

int ScreenToRay(D3DXVECTOR3* origin, D3DXVECTOR3* direction, float x, float y, const RECT* rect) {
  if (!g_D3DApplication) return 0;  // no device record: no camera to pick from
  const D3DApplication& app = *g_D3DApplication;
  float w, h;
  if (rect) {
    w = static_cast<float>(rect->right - rect->left);
    h = static_cast<float>(rect->bottom - rect->top);
  } else {
    w = static_cast<float>(app.presentParameters.BackBufferWidth);
    h = static_cast<float>(app.presentParameters.BackBufferHeight);
  }
  // Maps 0..w to -1..1 and undoes the projection's scale at depth 1: in a width of 800, x = 600
  // gives 0.5 before the division. The y line is negated because screen y runs downwards.
  const float sx = (2.0f * x / w - 1.0f) / app.projection._11;
  const float sy = -(2.0f * y / h - 1.0f) / app.projection._22;
  D3DXMATRIX worldView, m;
  D3DXMatrixMultiply(&worldView, &app.world, &app.view);
  // Inverting world times view puts the ray in the space the world matrix maps from; the inverse's
  // fourth row is then the camera position.
  D3DXMatrixInverse(&m, nullptr, &worldView);
  *direction = D3DXVECTOR3(sx * m._11 + sy * m._21 + m._31, sx * m._12 + sy * m._22 + m._32,
                           sx * m._13 + sy * m._23 + m._33);
  *origin = D3DXVECTOR3(m._41, m._42, m._43);
  return 1;
}

bool PointInTriangleXZ(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
  // Twice the signed area in x and z. Dividing both weights by it cancels the sign, so either
  // winding works.
  const float d = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
  if (d == 0.0f) return false;
  const float u = ((p.x - a.x) * (c.z - a.z) - (c.x - a.x) * (p.z - a.z)) / d;
  const float v = ((p.x - a.x) * (b.z - a.z) - (b.x - a.x) * (p.z - a.z)) / -d;
  return u >= 0.0f && v >= 0.0f && u + v <= 1.0f;
}

bool ClosestPointsOfSegments(D3DXVECTOR3* onFirst, D3DXVECTOR3* onSecond, float* s, float* t, const D3DXVECTOR3& p0,
                             const D3DXVECTOR3& p1, const D3DXVECTOR3& q0, const D3DXVECTOR3& q1) {
  const D3DXVECTOR3 d1 = p1 - p0, d2 = q1 - q0, w = p0 - q0;
  const float A = D3DXVec3Dot(&d1, &d1), B = D3DXVec3Dot(&d1, &d2), C = D3DXVec3Dot(&d2, &d2);
  const float D = D3DXVec3Dot(&d1, &w), E = D3DXVec3Dot(&d2, &w);
  const float denominator = A * C - B * B;
  // Written as a negated comparison so that a NaN denominator is refused too.
  if (!(std::fabs(denominator) > 1.1754944e-38f)) return false;
  *s = (B * E - C * D) / denominator;
  *t = (A * E - B * D) / denominator;
  *onFirst = p0 + d1 * *s;
  *onSecond = q0 + d2 * *t;
  return true;
}

HRESULT MeshBoundingBox(ID3DXMesh* mesh, D3DXVECTOR3* minimum, D3DXVECTOR3* maximum, const D3DXMATRIX* matrix) {
  void* data = nullptr;
  const HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
  // The box is not yet started here, so a failed lock leaves the caller's values as they were.
  if (FAILED(hr)) return hr;
  StartInverted(minimum, maximum);
  const BYTE* vertices = static_cast<const BYTE*>(data);
  const DWORD stride = mesh->GetNumBytesPerVertex();
  for (DWORD i = 0; i < mesh->GetNumVertices(); ++i) {
    D3DXVECTOR3 p = PositionAt(vertices, stride, i);
    if (matrix) D3DXVec3TransformCoord(&p, &p, matrix);
    Widen(minimum, maximum, p);
  }
  mesh->UnlockVertexBuffer();
  return hr;
}

HRESULT VertexListBoundingBox(const D3DXMESHCONTAINER* holder, const std::vector<std::uint32_t>& list,
                              D3DXVECTOR3* minimum, D3DXVECTOR3* maximum) {
  // Started before the lock, unlike in MeshBoundingBox: a failed lock, an empty list or one with
  // only out-of-range numbers all leave the inverted box.
  StartInverted(minimum, maximum);
  ID3DXMesh* mesh = holder->MeshData.pMesh;
  void* data = nullptr;
  const HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
  if (FAILED(hr)) return hr;
  const BYTE* vertices = static_cast<const BYTE*>(data);
  const DWORD stride = mesh->GetNumBytesPerVertex();
  for (const std::uint32_t index : list)
    if (index < mesh->GetNumVertices()) Widen(minimum, maximum, PositionAt(vertices, stride, index));
  mesh->UnlockVertexBuffer();
  return hr;
}
