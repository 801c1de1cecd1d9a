// Collision meshes: the floor and outline records built from an X file, and
// a body walking on the sample's L-shaped training yard.
#include "field/collision.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/smart_ptr.h"
#include "host/gpu/x/d3dx_math.h"
#include "tests/support/build_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using Face = std::array<int, 3>;

// Builds a text-format X file: one frame with an identity transform holding one mesh, so the
// points reach the loader's reader in the coordinates given here. Only positions and triangles are
// written, with no normals or materials.
std::string XText(const std::vector<D3DXVECTOR3>& points, const std::vector<Face>& faces) {
  std::ostringstream x;
  x << "xof 0303txt 0032\nFrame Root {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n";
  x << " Mesh M {\n  " << points.size() << ";\n";
  // Each vector closes its own fields with ";" and then takes a "," when another follows or a
  // second ";" to end the list. The face loop below uses the same scheme.
  for (std::size_t i = 0; i < points.size(); ++i)
    x << "  " << points[i].x << ";" << points[i].y << ";" << points[i].z << ";" << (i + 1 < points.size() ? "," : ";")
      << "\n";
  x << "  " << faces.size() << ";\n";
  for (std::size_t i = 0; i < faces.size(); ++i)
    x << "  3;" << faces[i][0] << "," << faces[i][1] << "," << faces[i][2] << ";" << (i + 1 < faces.size() ? "," : ";")
      << "\n";
  x << " }\n}\n";
  return x.str();
}

// A closed box from -1 to 1, every face turned outward.
std::string BoxText() {
  std::vector<D3DXVECTOR3> p;
  // The three low bits of i pick the signs of x, y and z. Corner 5 (binary 101) is (1, -1, 1).
  for (int i = 0; i < 8; ++i) p.emplace_back(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
  // Corner indices go round each side in order, so q[0] and q[2] are opposite corners and the side
  // can be split along that diagonal into two triangles.
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  std::vector<Face> faces;
  for (const auto& q : quads) {
    Face a{q[0], q[1], q[2]}, b{q[0], q[2], q[3]};
    // The middle of the diagonal is the middle of the side. Since the box is centred on the
    // origin, this vector also points outward and can be compared with the normal.
    const D3DXVECTOR3 centre = (p[q[0]] + p[q[2]]) * 0.5f;
    const D3DXVECTOR3 e1 = p[a[1]] - p[a[0]], e2 = p[a[2]] - p[a[0]];
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &e1, &e2);
    // A negative product means the winding gives an inward normal. For {0, 1, 3, 2} the cross
    // product is (0, 0, 4) and the centre (0, 0, -1), so the product is -4 and the last two
    // indices change places. Both triangles share the winding, so one test decides for both.
    if (D3DXVec3Dot(&n, &centre) < 0) {
      std::swap(a[1], a[2]);
      std::swap(b[1], b[2]);
    }
    faces.push_back(a);
    faces.push_back(b);
  }
  return XText(p, faces);
}

