/*
 * Implements the D3DX vector, matrix, quaternion, plane and bounds functions on plain floats.
 * Vectors are rows multiplied from the left, so in a product the left matrix acts first and
 * translation sits in the fourth row; the quaternion product keeps the same order. Larger
 * operations are built from smaller ones: projection goes through a combined matrix and the
 * coordinate transform, and the general transformation is a chain of elementary matrices. The
 * array forms run the single-vector functions through one strided loop. Results go to the caller's
 * out pointer, which is also returned so that calls can be nested. No state is kept between calls.
 */
#include "host/gpu/x/d3dx_math.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Steps i elements along an array whose stride is in bytes, not elements, keeping the constness of
// the base. With a stride of 32, element 3 starts 96 bytes in.
template <typename T>
T* at_stride(T* base, UINT stride, UINT i) {
  using byte_t = std::conditional_t<std::is_const_v<T>, const BYTE, BYTE>;
  // Widened before multiplying, so that on a 64-bit build a large stride times index does not wrap
  // at 32 bits.
  return reinterpret_cast<T*>(reinterpret_cast<byte_t*>(base) + static_cast<std::size_t>(stride) * i);
}

// Array forms of the per-vector transforms: each reads and writes through its
// own stride, so callers can walk the position member of a vertex array.
template <typename Out, typename In, typename Fn>
Out* transform_array(Out* out, UINT outStride, const In* v, UINT vStride, UINT n, Fn fn) {
  // Elements are handled one by one in rising order. Transforming an array onto itself works when
  // both strides are equal, as each element is read before its own result is written.
  for (UINT i = 0; i < n; ++i) fn(at_stride(out, outStride, i), at_stride(v, vStride, i));
  return out;
}

// Builds world * view * projection, the order in which a row vector meets them. A null matrix is
// left out, which amounts to an identity in its place.
D3DXMATRIX combined(const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  if (world) m = *world;
  if (view) m *= *view;
  if (projection) m *= *projection;
  return m;
}

// Maps clip space to the viewport after the divide by w. Y is flipped because it grows upwards in
// clip space and downwards on screen: in a 640 by 480 viewport at the origin, (0, 0) lands on
// (320, 240) and (-1, 1) on (0, 0).
D3DXVECTOR3 project_with(const D3DXVECTOR3& v, const D3DVIEWPORT9& vp, const D3DXMATRIX& m) {
  D3DXVECTOR3 p;
  D3DXVec3TransformCoord(&p, &v, &m);
  return {vp.X + (1.0f + p.x) * vp.Width * 0.5f, vp.Y + (1.0f - p.y) * vp.Height * 0.5f,
          vp.MinZ + p.z * (vp.MaxZ - vp.MinZ)};
}

// `inverse` is the inverse of the combined matrix.
D3DXVECTOR3 unproject_with(const D3DXVECTOR3& v, const D3DVIEWPORT9& vp, const D3DXMATRIX& inverse) {
  // Undoes project_with step by step: x 320 in a viewport 640 wide gives 0, and y 0 gives +1. The
  // width, the height and the depth range are divisors and must not be zero.
  const D3DXVECTOR3 ndc(2.0f * (v.x - vp.X) / vp.Width - 1.0f, 1.0f - 2.0f * (v.y - vp.Y) / vp.Height,
                        (v.z - vp.MinZ) / (vp.MaxZ - vp.MinZ));
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &ndc, &inverse);
  return out;
}

// Gives the unproject functions a usable matrix when the combined one is singular; they then undo
// the viewport mapping alone.
D3DXMATRIX inverse_or_identity(const D3DXMATRIX& m) {
  D3DXMATRIX inv;
  if (!D3DXMatrixInverse(&inv, nullptr, &m)) D3DXMatrixIdentity(&inv);
  return inv;
}

}  // namespace

// ---- type members ----

D3DXMATRIX::D3DXMATRIX(const float* f) { std::memcpy(&_11, f, sizeof(float) * 16); }

// Values come row by row, so the last line of arguments holds the translation in its first three
// places.
D3DXMATRIX::D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
                       float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44) {
  _11 = f11; _12 = f12; _13 = f13; _14 = f14;
  _21 = f21; _22 = f22; _23 = f23; _24 = f24;
  _31 = f31; _32 = f32; _33 = f33; _34 = f34;
  _41 = f41; _42 = f42; _43 = f43; _44 = f44;
}

