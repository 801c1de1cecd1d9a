// Geometry helpers: turning frames, perpendiculars, picking rays, the
// triangle and segment tests, and the bounding boxes of meshes.
#include "field/geometry.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/gpu/x/d3dx_frame.h"
#include "host/gpu/x/d3dx_math.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

// Checks the geometry helpers against cases small enough to work out by hand. The vector tests run
// without a fixture: they compare results through ExpectNear, one component at a time, and apply
// matrices through Turn. The tests on GeometryDevice need a device, since picking rays depend on
// the transforms and back buffer size set on the app, and the box tests read vertices from real
// meshes built by the fixture. Table cases carry a name that SCOPED_TRACE prints on failure.
void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Multiplies v as a row vector by the upper 3x3 part of m, so a translation in m would go
// unnoticed here.
D3DXVECTOR3 Turn(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformNormal(&out, &v, &m);
  return out;
}

TEST(Geometry, AxisAngleOfParallelVectorsIsPerpendicular) {
  const struct {
    const char* name;
    D3DXVECTOR3 a, b;
    D3DXVECTOR3 axis;
    float angle;
  } cases[] = {
      {"a quarter turn", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, D3DX_PI / 2},
      {"the same vector: y x a, no turn", {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, 0},
      {"opposite vectors: a half turn", {1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, D3DX_PI},
      {"along y: z x a", {0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, D3DX_PI},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXVECTOR3 axis;
    // No case expects a negative angle, so a call that leaves the angle unwritten fails.
    float angle = -1;
    AxisAngleBetween(&axis, &angle, c.a, c.b);
    ExpectNear(axis, c.axis);
    EXPECT_NEAR(angle, c.angle, 1e-5);
  }
}

TEST(Geometry, RotationAlignTurnsOneFrameOntoAnother) {
  const D3DXVECTOR3 z(0, 0, 1), y(0, 1, 0), x(1, 0, 0);
  D3DXMATRIX m;
  // The source forward and up come first, then the target pair; equal pairs must give no turn at
  // all.
  MatrixRotationAlign(&m, z, y, z, y);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR((&m._11)[i], (&identity._11)[i], 1e-6) << i;

  // Opposite forwards: half a turn about the perpendicular x axis.
  MatrixRotationAlign(&m, z, y, -z, -y);
  // Checking x as well tells the half turn from a mirroring, which could also flip z and y.
  ExpectNear(Turn(z, m), -z);
  ExpectNear(Turn(y, m), -y);
  ExpectNear(Turn(x, m), x);

  // A general frame: forward to x, up to a tilted up.
  const D3DXVECTOR3 tilted(0, std::sqrt(0.5f), std::sqrt(0.5f));
  // The target up is at right angles to x, so both directions can be met exactly. The call returns
  // its output pointer.
  ASSERT_EQ(&m, MatrixRotationAlign(&m, z, y, x, tilted));
  ExpectNear(Turn(z, m), x);
  ExpectNear(Turn(y, m), tilted);
}

TEST(Geometry, PerpendicularFallsBackToTheYThenTheZAxis) {
  const struct {
    const char* name;
    D3DXVECTOR3 n, v, expected;
  } cases[] = {
      {"v less its part along n, unit", {1, 0, 0}, {3, 4, 0}, {0, 1, 0}},
      {"v along n: the y axis projected", {0.6f, 0.8f, 0}, {1.2f, 1.6f, 0}, {-0.8f, 0.6f, 0}},
      {"v along n = y: the z axis", {0, 1, 0}, {0, -2, 0}, {0, 0, 1}},
  };
  // For the second case, y less 0.8 n is (-0.48, 0.36, 0), of length 0.6, which scales to (-0.8,
  // 0.6, 0).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXVECTOR3 out;
    ASSERT_EQ(&out, Vec3Perpendicular(&out, c.n, c.v));
    ExpectNear(out, c.expected);
  }
}

TEST(Geometry, PointInTriangleSeenFromAbove) {
  // Seen in x and z the long edge is x + z = 4, so (2, 2) lies on it and (2.01, 2.01), with sum
  // 4.02, is outside.
  const D3DXVECTOR3 a(0, 0, 0), b(4, 0, 0), c(0, 5, 4);  // y plays no part
  const struct {
    const char* name;
    D3DXVECTOR3 p;
    bool inside;
  } cases[] = {
      {"a corner", {4, 0, 0}, true},
      {"on an edge", {2, 0, 2}, true},
      {"inside, at any height", {1, -50, 1}, true},
      {"just outside the long edge", {2.01f, 0, 2.01f}, false},
      {"behind the first corner", {-0.01f, 0, 1}, false},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(PointInTriangleXZ(t.p, a, b, c), t.inside);
  }
  // All three corners lie on the x axis, so even the corner a itself is refused.
  EXPECT_FALSE(PointInTriangleXZ(a, a, b, D3DXVECTOR3(8, 0, 0))) << "a degenerate triangle holds no point";
}

TEST(Geometry, ClosestPointsOfTwoLines) {
  D3DXVECTOR3 p, q;
  float s = -1, t = -1;
  // The lines cross at the origin: halfway from -1 to 1, and a quarter of the way from -1 to 3.
  ASSERT_TRUE(ClosestPointsOfSegments(&p, &q, &s, &t, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 3, 0}));
  EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_FLOAT_EQ(t, 0.25f);
  ExpectNear(p, {0, 0, 0});
  ExpectNear(q, p);

  // Skew lines, parameters outside [0, 1] are not clamped.
  ASSERT_TRUE(ClosestPointsOfSegments(&p, &q, &s, &t, {2, 0, 0}, {3, 0, 0}, {0, 1, 1}, {0, 2, 1}));
  EXPECT_FLOAT_EQ(s, -2);
  EXPECT_FLOAT_EQ(t, -1);
  ExpectNear(p, {0, 0, 0});
  ExpectNear(q, {0, 0, 1});

  // Parallel lines have no single closest pair; the call returns false and must leave both
  // parameters as they were.
  s = t = 7;
  EXPECT_FALSE(ClosestPointsOfSegments(&p, &q, &s, &t, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}));
  EXPECT_EQ(s, 7);
  EXPECT_EQ(t, 7);
}

