/*
 * Checks matrix, vector, quaternion, plane and colour functions against values worked out by hand
 * or against a second route to the same result. Several tests walk a table of named cases and
 * compare through the helpers at the top, which allow a small absolute error; where a result must
 * be exact, bits or plain equality are compared instead. Vectors are rows, so in a product the
 * left matrix acts first. Functions that return their output pointer are nested in larger
 * expressions. The tests share no state.
 */
#include "host/gpu/x/d3dx_math.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/host/gpu/gpu_test_device.h"

namespace {

constexpr float kEps = 1e-5f;

// The message counts from 1 as the matrix fields do, so r 3, c 0 prints "element _41".
void ExpectMatrixNear(const D3DXMATRIX& expected, const D3DXMATRIX& actual, float eps = kEps) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(expected.m[r][c], actual.m[r][c], eps) << "element _" << r + 1 << c + 1;
}

void ExpectVecNear(const D3DXVECTOR3& expected, const D3DXVECTOR3& actual, float eps = kEps) {
  EXPECT_NEAR(expected.x, actual.x, eps);
  EXPECT_NEAR(expected.y, actual.y, eps);
  EXPECT_NEAR(expected.z, actual.z, eps);
}

// q and -q are the same rotation.
void ExpectSameRotation(const D3DXQUATERNION& expected, const D3DXQUATERNION& actual) {
  // A negative dot product means the two have opposite signs, so actual is flipped first: (0, 0,
  // 0, 1) against (0, 0, 0, -1) gives a dot of -1, and after the flip w matches.
  const float sign = D3DXQuaternionDot(&expected, &actual) < 0.0f ? -1.0f : 1.0f;
  EXPECT_NEAR(expected.x, sign * actual.x, kEps);
  EXPECT_NEAR(expected.y, sign * actual.y, kEps);
  EXPECT_NEAR(expected.z, sign * actual.z, kEps);
  EXPECT_NEAR(expected.w, sign * actual.w, kEps);
}

// Returns the matrix by value, so that it can stand in a case table or a product.
D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  return *D3DXMatrixTranslation(&m, x, y, z);
}

// Each element is the row of a times the column of b, summed in order; the
// product written over either factor is the same.
TEST(D3DXMath, MultiplyIsTheRowByColumnProductEvenOverAFactor) {
  D3DXMATRIX a, b;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // Small multiples of 0.5 and 0.25 keep the products and sums exact in a float, so the bits
      // can be compared. For r 0, c 0, b holds 2 * 3 % 7 - 2.25 = 3.75.
      a.m[r][c] = static_cast<float>(r * 4 + c + 1) * 0.5f;
      b.m[r][c] = static_cast<float>((r + 2) * (c + 3) % 7) - 2.25f;
    }
  D3DXMATRIX expected;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      expected.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, &a, &b);
  EXPECT_EQ(0, std::memcmp(&expected, &product, sizeof product));
  // The output is also an input here. Elements written straight into it would spoil values that
  // later elements still need.
  D3DXMATRIX overA = a, overB = b;
  D3DXMatrixMultiply(&overA, &overA, &b);
  D3DXMatrixMultiply(&overB, &a, &overB);
  EXPECT_EQ(0, std::memcmp(&expected, &overA, sizeof overA));
  EXPECT_EQ(0, std::memcmp(&expected, &overB, sizeof overB));
  // Both factors and the output are one matrix; squared, made without overlap, shows what it must
  // hold.
  D3DXMATRIX square = a, squared;
  D3DXMatrixMultiply(&squared, &a, &a);
  D3DXMatrixMultiply(&square, &square, &square);
  EXPECT_EQ(0, std::memcmp(&squared, &square, sizeof square));
}