// Puts mat on the right, so its effect comes after what the matrix already does. Passing this as
// both input and output relies on D3DXMatrixMultiply allowing aliases; m *= m works too.
D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& mat) { return *D3DXMatrixMultiply(this, this, &mat); }

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& mat) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] += mat.m[r][c];
  return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& mat) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] -= mat.m[r][c];
  return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(float f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] *= f;
  return *this;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& mat) const {
  D3DXMATRIX r;
  D3DXMatrixMultiply(&r, this, &mat);
  return r;
}

// Compares exactly, with no tolerance: matrices that differ by rounding are unequal, one holding a
// NaN is unequal even to itself, and 0 equals -0.
bool D3DXMATRIX::operator==(const D3DXMATRIX& mat) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m[r][c] != mat.m[r][c]) return false;
  return true;
}

// As with matrices, the rotation on the right is applied after the one already held.
D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& q) {
  return *D3DXQuaternionMultiply(this, this, &q);
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& q) const {
  D3DXQUATERNION r;
  D3DXQuaternionMultiply(&r, this, &q);
  return r;
}

D3DXCOLOR::D3DXCOLOR(DWORD argb)
    : r(((argb >> 16) & 0xff) / 255.0f),
      g(((argb >> 8) & 0xff) / 255.0f),
      b((argb & 0xff) / 255.0f),
      a((argb >> 24) / 255.0f) {}

// Clamps each channel to 0..1 and rounds to the nearest byte, so 0.5 becomes 128. Without the
// added half, a channel that came from a byte could drop by one on the way back. The result is
// packed as alpha, red, green, blue from the top byte down.
D3DXCOLOR::operator DWORD() const {
  auto byte = [](float f) -> DWORD {
    return f >= 1.0f ? 0xffu : f <= 0.0f ? 0u : static_cast<DWORD>(f * 255.0f + 0.5f);
  };
  return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// ---- 2D vectors ----

D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, float t) {
  *out = D3DXVECTOR2(a->x + t * (b->x - a->x), a->y + t * (b->y - a->y));
  return out;
}

// A zero vector stays zero instead of being divided by its length, so callers get no NaN but must
// not count on a unit result.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
  const float len = D3DXVec2Length(v);
  *out = len == 0.0f ? D3DXVECTOR2(0.0f, 0.0f) : D3DXVECTOR2(v->x / len, v->y / len);
  return out;
}

// Treats the point as (x, y, 0, 1): the third row drops out and the fourth is added whole. The w
// is returned undivided.
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
  const float x = v->x, y = v->y;
  *out = D3DXVECTOR4(x * m->_11 + y * m->_21 + m->_41, x * m->_12 + y * m->_22 + m->_42,
                     x * m->_13 + y * m->_23 + m->_43, x * m->_14 + y * m->_24 + m->_44);
  return out;
}

D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
  const float x = v->x, y = v->y;
  // An affine matrix gives w = 1 and the divide changes nothing. With a projective one, the caller
  // must keep points off the plane where w is 0.
  const float w = x * m->_14 + y * m->_24 + m->_44;
  *out = D3DXVECTOR2((x * m->_11 + y * m->_21 + m->_41) / w, (x * m->_12 + y * m->_22 + m->_42) / w);
  return out;
}

// Leaves out the fourth row, so directions are turned and scaled but not moved.
D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
  const float x = v->x, y = v->y;
  *out = D3DXVECTOR2(x * m->_11 + y * m->_21, x * m->_12 + y * m->_22);
  return out;
}

// The output stride is separate because the results are four floats wide while the inputs are two;
// both strides are in bytes.
D3DXVECTOR4* D3DXVec2TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR2* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n) {
  return transform_array(out, outStride, v, vStride, n,
                         [m](D3DXVECTOR4* o, const D3DXVECTOR2* i) { D3DXVec2Transform(o, i, m); });
}

D3DXVECTOR2* D3DXVec2TransformCoordArray(D3DXVECTOR2* out, UINT outStride, const D3DXVECTOR2* v, UINT vStride,
                                         const D3DXMATRIX* m, UINT n) {
  return transform_array(out, outStride, v, vStride, n,
                         [m](D3DXVECTOR2* o, const D3DXVECTOR2* i) { D3DXVec2TransformCoord(o, i, m); });
}

D3DXVECTOR2* D3DXVec2TransformNormalArray(D3DXVECTOR2* out, UINT outStride, const D3DXVECTOR2* v, UINT vStride,
                                          const D3DXMATRIX* m, UINT n) {
  return transform_array(out, outStride, v, vStride, n,
                         [m](D3DXVECTOR2* o, const D3DXVECTOR2* i) { D3DXVec2TransformNormal(o, i, m); });
}