class GeometryDevice : public d3d_test::DeviceTest {
 protected:
  // A mesh of the given positions (and normals, so the stride is not 12).
  com_ptr<ID3DXMesh> Mesh(const std::vector<D3DXVECTOR3>& positions) {
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A failed creation
    // gives an empty pointer, which the tests check before use.
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateMeshFVF(1, static_cast<DWORD>(positions.size()), D3DXMESH_MANAGED,
                                D3DFVF_XYZ | D3DFVF_NORMAL, device(), &mesh),
              S_OK);
    if (!mesh) return {};
    void* data = nullptr;
    mesh->LockVertexBuffer(0, &data);
    // Each vertex takes 24 bytes, 12 of position and 12 of normal; the normals stay unwritten, as
    // do the indices.
    for (std::size_t i = 0; i < positions.size(); ++i)
      std::memcpy(static_cast<BYTE*>(data) + i * 24, &positions[i], 12);
    mesh->UnlockVertexBuffer();
    return com_ptr<ID3DXMesh>::attach(mesh);
  }
};

TEST_F(GeometryDevice, PickingRayThroughTheCentreIsTheViewDirection) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  app_->SetTransform(D3DTS_WORLD, &m);
  const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
  app_->SetLookAt(&eye, &at, &up);
  // From here on m holds the projection, and the corner check below reads its _11 and _22.
  D3DXMatrixPerspectiveFovLH(&m, D3DX_PI / 4, 2.0f, 1, 100);
  app_->SetTransform(D3DTS_PROJECTION, &m);
  const float width = static_cast<float>(app_->presentParameters.BackBufferWidth);
  const float height = static_cast<float>(app_->presentParameters.BackBufferHeight);

  D3DXVECTOR3 origin, direction;
  ASSERT_EQ(ScreenToRay(&origin, &direction, width / 2, height / 2, nullptr), 1);
  ExpectNear(origin, eye);
  ExpectNear(direction, {0, 0, 1});

  // The top-left corner, and a rectangle's own centre in its own size.
  ScreenToRay(&origin, &direction, 0, 0, nullptr);
  // The direction is not unit length: z stays 1. Screen y runs downwards, so the top edge gives a
  // positive y.
  ExpectNear(direction, {-1 / m._11, 1 / m._22, 1});
  const RECT rect{100, 100, 300, 200};
  // The rectangle is 200 by 100 and the point counts from its own corner, so (100, 50) is its
  // centre.
  ScreenToRay(&origin, &direction, 100, 50, &rect);
  ExpectNear(direction, {0, 0, 1});
}

TEST_F(GeometryDevice, MeshBoxWithAndWithoutAMatrix) {
  com_ptr<ID3DXMesh> mesh = Mesh({{1, 2, 3}, {-1, 5, 0}, {0, -4, 7}});
  ASSERT_TRUE(mesh);
  D3DXVECTOR3 low, high;
  ASSERT_EQ(MeshBoundingBox(mesh.get(), &low, &high, nullptr), S_OK);
  ExpectNear(low, {-1, -4, 0});
  ExpectNear(high, {1, 5, 7});
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 10, 0, -1);
  // The translation shifts both corners by (10, 0, -1), so low x goes from -1 to 9.
  ASSERT_EQ(MeshBoundingBox(mesh.get(), &low, &high, &move), S_OK);
  ExpectNear(low, {9, -4, -1});
  ExpectNear(high, {11, 5, 6});
}

TEST_F(GeometryDevice, VertexListBoxSkipsIndicesPastTheMesh) {
  com_ptr<ID3DXMesh> mesh = Mesh({{1, 2, 3}, {-1, 5, 0}, {0, -4, 7}});
  ASSERT_TRUE(mesh);
  D3DXMESHCONTAINER holder{};
  holder.MeshData.pMesh = mesh.get();
  D3DXVECTOR3 low, high;
  // Vertex 1 is left out, so its y of 5 must not show in the box, and index 999 is skipped without
  // an error.
  ASSERT_EQ(VertexListBoundingBox(&holder, {0, 2, 999}, &low, &high), S_OK);
  ExpectNear(low, {0, -4, 3});
  ExpectNear(high, {1, 2, 7});
  ASSERT_EQ(VertexListBoundingBox(&holder, {}, &low, &high), S_OK);
  // An empty list still succeeds but leaves an inverted box, low at the largest float and high at
  // its negative, so callers can't take S_OK to mean a usable box.
  EXPECT_EQ(low.x, 3.4028235e38f);
  EXPECT_EQ(high.z, -3.4028235e38f);
}

}  // namespace