// Mesh files are written below a temporary data root and then loaded by their path relative to it,
// so Write has to come before Collision_Load.
class CollisionTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = roots_.root(host::fs::folder_t::data) + "mesh/" + name;
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a load can open it. Binary mode keeps the text byte for byte.
    std::ofstream(path, std::ios::binary) << text;
  }
  // Reads a mesh from the source tree. A file that cannot be opened gives an empty string, not a
  // failure at this point.
  std::string Sample(const std::string& name) {
    std::ifstream f(std::string(test_support::source_dir) + "/sample/mesh/map/TR01/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The sample's way mesh: the L-shaped yard, arms from -20 to 20, its inner
  // corner at (4, 4).
  com_ptr<CollisionMesh> Yard() {
    Write("TR01_fieldwayB.x", Sample("TR01_fieldwayB.x"));
    CollisionMesh* mesh = nullptr;
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed load is only
    // recorded here. That is why the tests check the returned pointer with ASSERT_TRUE before
    // using it.
    EXPECT_EQ(S_OK, Collision_Load(&mesh, "mesh\\TR01_fieldwayB.x"));
    return com_ptr<CollisionMesh>::attach(mesh);
  }
  static CollisionBody Body(float radius) {
    CollisionBody body;
    body.radius = radius;
    body.height = 2 * radius;
    return body;
  }

  test_support::temp_roots_t roots_;
};

// Six triangles have 18 sides. With 8 of them on the outline, the other 10 pair up into 5 inner
// edges, each shared by two faces.
TEST_F(CollisionTest, TheYardHasItsOutlineAndOneCornerPointingIn) {
  com_ptr<CollisionMesh> yard = Yard();
  ASSERT_TRUE(yard);
  EXPECT_EQ(yard.get(), CollisionMesh::Current());
  EXPECT_EQ(6u, yard->FaceCount());
  EXPECT_EQ(8u, yard->OutlineEdgeCount());
  int corners = 0;
  for (std::uint32_t v = 0; v < yard->VertexCount(); ++v) {
    // A negative convexity marks a corner that points into the walkable area. The outer corners
    // must not be negative, or the count below would exceed one.
    if (yard->m_Points[v].convexity >= 0) continue;
    ++corners;
    EXPECT_FLOAT_EQ(4.0f, yard->m_Positions[v].x);
    EXPECT_FLOAT_EQ(4.0f, yard->m_Positions[v].z);
  }
  EXPECT_EQ(1, corners);
}

TEST_F(CollisionTest, AWalkOnTheYardSlidesAlongTheRimAndEndsAtTheInnerCornerAtTheRadius) {
  com_ptr<CollisionMesh> yard = Yard();
  ASSERT_TRUE(yard);
  const float r = 1.0f;
  CollisionBody body;
  // The first argument receives the result, the second supplies the body's size and the third the
  // place. The start is 5 above the yard to show that placing a body drops it to the floor. A
  // result below 0 means no place was found.
  ASSERT_GE(yard->MoveBody(&body, Body(r), D3DXVECTOR3(-12, 5, -12)), 0);
  EXPECT_FLOAT_EQ(0.0f, body.position.y);  // on the floor under it
  const struct {
    const char* name;
    D3DXVECTOR3 movement;
    float x, z;
  } legs[] = {
      {"east along the south arm to the far rim", {40, 0, 0}, 20 - r, -12},
      {"back west, free", {-31, 0, 0}, -12, -12},
      {"north up the west arm to its end", {0, 0, 40}, -12, 20 - r},
      {"back south, free", {0, 0, -31}, -12, -12},
      {"along the bisector into the inner corner", {30, 0, 30}, 4 - r / std::sqrt(2.0f), 4 - r / std::sqrt(2.0f)},
      {"pushing on into the corner moves nothing", {10, 0, 10}, 4 - r / std::sqrt(2.0f), 4 - r / std::sqrt(2.0f)},
  };
  // The legs run in order on one body, each starting where the last one ended. From x = -12 a move
  // of 40 would reach 28, but the rim at 20 stops the centre at 19; the next leg of -31 then
  // returns it to exactly -12.
  for (const auto& leg : legs) {
    SCOPED_TRACE(leg.name);
    EXPECT_GE(yard->MoveBodyStepped(&body, leg.movement), 0);
    EXPECT_NEAR(leg.x, body.position.x, 2e-3f);
    EXPECT_NEAR(leg.z, body.position.z, 2e-3f);
    EXPECT_FLOAT_EQ(0.0f, body.position.y);
  }
  // Each axis is short of the corner by r / sqrt(2), about 0.707 for r = 1, which makes the
  // straight distance to the corner equal to the radius.
  const float toCorner = std::hypot(body.position.x - 4, body.position.z - 4);
  EXPECT_NEAR(r, toCorner, 2e-3f);
}

TEST_F(CollisionTest, AMoveIntoTheRimSlidesAlongIt) {
  com_ptr<CollisionMesh> yard = Yard();
  ASSERT_TRUE(yard);
  CollisionBody body;
  ASSERT_GE(yard->MoveBody(&body, Body(1), D3DXVECTOR3(10, 0, -4)), 0);
  // North-east: the arm's north side (z = 4) stops it at z = 3, and the
  // rest of the move runs east along it to the far rim.
  EXPECT_GE(yard->MoveBodyStepped(&body, D3DXVECTOR3(20, 0, 20)), 0);
  // Starting from x = 10, the full 20 units east would end at 30. The rim at x = 20 holds the
  // centre one radius back, at 19.
  EXPECT_NEAR(19.0f, body.position.x, 2e-3f);
  EXPECT_NEAR(3.0f, body.position.z, 2e-3f);
}

TEST_F(CollisionTest, ABodyPlacedAgainstTheRimIsPushedInToItsRadius) {
  com_ptr<CollisionMesh> yard = Yard();
  ASSERT_TRUE(yard);
  const struct {
    const char* name;
    D3DXVECTOR3 at;
    float x, z;
  } cases[] = {
      {"on the south rim", {0, 0, -20}, 0, -18.5f},
      {"on the inner corner: out along its bisector", {4, 0, 4}, 4 - 1.5f / std::sqrt(2.0f),
       4 - 1.5f / std::sqrt(2.0f)},
      {"well inside: left alone", {-12, 0, -12}, -12, -12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new body for each case keeps a previous placement from influencing the next. With radius
    // 1.5 the rim at z = -20 gives z = -18.5, the corner gives about 2.94 on both axes, and (-12,
    // -12) is 8 away from the nearest rims.
    CollisionBody body;
    ASSERT_GE(yard->MoveBody(&body, Body(1.5f), c.at), 0);
    EXPECT_NEAR(c.x, body.position.x, 2e-3f);
    EXPECT_NEAR(c.z, body.position.z, 2e-3f);
  }
}

TEST_F(CollisionTest, EdgeCases) {
  // A closed box has no outline: nothing stops a walk off its top.
  Write("box.x", BoxText());
  CollisionMesh* raw = nullptr;
  ASSERT_EQ(S_OK, Collision_Load(&raw, "mesh\\box.x"));
  com_ptr<CollisionMesh> box = com_ptr<CollisionMesh>::attach(raw);
  // Each edge of the box is shared by two triangles, so none is left over to form an outline.
  EXPECT_EQ(0u, box->OutlineEdgeCount());
  CollisionBody body;
  ASSERT_GE(box->MoveBody(&body, Body(0.5f), D3DXVECTOR3(0, 1, 0)), 0);
  EXPECT_FLOAT_EQ(1.0f, body.position.y);
  EXPECT_GE(box->MoveBodyStepped(&body, D3DXVECTOR3(5, 0, 0)), 0);
  EXPECT_NEAR(5.0f, body.position.x, 1e-4f);

  // Floors: every face that does not face down, vertical ones too.
  int up = 0, side = 0, down = 0;
  for (std::uint32_t f = 0; f < box->FaceCount(); ++f) {
    // The directions are stored four to a face, and the first of the four is the face normal.
    const float ny = box->m_Directions[f * 4].y;
    if (ny > 0.5f) up += box->IsFloor(f);
    if (std::fabs(ny) < 0.5f) side += box->IsFloor(f);
    if (ny < -0.5f) down += box->IsFloor(f);
  }
  // The twelve triangles split into 2 on top, 8 on the sides and 2 below; the last two are the
  // ones that must not count as floor.
  EXPECT_EQ(2, up);
  EXPECT_EQ(8, side);
  EXPECT_EQ(0, down);

  // A body outside every face and outline has no place.
  com_ptr<CollisionMesh> yard = Yard();
  ASSERT_TRUE(yard);
  CollisionBody untouched = Body(1);
  // A position that no placement here would produce, so an output written in spite of the failure
  // shows up in the check.
  untouched.position = D3DXVECTOR3(7, 7, 7);
  CollisionBody out = untouched;
  EXPECT_EQ(-1, yard->MoveBody(&out, Body(1), D3DXVECTOR3(100, 0, 100)));
  EXPECT_FLOAT_EQ(7.0f, out.position.x);

  // A movement that is not a number does nothing.
  ASSERT_GE(yard->MoveBody(&body, Body(1), D3DXVECTOR3(-12, 0, -12)), 0);
  const CollisionBody before = body;
  // The return value is the face the body stands on, so an ignored movement reports the old face
  // and leaves the position as it was.
  EXPECT_EQ(before.face, yard->MoveBodyStepped(&body, D3DXVECTOR3(NAN, 0, 1)));
  EXPECT_FLOAT_EQ(before.position.x, body.position.x);
  EXPECT_FLOAT_EQ(before.position.z, body.position.z);
}

TEST(CollisionSteps, ALongMoveIsCutIntoStepsOfNineTenthsOfTheRadius) {
  const struct {
    const char* name;
    float length, radius;
    std::uint32_t whole;
    // What remains after the whole steps. For length 2.25 and radius 1 the step is 0.9, so two
    // steps cover 1.8 and 0.45 is left.
    float rest;
    // Set when the step limit shortens the move. A length of 5000 would need over 5,555 steps of
    // 0.9; after 1,024 of them the remainder is dropped, so rest is 0.
    bool cut;
  } cases[] = {
      {"2.5 steps: two whole steps and the rest", 2.5f * 0.9f, 1.0f, 2, 0.45f, false},
      {"within one step: the move whole", 0.5f, 1.0f, 0, 0.5f, false},
      {"two steps exactly: no rest", 1.8f, 1.0f, 2, 0.0f, false},
      {"more than 1,024 steps: cut to 1,024", 5000.0f, 1.0f, 1024, 0.0f, true},
      {"not a number: nothing", NAN, 1.0f, 0, 0.0f, false},
      {"infinite: nothing", INFINITY, 1.0f, 0, 0.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CollisionStepPlan plan = PlanCollisionSteps(c.length, c.radius);
    EXPECT_EQ(c.whole, plan.whole);
    EXPECT_NEAR(c.rest, plan.rest, 1e-5f);
    EXPECT_EQ(c.cut, plan.cut);
  }
}

TEST_F(CollisionTest, FilesThatDoNotMakeAMeshFailAndLeaveNoMeshBehind) {
  // The first two points coincide, so the only triangle has no area and no usable face is left.
  Write("flat.x", XText({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {{0, 1, 2}}));
  const struct {
    const char* name;
    const char* path;
    const char* logged;
  } cases[] = {
      {"a missing file", "mesh\\nothing.x", "Collision: Collision_Load: loading error. mesh\\nothing.x"},
      {"only a degenerate face", "mesh\\flat.x", "Collision: SetCollisionFromMesh: invalid mesh-data."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t meshes = CollisionMesh::List().size();
    test_support::log_capture_t log;
    // Starts as a non-null value that is never dereferenced, so the null check below proves that
    // the failing load itself cleared the pointer.
    CollisionMesh* mesh = reinterpret_cast<CollisionMesh*>(1);
    EXPECT_EQ(E_FAIL, Collision_Load(&mesh, c.path));
    EXPECT_EQ(nullptr, mesh);
    EXPECT_EQ(meshes, CollisionMesh::List().size());
    EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
  }
}

TEST(CollisionAngles, AnglesInThePlaneAndBetweenDirections) {
  const float pi = 3.1415927f;
  // The height is ignored: y = 5 does not alter the angle. It runs from +x towards +z and stays
  // within one turn, so -z gives three quarters of a turn, not a negative quarter.
  EXPECT_FLOAT_EQ(0.0f, AngleXZ(D3DXVECTOR3(1, 5, 0)));
  EXPECT_FLOAT_EQ(pi / 2, AngleXZ(D3DXVECTOR3(0, 0, 1)));
  EXPECT_FLOAT_EQ(pi, AngleXZ(D3DXVECTOR3(-1, 0, 0)));
  EXPECT_FLOAT_EQ(3 * pi / 2, AngleXZ(D3DXVECTOR3(0, 0, -1)));
  const struct {
    float a, b, between;
  } cases[] = {{1, 2, 1}, {0, pi, pi}, {0.1f, 6.2f, 0.1f + 2 * pi - 6.2f}, {-pi / 2, pi / 2, pi}, {7, 7, 0}};
  // The result is the shorter way round. For 0.1 and 6.2 that is across zero, 0.1 + 6.2832 - 6.2 =
  // about 0.183, not 6.1.
  for (const auto& c : cases) EXPECT_NEAR(c.between, AngleBetween(c.a, c.b), 1e-5f) << c.a << " " << c.b;
}

}  // namespace