// ---- 3D vectors ----

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  *out = D3DXVECTOR3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
  return out;
}

D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float t) {
  *out = D3DXVECTOR3(a->x + t * (b->x - a->x), a->y + t * (b->y - a->y), a->z + t * (b->z - a->z));
  return out;
}

// The length is taken before out is written, so a vector can be normalized in place, as the
// look-at matrix and the plane from points do. A zero vector gives zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  const float len = D3DXVec3Length(v);
  *out = len == 0.0f ? D3DXVECTOR3(0.0f, 0.0f, 0.0f) : D3DXVECTOR3(v->x / len, v->y / len, v->z / len);
  return out;
}

// Takes the point with w = 1. The components are copied first because out may overlap v, and each
// result needs all three.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  const float x = v->x, y = v->y, z = v->z;
  *out = D3DXVECTOR4(x * m->_11 + y * m->_21 + z * m->_31 + m->_41, x * m->_12 + y * m->_22 + z * m->_32 + m->_42,
                     x * m->_13 + y * m->_23 + z * m->_33 + m->_43, x * m->_14 + y * m->_24 + z * m->_34 + m->_44);
  return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  // The full four-component result goes to a temporary, since w has to be known before any
  // component can be divided by it.
  D3DXVECTOR4 t;
  D3DXVec3Transform(&t, v, m);
  *out = D3DXVECTOR3(t.x / t.w, t.y / t.w, t.z / t.w);
  return out;
}

// Uses the upper 3x3 part alone, so translation has no effect. The result is not renormalized: a
// matrix that scales by 2 doubles its length. To keep surface normals perpendicular under uneven
// scaling, pass the inverse transpose.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  const float x = v->x, y = v->y, z = v->z;
  *out = D3DXVECTOR3(x * m->_11 + y * m->_21 + z * m->_31, x * m->_12 + y * m->_22 + z * m->_32,
                     x * m->_13 + y * m->_23 + z * m->_33);
  return out;
}

D3DXVECTOR4* D3DXVec3TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n) {
  return transform_array(out, outStride, v, vStride, n,
                         [m](D3DXVECTOR4* o, const D3DXVECTOR3* i) { D3DXVec3Transform(o, i, m); });
}

D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                         const D3DXMATRIX* m, UINT n) {
  return transform_array(out, outStride, v, vStride, n,
                         [m](D3DXVECTOR3* o, const D3DXVECTOR3* i) { D3DXVec3TransformCoord(o, i, m); });
}

D3DXVECTOR3* D3DXVec3TransformNormalArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                          const D3DXMATRIX* m, UINT n) {
  return transform_array(out, outStride, v, vStride, n,
                         [m](D3DXVECTOR3* o, const D3DXVECTOR3* i) { D3DXVec3TransformNormal(o, i, m); });
}

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                             const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  *out = project_with(*v, *viewport, combined(projection, view, world));
  return out;
}

// Takes a screen point with its depth back to the space in front of the given matrices. With world
// left null the result is in world space; with view null as well, it is in view space.
D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                               const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
  *out = unproject_with(*v, *viewport, inverse_or_identity(combined(projection, view, world)));
  return out;
}

D3DXVECTOR3* D3DXVec3ProjectArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                  const D3DVIEWPORT9* viewport, const D3DXMATRIX* projection,
                                  const D3DXMATRIX* view, const D3DXMATRIX* world, UINT n) {
  // Combined once ahead of the loop, so each point costs a single transform instead of two further
  // matrix products.
  const D3DXMATRIX m = combined(projection, view, world);
  return transform_array(out, outStride, v, vStride, n, [&](D3DXVECTOR3* o, const D3DXVECTOR3* i) {
    *o = project_with(*i, *viewport, m);
  });
}

D3DXVECTOR3* D3DXVec3UnprojectArray(D3DXVECTOR3* out, UINT outStride, const D3DXVECTOR3* v, UINT vStride,
                                    const D3DVIEWPORT9* viewport, const D3DXMATRIX* projection,
                                    const D3DXMATRIX* view, const D3DXMATRIX* world, UINT n) {
  // The inverse is the costly part and is the same for all points, so it is taken once. A singular
  // matrix gives the identity for the whole array.
  const D3DXMATRIX inv = inverse_or_identity(combined(projection, view, world));
  return transform_array(out, outStride, v, vStride, n, [&](D3DXVECTOR3* o, const D3DXVECTOR3* i) {
    *o = unproject_with(*i, *viewport, inv);
  });
}

