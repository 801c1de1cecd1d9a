// The flight arrow's ribbon: its head, its strips, its outline and its
// colours, built through a camera looking down on the floor.
#include "interface/arrow.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3d/d3d_application.h"
#include "tests/support/presentation_rig.h"

namespace ostrel::Interface {
namespace {

// Sets the global view, projection and viewport before a test builds an arrow, since the ribbon's
// sides depend on how the arc looks through the camera. The rig is a member, so it is ready before
// the constructor's body writes to the application.
class Arrow : public ::testing::Test {
 protected:
  Arrow() {
    const D3DXVECTOR3 eye(0.0f, 30.0f, -30.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&g_D3DApplication->view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&g_D3DApplication->projection, 0.8f, 1280.0f / 720.0f, 1.0f, 400.0f);
    g_D3DApplication->viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
  }
  // A pair is the two vertices across the ribbon at one place, 2 * pair and 2 * pair + 1. Their
  // midpoint lies on the arc itself.
  static D3DXVECTOR3 middle(const arrow_t& arrow, int pair) {
    const auto& a = arrow.front()[2 * pair];
    const auto& b = arrow.front()[2 * pair + 1];
    return D3DXVECTOR3((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
  }
  static float width(const arrow_t& arrow, int pair) {
    const auto& a = arrow.front()[2 * pair];
    const auto& b = arrow.front()[2 * pair + 1];
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
  }

  test_support::presentation_rig_t rig;
};

TEST_F(Arrow, RibbonFollowsTheArcWithATailAndABarbedHead) {
  struct row_t {
    const char* name;
    D3DXVECTOR3 from, to;
    float height;
  };
  const row_t rows[] = {
      {"across", {-10, 0, 0}, {10, 0, 0}, 5.0f},
      {"short hop", {0, 0, 0}, {1, 0, 0.5f}, 1.0f},
      {"long flat", {-60, 0, 0}, {60, 0, 10}, 0.0f},
      {"down and far", {0, 8, -20}, {2, 0, 40}, 12.0f},
      {"towards the camera", {1, 0, 15}, {0, 0, -15}, 4.0f},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.name);
    const arrow_t arrow(r.from, r.to, r.height, 0xFFFF0000u);
    const int head = arrow.head();
    EXPECT_GE(head, 1);
    EXPECT_LE(head, 29);
    // 31 samples give 31 pairs and the barbs add one more at the head: 32 pairs of 2 vertices make
    // 64.
    ASSERT_EQ(arrow.front().size(), 64u) << "31 samples and the barbs";
    // 32 pairs have 31 joints between them. The one from tail to barbs is left out, so 30 quads of
    // 6 indices make 180.
    ASSERT_EQ(arrow.indices().size(), 180u) << "two triangles for 30 of the 31 joints";
    for (std::size_t i = 0; i < arrow.indices().size(); i += 6)
      EXPECT_NE(arrow.indices()[i], 2 * head) << "no quad joins the tail to the barbs";

    const D3DXVECTOR3 start = middle(arrow, 0), end = middle(arrow, 31);
    EXPECT_NEAR(start.x, r.from.x, 0.05f);
    EXPECT_NEAR(start.y, r.from.y, 0.05f);
    EXPECT_NEAR(end.z, r.to.z, 0.05f);
    EXPECT_NEAR(end.y, r.to.y, 0.05f);
    // The barb pair is put in after the head's pair, so samples beyond the head sit one pair
    // later. For the row "down and far" the top is (8 + 0) / 2 + 12 = 16.
    const D3DXVECTOR3 top = middle(arrow, 15 < head ? 15 : 16);  // sample 15
    EXPECT_NEAR(top.y, (r.from.y + r.to.y) / 2 + r.height, 0.05f) << "the arc's middle is raised by the height";
    EXPECT_GT(width(arrow, head + 1), width(arrow, head) * 2.5f) << "the barbs are wider than the tail";
    EXPECT_LT(width(arrow, 31), width(arrow, head + 1) / 10.0f) << "the head narrows to its tip";

    // Only arrows that run mostly along the view's depth have a clear left and right on the
    // screen. There the even vertex is on the left going away from the camera and on the right
    // coming toward it.
    if (std::fabs(r.to.z - r.from.z) > 3 * std::fabs(r.to.x - r.from.x)) {
      const bool ascending = r.to.z > r.from.z;
      for (int p = 0; p < 32; ++p)
        EXPECT_EQ(arrow.front()[2 * p].x <= arrow.front()[2 * p + 1].x, ascending) << "pair " << p;
    }
  }
}

TEST_F(Arrow, OutlineClosesAroundTheRibbonInTheDarkerColour) {
  const arrow_t arrow({-10, 0, 0}, {10, 0, 0}, 5.0f, 0xFFFF0000u);
  // 64 vertices and the first point again. Points 0 to 31 are the odd vertices from 63 down to 1,
  // points 32 to 63 the even ones from 0 up to 62.
  ASSERT_EQ(arrow.outline().size(), 65u);
  const auto& o = arrow.outline();
  const auto& v = arrow.front();
  EXPECT_EQ(o.front(), D3DXVECTOR3(v[63].x, v[63].y, v[63].z)) << "from the last odd vertex";
  EXPECT_EQ(o[31], D3DXVECTOR3(v[1].x, v[1].y, v[1].z));
  EXPECT_EQ(o[32], D3DXVECTOR3(v[0].x, v[0].y, v[0].z)) << "then the even ones from the first";
  EXPECT_EQ(o.back(), o.front()) << "closed";
  EXPECT_EQ(v[0].color, 0x7FFF0000u) << "the ribbon is half transparent";
  EXPECT_EQ(arrow.back()[0].color, 0xFF7F0000u) << "the outline is half as bright and opaque";
  EXPECT_EQ(arrow.outline_color(), 0xFF7F0000u);
}

TEST_F(Arrow, AnArrowWithoutLengthHasNothingToDraw) {
  // Both ends are equal, so there is no direction to lay a ribbon along, and the height of 2 does
  // not make up for it.
  const arrow_t arrow({3, 1, 3}, {3, 1, 3}, 2.0f, 0xFFFF0000u);
  EXPECT_EQ(arrow.head(), 0);
  EXPECT_TRUE(arrow.front().empty());
  EXPECT_TRUE(arrow.indices().empty());
  EXPECT_TRUE(arrow.outline().empty());
}

}  // namespace
}  // namespace ostrel::Interface