// The columns of the upper 3 by 3 are the view axes: z points from eye to at, x is cross(up, z)
// made unit length, y is cross(z, x). Looking down +x gives x = (0, 0, -1), the -1 in the third
// row. The last row holds minus the dot of each axis with the eye, so an eye at z -5 gives +5.
TEST(D3DXMath, LookAtLHBuildsLeftHandedViews) {
  struct Case {
    const char* name;
    D3DXVECTOR3 eye, at, up;
    D3DXMATRIX expected;
  } cases[] = {
      {"looking down +z from z=-5", {0, 0, -5}, {0, 0, 0}, {0, 1, 0},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}},
      {"looking down +x", {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
       {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
      {"offset eye keeps the axes", {3, 4, 5}, {3, 4, 6}, {0, 1, 0},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, -4, -5, 1}},
      {"up vector need not be perpendicular", {0, 0, 0}, {0, 0, 2}, {0, 1, 1},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXMATRIX m;
    EXPECT_EQ(&m, D3DXMatrixLookAtLH(&m, &c.eye, &c.at, &c.up));
    ExpectMatrixNear(c.expected, m);
  }
}

// In the perspective cases the y scale is cot(fov / 2), x is that over the aspect, depth is far /
// (far - near), and the offset is minus near times that: 101 / 100 = 1.01 and -1.01 for fov90. The
// off-centre case has 720 as bottom and 0 as top, which turns y down: scale -2 / 720, offset 1.
TEST(D3DXMath, ProjectionsMapDepthToZeroOne) {
  D3DXMATRIX fov90, fovCot2, ortho, offCentre;
  D3DXMatrixPerspectiveFovLH(&fov90, D3DX_PI / 2, 2.0f, 1.0f, 101.0f);
  D3DXMatrixPerspectiveFovLH(&fovCot2, 2.0f * std::atan(0.5f), 1.0f, 0.5f, 1.5f);
  D3DXMatrixOrthoLH(&ortho, 1280, 720, 0, 1);
  D3DXMatrixOrthoOffCenterLH(&offCentre, 0, 1280, 720, 0, 10, 20);
  struct Case {
    const char* name;
    D3DXMATRIX actual, expected;
  } cases[] = {
      {"fov 90, aspect 2", fov90, {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0}},
      {"fov with cot 2", fovCot2, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.5f, 1, 0, 0, -0.75f, 0}},
      {"ortho", ortho, {2.0f / 1280, 0, 0, 0, 0, 2.0f / 720, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"ortho off-centre, y down", offCentre,
       {2.0f / 1280, 0, 0, 0, 0, -2.0f / 720, 0, 0, 0, 0, 0.1f, 0, -1, 1, -1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectMatrixNear(c.expected, c.actual);
  }
  // Near plane to 0, far plane to 1.
  D3DXVECTOR3 p;
  // TransformCoord divides by w, which is the incoming z here: the far point gives (1.01 * 101 -
  // 1.01) / 101 = 1.
  const D3DXVECTOR3 nearPoint(0, 0, 1), farPoint(0, 0, 101);
  EXPECT_NEAR(0.0f, D3DXVec3TransformCoord(&p, &nearPoint, &fov90)->z, kEps);
  EXPECT_NEAR(1.0f, D3DXVec3TransformCoord(&p, &farPoint, &fov90)->z, kEps);
}

TEST(D3DXMath, RotationsFollowTheLeftHandedRowVectorConvention) {
  const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), zaxis(0, 0, 1);
  D3DXMATRIX rx, ry, rz, raxis;
  D3DXMatrixRotationX(&rx, D3DX_PI / 2);
  D3DXMatrixRotationY(&ry, D3DX_PI / 2);
  D3DXMatrixRotationZ(&rz, D3DX_PI / 2);
  // raxis is filled while the table is built, because the call that makes it returns its address
  // as the matrix of that case.
  struct Case {
    const char* name;
    const D3DXMATRIX* m;
    D3DXVECTOR3 in, expected;
  } cases[] = {
      {"x turns y to z", &rx, y, {0, 0, 1}},
      {"y turns x to -z", &ry, x, {0, 0, -1}},
      {"z turns x to y", &rz, x, {0, 1, 0}},
      {"axis form equals z", D3DXMatrixRotationAxis(&raxis, &zaxis, D3DX_PI / 2), x, {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXVECTOR3 out;
    ExpectVecNear(c.expected, *D3DXVec3TransformNormal(&out, &c.in, c.m));
  }
  // An unnormalised axis gives the same rotation.
  const D3DXVECTOR3 longAxis(0, 3, 0);
  D3DXMATRIX rlong;
  ExpectMatrixNear(ry, *D3DXMatrixRotationAxis(&rlong, &longAxis, D3DX_PI / 2));
  // Yaw, pitch, roll = roll about z, then pitch about x, then yaw about y.
  D3DXMATRIX ypr, a, b, c;
  D3DXMatrixRotationYawPitchRoll(&ypr, 0.3f, -0.7f, 1.1f);
  ExpectMatrixNear(*D3DXMatrixRotationZ(&a, 1.1f) * *D3DXMatrixRotationX(&b, -0.7f) * *D3DXMatrixRotationY(&c, 0.3f),
                   ypr);
}

TEST(D3DXMath, InverseUndoesTheMatrixAndRefusesSingularOnes) {
  D3DXMATRIX general;
  D3DXMatrixRotationYawPitchRoll(&general, 0.4f, 1.2f, -2.0f);
  general *= Translation(7, -3, 2);
  // With _14 set the last column is no longer 0, 0, 0, 1, so an inverse that took the matrix for a
  // rotation plus a move would fail here.
  general._14 = 0.25f;  // a projective column as well
  D3DXMATRIX scale;
  D3DXMatrixScaling(&scale, 2, 4, 0.5f);
  struct Case {
    const char* name;
    D3DXMATRIX m, expectedInverse;
    float expectedDeterminant;
  } cases[] = {
      {"translation", Translation(1, 2, 3), Translation(-1, -2, -3), 1.0f},
      {"scaling", scale, {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}, 4.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXMATRIX inv;
    float det = 0;
    ASSERT_EQ(&inv, D3DXMatrixInverse(&inv, &det, &c.m));
    ExpectMatrixNear(c.expectedInverse, inv);
    EXPECT_NEAR(c.expectedDeterminant, det, kEps);
  }
  D3DXMATRIX inv, identity;
  // The determinant pointer is optional. This matrix has no hand-made inverse, so its product with
  // the result must be the identity.
  ASSERT_NE(nullptr, D3DXMatrixInverse(&inv, nullptr, &general));
  ExpectMatrixNear(*D3DXMatrixIdentity(&identity), general * inv);

  // A zero y scale makes the determinant 0. The call then returns null and leaves the output
  // matrix as it was, yet still writes the determinant, which starts at 5 to show that.
  D3DXMATRIX flat, untouched = Translation(9, 9, 9);
  D3DXMatrixScaling(&flat, 1, 0, 1);
  float det = 5;
  EXPECT_EQ(nullptr, D3DXMatrixInverse(&untouched, &det, &flat));
  EXPECT_EQ(0.0f, det);
  EXPECT_EQ(Translation(9, 9, 9), untouched);
}

TEST(D3DXMath, QuaternionsAgreeWithMatrices) {
  // This axis is not of unit length, so the quaternion and the matrix form must both normalise it
  // to agree.
  const D3DXVECTOR3 axis(1, 2, -0.5f);
  D3DXQUATERNION qa, qb, qypr, product;
  D3DXQuaternionRotationAxis(&qa, &axis, 0.8f);
  D3DXQuaternionRotationYawPitchRoll(&qypr, 0.3f, -0.7f, 1.1f);
  D3DXQuaternionRotationYawPitchRoll(&qb, -1.0f, 0.2f, 0.4f);

  D3DXMATRIX m, expected, a, b;
  ExpectMatrixNear(*D3DXMatrixRotationAxis(&expected, &axis, 0.8f), *D3DXMatrixRotationQuaternion(&m, &qa));
  ExpectMatrixNear(*D3DXMatrixRotationYawPitchRoll(&expected, 0.3f, -0.7f, 1.1f),
                   *D3DXMatrixRotationQuaternion(&m, &qypr));
  // Multiply(a, b) is "a, then b", as the matrix product a * b.
  D3DXQuaternionMultiply(&product, &qa, &qb);
  ExpectMatrixNear(*D3DXMatrixRotationQuaternion(&a, &qa) * *D3DXMatrixRotationQuaternion(&b, &qb),
                   *D3DXMatrixRotationQuaternion(&m, &product));

  // Back from matrices, including half turns where the trace is negative.
  const D3DXVECTOR3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
  // The trace of the 3 by 3 part is 1 + 2 cos(angle): about 0.17 at 2.0, but -1 at a half turn.
  // There w is close to 0, so x, y and z cannot be had by dividing by it, and the sign of the
  // result may go either way, which ExpectSameRotation allows for.
  for (float angle : {0.0f, 0.5f, 2.0f, D3DX_PI}) {
    for (const auto& ax : axes) {
      SCOPED_TRACE(angle);
      D3DXQUATERNION q, back;
      D3DXQuaternionRotationAxis(&q, &ax, angle);
      D3DXMatrixRotationQuaternion(&m, &q);
      ExpectSameRotation(q, *D3DXQuaternionRotationMatrix(&back, &m));
    }
  }
}

TEST(D3DXMath, SlerpTakesTheShorterArc) {
  const D3DXVECTOR3 up(0, 1, 0);
  D3DXQUATERNION q0, q90, q45, q30, nearly;
  D3DXQuaternionIdentity(&q0);
  D3DXQuaternionRotationAxis(&q90, &up, D3DX_PI / 2);
  D3DXQuaternionRotationAxis(&q45, &up, D3DX_PI / 4);
  D3DXQuaternionRotationAxis(&q30, &up, D3DX_PI / 6);
  // So close to q0 that the sine of the angle between them is nearly 0, and the usual slerp
  // weights divide by that sine.
  D3DXQuaternionRotationAxis(&nearly, &up, 0.001f);
  // The same rotation as q90 with the opposite sign. Its dot with q0 is about -0.71, so unless one
  // end is flipped the path goes the long way round and its middle misses q45.
  const D3DXQUATERNION q90neg = -q90;
  D3DXQUATERNION nearlyHalf;
  D3DXQuaternionRotationAxis(&nearlyHalf, &up, 0.0005f);
  struct Case {
    const char* name;
    D3DXQUATERNION a, b;
    float t;
    D3DXQUATERNION expected;
  } cases[] = {
      {"start", q0, q90, 0.0f, q0},
      {"end", q0, q90, 1.0f, q90},
      {"half way", q0, q90, 0.5f, q45},
      {"a third", q0, q90, 1.0f / 3.0f, q30},
      {"negated end goes the short way", q0, q90neg, 0.5f, q45},
      {"nearly equal ends", q0, nearly, 0.5f, nearlyHalf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXQUATERNION out;
    ExpectSameRotation(c.expected, *D3DXQuaternionSlerp(&out, &c.a, &c.b, c.t));
  }
}

TEST(D3DXMath, ProjectAndUnprojectRoundTrip) {
  const D3DVIEWPORT9 viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
  const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX view, projection, world;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1280.0f / 720.0f, 1.0f, 101.0f);
  D3DXMatrixRotationY(&world, 0.5f);

  // Hand-computed: the point on the axis 11 units from the eye lands in the
  // centre at depth (1.01 * 11 - 1.01) / 11; one unit up at that distance is
  // 360 / 11 pixels higher.
  D3DXVECTOR3 out;
  const D3DXVECTOR3 centre(0, 0, 1), above(0, 1, 1);
  // A null world matrix counts as the identity.
  ExpectVecNear({640, 360, 1.01f * 10 / 11}, *D3DXVec3Project(&out, &centre, &viewport, &projection, &view, nullptr));
  ExpectVecNear({640, 360 - 360.0f / 11, 1.01f * 10 / 11},
                *D3DXVec3Project(&out, &above, &viewport, &projection, &view, nullptr), 1e-4f);

  // A viewport with its own corner and depth range: x runs from 100 to 740, y from 50 to 530, and
  // depth d lands at 0.25 + 0.5 * d. Unprojecting has to undo all of it.
  const D3DVIEWPORT9 offset = {100, 50, 640, 480, 0.25f, 0.75f};
  std::vector<D3DXVECTOR3> points = {{0, 0, 0}, {3, -2, 5}, {-4, 4, 20}, {1, 1, -5}};
  for (const auto* vp : {&viewport, &offset}) {
    std::vector<D3DXVECTOR3> screen(points.size()), back(points.size());
    D3DXVec3ProjectArray(screen.data(), sizeof(D3DXVECTOR3), points.data(), sizeof(D3DXVECTOR3), vp, &projection,
                         &view, &world, static_cast<UINT>(points.size()));
    D3DXVec3UnprojectArray(back.data(), sizeof(D3DXVECTOR3), screen.data(), sizeof(D3DXVECTOR3), vp, &projection,
                           &view, &world, static_cast<UINT>(points.size()));
    // The array form must agree with the one-point call. The way back picks up more rounding, so
    // it gets a tolerance of 1e-3.
    for (std::size_t i = 0; i < points.size(); ++i) {
      SCOPED_TRACE(i);
      D3DXVECTOR3 single;
      ExpectVecNear(screen[i], *D3DXVec3Project(&single, &points[i], vp, &projection, &view, &world));
      ExpectVecNear(points[i], back[i], 1e-3f);
    }
  }
}

TEST(D3DXMath, ArrayTransformsHonourStrides) {
  using host::gpu::test::rhw_vertex_t;
  rhw_vertex_t quad[2] = {{1, 0, 0, 1, 0xffffffff, 0.25f, 0.5f}, {0, 2, 0, 1, 0x12345678, 0.75f, 1.0f}};
  D3DXMATRIX m;
  D3DXMatrixRotationZ(&m, D3DX_PI / 2);
  m *= Translation(10, 20, 0);
  auto* positions = reinterpret_cast<D3DXVECTOR2*>(&quad[0].x);
  // Source and destination are the same vertices; the stride steps over whole vertices while only
  // x and y are written. The turn takes (1, 0) to (0, 1) and the move to (10, 21); (0, 2) goes to
  // (-2, 0) and then (8, 20).
  D3DXVec2TransformCoordArray(positions, sizeof(rhw_vertex_t), positions, sizeof(rhw_vertex_t), &m, 2);
  EXPECT_NEAR(10, quad[0].x, kEps);
  EXPECT_NEAR(21, quad[0].y, kEps);
  EXPECT_NEAR(8, quad[1].x, kEps);
  EXPECT_NEAR(20, quad[1].y, kEps);
  EXPECT_EQ(0x12345678u, quad[1].diffuse);  // neighbours untouched
  EXPECT_EQ(0.75f, quad[1].u);
}

TEST(D3DXMath, CompoundTransformations) {
  // Scale 2 about (10, 10), turn 90 degrees about the origin, move by (5, 0).
  const D3DXVECTOR2 scalingCentre(10, 10), scaling(2, 2), translation(5, 0), p(11, 10);
  D3DXMATRIX m;
  // Traced for p: the scaling takes (11, 10) to (12, 10), the quarter turn gives (-10, 12) and the
  // move (-5, 12). The null argument is the centre of rotation and means the origin.
  D3DXMatrixTransformation2D(&m, &scalingCentre, 0.0f, &scaling, nullptr, D3DX_PI / 2, &translation);
  D3DXVECTOR2 out;
  D3DXVec2TransformCoord(&out, &p, &m);
  EXPECT_NEAR(-5, out.x, 1e-4f);
  EXPECT_NEAR(12, out.y, 1e-4f);

  // Decompose recovers scale, rotation and translation.
  const D3DXVECTOR3 s(2, 3, 0.5f), t(4, -5, 6), axis(0.3f, 1, 0.2f);
  D3DXQUATERNION r;
  D3DXQuaternionRotationAxis(&r, &axis, 1.3f);
  // Null centres mean the origin and a null scaling rotation means none, which leaves scale, then
  // rotation, then move: the three parts that Decompose takes apart.
  D3DXMatrixTransformation(&m, nullptr, nullptr, &s, nullptr, &r, &t);
  D3DXVECTOR3 ds, dt;
  D3DXQUATERNION dr;
  ASSERT_EQ(S_OK, D3DXMatrixDecompose(&ds, &dr, &dt, &m));
  ExpectVecNear(s, ds);
  ExpectVecNear(t, dt);
  ExpectSameRotation(r, dr);
  D3DXMATRIX flat;
  D3DXMatrixScaling(&flat, 1, 0, 1);
  // With one scale at zero the rotation cannot be read back from the matrix, so the call fails.
  EXPECT_EQ(D3DERR_INVALIDCALL, D3DXMatrixDecompose(&ds, &dr, &dt, &flat));

  // Affine: uniform scale, rotation about a centre, translation.
  const D3DXVECTOR3 centre(1, 0, 0), move(0, 0, 3), q(2, 0, 0);
  const D3DXVECTOR3 zaxis(0, 0, 1);
  D3DXQuaternionRotationAxis(&r, &zaxis, D3DX_PI / 2);
  // Scaling is about the origin and comes first: (2, 0, 0) becomes (4, 0, 0), which lies (3, 0, 0)
  // from the centre, turns to (0, 3, 0), goes back to (1, 3, 0) and is moved to (1, 3, 3).
  D3DXMatrixAffineTransformation(&m, 2.0f, &centre, &r, &move);
  D3DXVECTOR3 moved;
  ExpectVecNear({1, 3, 3}, *D3DXVec3TransformCoord(&moved, &q, &m), 1e-4f);
}

TEST(D3DXMath, PlanesAndBounds) {
  const D3DXVECTOR3 o(0, 0, 0), x(1, 0, 0), z(0, 0, 1);
  D3DXPLANE p;
  // The normal is cross(x - o, z - o) = (0, -1, 0), so the order of the points picks the side it
  // faces.
  D3DXPlaneFromPoints(&p, &o, &x, &z);
  EXPECT_EQ(D3DXPLANE(0, -1, 0, 0), p);
  const D3DXVECTOR3 point(0, 2, 0), normal(0, 1, 0);
  // d is minus the dot of point and normal, here -2, so that points on the plane give 0.
  D3DXPlaneFromPointNormal(&p, &point, &normal);
  EXPECT_EQ(D3DXPLANE(0, 1, 0, -2), p);
  const D3DXVECTOR3 a(1, 0, 1), b(1, 4, 1), c(5, 0, 1);
  D3DXVECTOR3 hit;
  ASSERT_NE(nullptr, D3DXPlaneIntersectLine(&hit, &p, &a, &b));
  ExpectVecNear({1, 2, 1}, hit);
  EXPECT_EQ(nullptr, D3DXPlaneIntersectLine(&hit, &p, &a, &c));  // parallel
  const D3DXVECTOR3 aboveIt(1, 5, 1);
  EXPECT_NEAR(3.0f, D3DXPlaneDotCoord(&p, &aboveIt), kEps);

  const D3DXPLANE unnormal(0, 3, 4, 10);
  // The normal's length is 5, and d is divided along with it, 10 / 5 = 2, or the plane would move.
  D3DXPlaneNormalize(&p, &unnormal);
  EXPECT_NEAR(0.6f, p.b, kEps);
  EXPECT_NEAR(0.8f, p.c, kEps);
  EXPECT_NEAR(2.0f, p.d, kEps);

  const D3DXVECTOR3 points[] = {{-1, 0, 0}, {3, 0, 0}, {1, 1, 0}, {1, -1, 0}};
  D3DXVECTOR3 centre;
  float radius = 0;
  ASSERT_EQ(S_OK, D3DXComputeBoundingSphere(points, 4, sizeof(D3DXVECTOR3), &centre, &radius));
  ExpectVecNear({1, 0, 0}, centre);
  EXPECT_NEAR(2.0f, radius, kEps);
  EXPECT_EQ(D3DERR_INVALIDCALL, D3DXComputeBoundingSphere(nullptr, 4, 12, &centre, &radius));

  const D3DXVECTOR3 lo(-1, -1, -1), hi(1, 1, 1);
  // A ray runs one way only, so a box behind its start is missed. In the diagonal case y leaves
  // the box's range at t 0.5, before x enters it at t 4.
  struct Ray {
    const char* name;
    D3DXVECTOR3 from, dir;
    BOOL hits;
  } rays[] = {
      {"straight through", {-5, 0, 0}, {1, 0, 0}, TRUE},
      {"pointing away", {-5, 0, 0}, {-1, 0, 0}, FALSE},
      {"parallel outside", {-5, 2, 0}, {1, 0, 0}, FALSE},
      {"from inside", {0, 0, 0}, {0, -1, 0}, TRUE},
      {"diagonal miss", {-5, 0, 0}, {1, 2, 0}, FALSE},
  };
  for (const auto& r : rays) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.hits, D3DXBoxBoundProbe(&lo, &hi, &r.from, &r.dir));
  }
}

TEST(D3DXMath, ColoursConvertAndInterpolate) {
  // The packed order is alpha, red, green, blue: 0x80, 0xff, 0x40, 0x00.
  const D3DXCOLOR c(0x80ff4000u);
  EXPECT_NEAR(1.0f, c.r, kEps);
  EXPECT_NEAR(64 / 255.0f, c.g, kEps);
  EXPECT_NEAR(128 / 255.0f, c.a, kEps);
  EXPECT_EQ(0x80ff4000u, static_cast<DWORD>(c));
  EXPECT_EQ(0xff00ff00u, static_cast<DWORD>(D3DXCOLOR(-0.5f, 1.5f, 0.0f, 2.0f)));  // clamped
  D3DXCOLOR mid;
  const D3DXCOLOR black(0, 0, 0, 0), white(1, 1, 1, 1);
  D3DXColorLerp(&mid, &black, &white, 0.5f);
  EXPECT_EQ(0x80808080u, static_cast<DWORD>(mid));  // 127.5 rounds up

  D3DXVECTOR3 n;
  const D3DXVECTOR3 zero(0, 0, 0);
  // A zero vector has no direction. It must come back as zero, since the NaN of a division by 0
  // would fail the comparison.
  ExpectVecNear(zero, *D3DXVec3Normalize(&n, &zero));
}

}  // namespace