// ---- 4D vectors ----

D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, float t) {
  *out = *a + (*b - *a) * t;
  return out;
}

// All four components count towards the length, w included, so this is not the divide by w that
// makes a point.
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
  const float len = D3DXVec4Length(v);
  *out = len == 0.0f ? D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f) : *v / len;
  return out;
}

// Uses w as given: 1 acts as a point, 0 as a direction that ignores the fourth row.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
  const float x = v->x, y = v->y, z = v->z, w = v->w;
  *out = D3DXVECTOR4(x * m->_11 + y * m->_21 + z * m->_31 + w * m->_41,
                     x * m->_12 + y * m->_22 + z * m->_32 + w * m->_42,
                     x * m->_13 + y * m->_23 + z * m->_33 + w * m->_43,
                     x * m->_14 + y * m->_24 + z * m->_34 + w * m->_44);
  return out;
}

D3DXVECTOR4* D3DXVec4TransformArray(D3DXVECTOR4* out, UINT outStride, const D3DXVECTOR4* v, UINT vStride,
                                    const D3DXMATRIX* m, UINT n) {
  return transform_array(out, outStride, v, vStride, n,
                         [m](D3DXVECTOR4* o, const D3DXVECTOR4* i) { D3DXVec4Transform(o, i, m); });
}

// ---- matrices ----

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

// The result applies a first and then b to a row vector, so a child's matrix goes on the left and
// its parent's on the right.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  // out may alias a or b: b is read whole before anything is written, and
  // each row of a before its own row of out. Scalars rather than a
  // temporary matrix keep a field's thousands of products a frame cheap in
  // an instrumented build; each element is the same sum in the same order.
  const float b00 = b->m[0][0], b01 = b->m[0][1], b02 = b->m[0][2], b03 = b->m[0][3];
  const float b10 = b->m[1][0], b11 = b->m[1][1], b12 = b->m[1][2], b13 = b->m[1][3];
  const float b20 = b->m[2][0], b21 = b->m[2][1], b22 = b->m[2][2], b23 = b->m[2][3];
  const float b30 = b->m[3][0], b31 = b->m[3][1], b32 = b->m[3][2], b33 = b->m[3][3];
  for (int i = 0; i < 4; ++i) {
    // The whole row of a is held before the matching row of out is written, which is what lets out
    // be the same matrix as a.
    const float a0 = a->m[i][0], a1 = a->m[i][1], a2 = a->m[i][2], a3 = a->m[i][3];
    out->m[i][0] = a0 * b00 + a1 * b10 + a2 * b20 + a3 * b30;
    out->m[i][1] = a0 * b01 + a1 * b11 + a2 * b21 + a3 * b31;
    out->m[i][2] = a0 * b02 + a1 * b12 + a2 * b22 + a3 * b32;
    out->m[i][3] = a0 * b03 + a1 * b13 + a2 * b23 + a3 * b33;
  }
  return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  // Built aside, because swapping in place would overwrite elements that are still to be read when
  // out is m.
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}

// Returns null for a singular matrix and leaves out as it was, though the determinant is still
// written when asked for. Callers have to test the result, as inverse_or_identity does.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
  // Cofactor expansion through the 2x2 minors of the top and bottom row
  // pairs, in double so that near-singular camera matrices keep their digits.
  double a[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = m->m[i][j];
  // s0 to s5 are the minors of rows 0 and 1, and c0 to c5 those of rows 2 and 3. Each s is paired
  // in the determinant with the c made from the other two columns, such as s0 from columns 0 and 1
  // with c5 from columns 2 and 3.
  const double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  const double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  const double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (determinant) *determinant = static_cast<float>(det);
  // Only an exact zero, an infinity or a NaN is refused; a tiny determinant still gives an
  // inverse.
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  const double inv = 1.0 / det;
  // The transposed cofactors over the determinant. For a uniform scaling by 2, s0 is 4, c5 is 2
  // and the determinant 8, so the first element is 2 * 2 / 8 = 0.5. Since the input was copied
  // into a, out may be m.
  const double r[4][4] = {
      {(a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * inv, (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * inv,
       (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * inv, (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * inv},
      {(-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * inv, (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * inv,
       (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * inv, (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * inv},
      {(a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * inv, (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * inv,
       (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * inv, (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * inv},
      {(-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * inv, (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * inv,
       (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * inv, (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * inv},
  };
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(r[i][j]);
  return out;
}

// Returning out lets D3DXMatrixTransformation multiply the result in within the same expression.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  out->_41 = x;
  out->_42 = y;
  out->_43 = z;
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
  return out;
}

// A positive angle, in radians, turns +y towards +z: at a quarter turn the second row becomes (0,
// 0, 1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
  return out;
}

// The signs of the sines are mirrored against the x and z forms because the cycle runs from z to
// x: a quarter turn takes +z to +x.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  return out;
}

// A quarter turn takes +x to +y, the first row being (0, 1, 0).
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return out;
}

// Rodrigues' formula with the axis normalized first, so it may have any length but zero. With axis
// (0, 0, 1) it reduces to the matrix of D3DXMatrixRotationZ.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, axis);
  const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
  const float x = n.x, y = n.y, z = n.z;
  *out = D3DXMATRIX(t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0,
                    t * x * y - s * z, t * y * y + c, t * y * z + s * x, 0,
                    t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0,
                    0, 0, 0, 1);
  return out;
}

// Expects a unit quaternion; another length would bring scaling and skew into the rows. For a
// quarter turn about z, z and w are both 0.7071, so _11 is 1 - 2 * 0.5 = 0 and _12 is 2 * 0.5 = 1,
// the same as D3DXMatrixRotationZ gives.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                    2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                    2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,
                    0, 0, 0, 1);
  return out;
}

// Roll is applied first, then pitch, then yaw, although the parameters come in the opposite order.
// D3DXQuaternionRotationYawPitchRoll must keep the same order.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
  D3DXMATRIX rz, rx, ry;
  D3DXMatrixRotationZ(&rz, roll);
  D3DXMatrixRotationX(&rx, pitch);
  D3DXMatrixRotationY(&ry, yaw);
  *out = rz * rx * ry;
  return out;
}

// Builds the inverse of the camera's placement: its axes stand in the columns, and the last row
// moves the eye to the origin. With the eye at (0, 0, -5) looking at the origin and up along +y,
// the axes are the world's and _43 is 5, so the origin ends up 5 ahead. The eye must differ from
// the target, and up must not be parallel to the view direction.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  D3DXVECTOR3 zaxis, xaxis, yaxis;
  const D3DXVECTOR3 forward = *at - *eye;
  D3DXVec3Normalize(&zaxis, &forward);
  D3DXVec3Cross(&xaxis, up, &zaxis);
  D3DXVec3Normalize(&xaxis, &xaxis);
  // The cross product of two perpendicular unit vectors already has length 1, so there is nothing
  // to normalize.
  D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
  *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0,
                    xaxis.y, yaxis.y, zaxis.y, 0,
                    xaxis.z, yaxis.z, zaxis.z, 0,
                    -D3DXVec3Dot(&xaxis, eye), -D3DXVec3Dot(&yaxis, eye), -D3DXVec3Dot(&zaxis, eye), 1);
  return out;
}

// The 1 in the third row copies view depth into w for the later divide. Depth then runs from 0 at
// zn to 1 at zf: with zn 1 and zf 101, _33 is 1.01 and _43 is -1.01, so z = 1 gives 0. fovy is the
// full vertical angle in radians; a right angle gives yscale 1, and an aspect of 4/3 then gives
// xscale 0.75.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
  const float yscale = 1.0f / std::tan(fovy * 0.5f);
  const float xscale = yscale / aspect;
  *out = D3DXMATRIX(xscale, 0, 0, 0, 0, yscale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
  return out;
}

// Keeps w at 1, so size does not change with distance. Depth maps linearly to (z - zn) / (zf -
// zn), and the volume is centred on the view axis.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
  *out = D3DXMATRIX(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1.0f / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
  return out;
}

// Maps l to -1 and r to 1, b to -1 and t to 1. For pixel coordinates pass l 0, r 640, b 480, t 0:
// _41 is -1 and _42 is 1, which puts pixel (0, 0) at the top left corner. Opposite bounds must
// differ, as their differences are divisors.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn, float zf) {
  *out = D3DXMATRIX(2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, 1.0f / (zf - zn), 0,
                    (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
  return out;
}

D3DXMATRIX* D3DXMatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scalingCenter,
                                     const D3DXQUATERNION* scalingRotation, const D3DXVECTOR3* scaling,
                                     const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation,
                                     const D3DXVECTOR3* translation) {
  // Msc^-1 * Msr^-1 * Ms * Msr * Msc * Mrc^-1 * Mr * Mrc * Mt
  D3DXMATRIX m, t;
  // Factors are appended on the right in the order in which they act. A null scaling also drops
  // its centre and rotation, and a null rotation drops the rotation centre.
  D3DXMatrixIdentity(&m);
  const D3DXVECTOR3 sc = scalingCenter ? *scalingCenter : D3DXVECTOR3(0, 0, 0);
  const D3DXVECTOR3 rc = rotationCenter ? *rotationCenter : D3DXVECTOR3(0, 0, 0);
  if (scaling) {
    // Rotating by the inverse, scaling and rotating back stretches along the axes of
    // scalingRotation instead of the coordinate axes.
    D3DXMATRIX sr, srInv;
    D3DXMatrixIdentity(&sr);
    if (scalingRotation) D3DXMatrixRotationQuaternion(&sr, scalingRotation);
    D3DXMatrixTranspose(&srInv, &sr);  // a pure rotation's inverse
    m *= *D3DXMatrixTranslation(&t, -sc.x, -sc.y, -sc.z);
    m *= srInv;
    m *= *D3DXMatrixScaling(&t, scaling->x, scaling->y, scaling->z);
    m *= sr;
    m *= *D3DXMatrixTranslation(&t, sc.x, sc.y, sc.z);
  }
  if (rotation) {
    // Moving the centre to the origin and back keeps it fixed. A quarter turn about z around (1,
    // 0, 0) takes (2, 0, 0) to (1, 0, 0), then (0, 1, 0), then (1, 1, 0).
    m *= *D3DXMatrixTranslation(&t, -rc.x, -rc.y, -rc.z);
    m *= *D3DXMatrixRotationQuaternion(&t, rotation);
    m *= *D3DXMatrixTranslation(&t, rc.x, rc.y, rc.z);
  }
  if (translation) m *= *D3DXMatrixTranslation(&t, translation->x, translation->y, translation->z);
  *out = m;
  return out;
}

D3DXMATRIX* D3DXMatrixTransformation2D(D3DXMATRIX* out, const D3DXVECTOR2* scalingCenter, float scalingRotation,
                                       const D3DXVECTOR2* scaling, const D3DXVECTOR2* rotationCenter,
                                       float rotation, const D3DXVECTOR2* translation) {
  // Lifts the 2D case into 3D: both angles become rotations about z, and z is scaled by 1 so that
  // it passes through unchanged. Missing vectors are replaced by neutral values, so the 3D
  // function is given no null pointer here.
  const D3DXVECTOR3 zaxis(0.0f, 0.0f, 1.0f);
  D3DXQUATERNION sr, r;
  D3DXQuaternionRotationAxis(&sr, &zaxis, scalingRotation);
  D3DXQuaternionRotationAxis(&r, &zaxis, rotation);
  const D3DXVECTOR3 sc = scalingCenter ? D3DXVECTOR3(scalingCenter->x, scalingCenter->y, 0) : D3DXVECTOR3(0, 0, 0);
  const D3DXVECTOR3 s = scaling ? D3DXVECTOR3(scaling->x, scaling->y, 1) : D3DXVECTOR3(1, 1, 1);
  const D3DXVECTOR3 rc = rotationCenter ? D3DXVECTOR3(rotationCenter->x, rotationCenter->y, 0) : D3DXVECTOR3(0, 0, 0);
  const D3DXVECTOR3 t = translation ? D3DXVECTOR3(translation->x, translation->y, 0) : D3DXVECTOR3(0, 0, 0);
  return D3DXMatrixTransformation(out, &sc, &sr, &s, &rc, &r, &t);
}

D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling, const D3DXVECTOR3* rotationCenter,
                                           const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation) {
  // An equal scale on all axes looks the same from any direction, so no scaling rotation is
  // needed. The scaling is about the origin, even when a rotation centre is given.
  const D3DXVECTOR3 s(scaling, scaling, scaling);
  return D3DXMatrixTransformation(out, nullptr, nullptr, &s, rotationCenter, rotation, translation);
}

// Reads the scale from the lengths of the first three rows, which fits a matrix built as scaling,
// then rotation, then translation. Rows (2, 0, 0), (0, 3, 0), (0, 0, 1) give the scale (2, 3, 1)
// and no rotation.
HRESULT D3DXMatrixDecompose(D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation,
                            const D3DXMATRIX* m) {
  const D3DXVECTOR3 rows[3] = {{m->_11, m->_12, m->_13}, {m->_21, m->_22, m->_23}, {m->_31, m->_32, m->_33}};
  const D3DXVECTOR3 s(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]), D3DXVec3Length(&rows[2]));
  *translation = D3DXVECTOR3(m->_41, m->_42, m->_43);
  *scale = s;
  // A zero row has no direction to recover a rotation from. By now scale and translation are
  // written, but rotation is not.
  if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return D3DERR_INVALIDCALL;
  D3DXMATRIX r;
  D3DXMatrixIdentity(&r);
  const float len[3] = {s.x, s.y, s.z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m->m[i][j] / len[i];
  D3DXQuaternionRotationMatrix(rotation, &r);
  return S_OK;
}

// ---- quaternions ----

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
  *out = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
  return out;
}

// A zero quaternion comes back as all zeros, not as the identity, so it still stands for no
// rotation.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  const float len = D3DXQuaternionLength(q);
  *out = len == 0.0f ? D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f) : *q / len;
  return out;
}

// The order matches D3DXMatrixMultiply: converting the product to a matrix gives the product of
// the two matrices in the same order, for unit quaternions.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
  // The Hamilton product b * a: applying a, then b.
  const D3DXQUATERNION r(b->w * a->x + b->x * a->w + b->y * a->z - b->z * a->y,
                         b->w * a->y - b->x * a->z + b->y * a->w + b->z * a->x,
                         b->w * a->z + b->x * a->y - b->y * a->x + b->z * a->w,
                         b->w * a->w - b->x * a->x - b->y * a->y - b->z * a->z);
  *out = r;
  return out;
}

// Takes the sine and cosine of half the angle, so a quarter turn about z gives (0, 0, 0.7071,
// 0.7071). The axis may have any length but zero.
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, axis);
  const float s = std::sin(angle * 0.5f);
  *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f));
  return out;
}

// Expects a pure rotation, which is why D3DXMatrixDecompose divides out the scale first. Each
// branch starts from a component known to be large, where s is four times that component, so the
// others are not divided by something near zero. The identity has trace 3, giving s = 4 and w = 1.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
  const float trace = m->_11 + m->_22 + m->_33;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    *out = D3DXQUATERNION((m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s);
  } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
    // Reached for large angles, where w is small. A half turn about x has the diagonal (1, -1, -1)
    // and trace -1; here s is 4, so x is 1 and w is 0.
    const float s = std::sqrt(1.0f + m->_11 - m->_22 - m->_33) * 2.0f;
    *out = D3DXQUATERNION(0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s);
  } else if (m->_22 >= m->_33) {
    const float s = std::sqrt(1.0f + m->_22 - m->_11 - m->_33) * 2.0f;
    *out = D3DXQUATERNION((m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s);
  } else {
    const float s = std::sqrt(1.0f + m->_33 - m->_11 - m->_22) * 2.0f;
    *out = D3DXQUATERNION((m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s);
  }
  return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch, float roll) {
  // Same order as the matrix form: roll about z, then pitch about x, then yaw about y.
  const float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
  // Half angles again, since each factor is a quaternion; the products below are the three
  // single-axis rotations multiplied out.
  const float sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
  const float sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
  *out = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                        cy * cp * cr + sy * sp * sr);
  return out;
}

// Blends two unit quaternions at an even turning speed, with t = 0 giving a and t = 1 giving b or
// its equal, -b. Halfway from the identity to a quarter turn about z, theta is 45 degrees and both
// weights are 0.5412, so z is 0.3827 and w 0.9239: a turn of 45 degrees.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b,
                                    float t) {
  float dot = D3DXQuaternionDot(a, b);
  float sign = 1.0f;
  if (dot < 0.0f) {  // q and -q are the same rotation: take the shorter way
    dot = -dot;
    sign = -1.0f;
  }
  float wa = 1.0f - t, wb = t;
  // Below this limit sin(theta) nears zero and its reciprocal would blow up. The test also keeps a
  // dot product that rounding pushed above 1 away from acos, which would return NaN.
  if (1.0f - dot > 0.001f) {  // nearly equal quaternions interpolate linearly
    const float theta = std::acos(dot);
    const float inv = 1.0f / std::sin(theta);
    wa = std::sin(theta * (1.0f - t)) * inv;
    wb = std::sin(theta * t) * inv;
  }
  // The sign goes on b's weight after the weights are worked out, since they were derived from the
  // positive dot product.
  wb *= sign;
  *out = *a * wa + *b * wb;
  return out;
}

// The axis is the raw vector part, whose length is the sine of half the angle, so normalize it
// where a unit axis is needed. Either output may be null. The quaternion must be of unit length
// for acos to give the angle.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) {
  if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
  if (angle) *angle = 2.0f * std::acos(q->w);
}

// ---- planes ----

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
  *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
  return out;
}

// The order of the points decides which way the plane faces: (0, 0, 0), (1, 0, 0), (0, 1, 0) give
// the normal (0, 0, 1), and swapping the last two flips it. Points on one line have no normal and
// give a plane of all zeros.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* v1, const D3DXVECTOR3* v2,
                               const D3DXVECTOR3* v3) {
  const D3DXVECTOR3 e1 = *v2 - *v1, e2 = *v3 - *v1;
  D3DXVECTOR3 n;
  D3DXVec3Cross(&n, &e1, &e2);
  D3DXVec3Normalize(&n, &n);
  return D3DXPlaneFromPointNormal(out, v1, &n);
}

// The length comes from the normal alone, but d is divided as well, so the plane stays where it
// was: (0, 0, 2, -4) becomes (0, 0, 1, -2). Afterwards, putting a point into the equation gives
// its signed distance.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
  const float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
  *out = len == 0.0f ? D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f) : *p / len;
  return out;
}

// Works on the endless line through both points, so the hit may lie outside the stretch between
// them. A line parallel to the plane, or two equal points, returns null and leaves out unwritten.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* v1,
                                    const D3DXVECTOR3* v2) {
  const D3DXVECTOR3 dir = *v2 - *v1;
  const float denom = D3DXPlaneDotNormal(p, &dir);
  if (denom == 0.0f) return nullptr;
  // t is 0 at v1 and 1 at v2. For the plane (0, 0, 1, -2) and points at z 0 and z 1, it is 2 / 1 =
  // 2, so the hit is at z 2.
  const float t = -D3DXPlaneDotCoord(p, v1) / denom;
  *out = *v1 + dir * t;
  return out;
}

// ---- colours ----

D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float t) {
  *out = *a + (*b - *a) * t;
  return out;
}

// ---- bounds ----

HRESULT D3DXComputeBoundingSphere(const D3DXVECTOR3* firstPosition, DWORD count, DWORD stride,
                                  D3DXVECTOR3* center, float* radius) {
  if (!firstPosition || !center || !radius) return D3DERR_INVALIDCALL;
  D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
  // The centre is the average of the points, so clustered points pull it their way and the sphere
  // need not be the smallest one. X values 0, 0 and 3 give centre 1 and radius 2. With no points,
  // centre and radius are both 0.
  for (DWORD i = 0; i < count; ++i) sum += *at_stride(firstPosition, stride, i);
  *center = count ? sum / static_cast<float>(count) : sum;
  float r2 = 0.0f;
  for (DWORD i = 0; i < count; ++i) {
    const D3DXVECTOR3 d = *at_stride(firstPosition, stride, i) - *center;
    // Squared lengths order the same way as lengths, so one square root after the loop is enough.
    r2 = std::max(r2, D3DXVec3LengthSq(&d));
  }
  *radius = std::sqrt(r2);
  return S_OK;
}

BOOL D3DXBoxBoundProbe(const D3DXVECTOR3* min, const D3DXVECTOR3* max, const D3DXVECTOR3* rayPosition,
                       const D3DXVECTOR3* rayDirection) {
  // Slab test: the ray meets the box when the parameter ranges inside the
  // three slabs overlap somewhere ahead of the ray's start.
  float tNear = -std::numeric_limits<float>::infinity();
  float tFar = std::numeric_limits<float>::infinity();
  const float lo[3] = {min->x, min->y, min->z}, hi[3] = {max->x, max->y, max->z};
  const float o[3] = {rayPosition->x, rayPosition->y, rayPosition->z};
  const float d[3] = {rayDirection->x, rayDirection->y, rayDirection->z};
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this slab never crosses its faces, so it is either between them all along
    // or misses the box. Dividing would give 0 / 0 for a start lying on a face.
    if (d[i] == 0.0f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return FALSE;
      continue;
    }
    float t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
    // A negative direction component reaches the high face first, so the two are swapped to keep
    // entry before exit.
    if (t1 > t2) std::swap(t1, t2);
    tNear = std::max(tNear, t1);
    tFar = std::min(tFar, t2);
    // The ray would leave one slab before entering another. For a unit box at the origin and a ray
    // from (-1, 0.5, 0.5) along +x, the range is 1 to 2 and the box is hit.
    if (tNear > tFar) return FALSE;
  }
  // A negative exit means the box lies wholly behind the start. A start inside the box has a
  // negative entry but a positive exit, and counts as a hit. The direction needs no unit length,
  // as scaling it leaves the signs and order unchanged.
  return tFar >= 0.0f ? TRUE : FALSE;
}
