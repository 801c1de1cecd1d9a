/*
 * Checks the geometry, colours and sharing of the overlays drawn on a floor's grid: wall-to-wall
 * lines, cell sets, rays, pulsing boxes and the enclosing frame. Each test builds a small floor
 * from a picture and asks it for an overlay, or calls the free geometry functions directly. Tests
 * of visibility first install a view through the field double, then call prepare, which projects
 * the points and keeps those on screen.
 */
#include "battle/stratum/grid_lines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battle/stratum/grid_enclosed.h"
#include "battle/stratum/implement.h"
#include "core/graphic.h"
#include "tests/battle/stratum/floor_cases.h"
#include "tests/battle/stratum/stratum_fixture.h"
#include "tests/support/field_double.h"

namespace {

using namespace ostrel::stratum;
using ostrel::core::view_record_t;

// A view straight down on the floor: world x to screen x, world z to screen
// y, 4 pixels per world unit around the screen's centre.
view_record_t top_down_view() {
  view_record_t view;
  view.change_counter = 1;
  view.viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
  D3DXMatrixIdentity(&view.view_projection);
  // D3DX multiplies row vectors, so _11 and _32 carry world x and z into clip x and y, and _23
  // turns height into depth. Half the viewport is 640 by 360 pixels, hence 4 / 640 and 4 / 360 for
  // 4 pixels per unit. The identity's _44 keeps w at 1, so there is no perspective.
  view.view_projection._11 = 4.0f / 640.0f;
  view.view_projection._22 = 0.0f;
  view.view_projection._32 = 4.0f / 360.0f;
  view.view_projection._33 = 0.0f;
  view.view_projection._23 = 0.5f;
  return view;
}

class GridLines : public stratum_test::floor_state_test {
 protected:
  std::size_t segments_of(const std::string& picture) {
    holder_t holder;
    EXPECT_TRUE(stratum_test::build_ascii(holder, picture));
    const std::vector<D3DXVECTOR3> s = grid_segments(*holder.floor);
    // An empty grid comes back as one NaN segment, not as an empty list, so it has to be told
    // apart before counting point pairs.
    if (std::isnan(s[0].x)) return 0;
    return s.size() / 2;
  }
};

TEST_F(GridLines, SegmentsFollowTheWalkableTiles) {
  struct case_t {
    const char* name;
    const char* picture;
    std::size_t segments;
  };
  // An edge between two walkable tiles is counted once: two tiles give 4 + 4 - 1 = 7 segments, and
  // a square of four gives 16 - 4 = 12.
  const case_t cases[] = {
      {"one tile alone", "#####\n#####\n##1##\n#####\n", 4},
      {"two tiles side by side", "#####\n#####\n##11#\n#####\n", 7},
      {"a square of four", "#####\n##11#\n##11#\n#####\n", 12},
      {"row 0 and the first tile of row 1 never count", "1####\n1####\n#####\n", 0},
      {"nothing walkable", "#####\n#####\n", 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(segments_of(c.picture), c.segments);
  }
}

TEST_F(GridLines, NothingWalkableIsOneSegmentOfNonePoints) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, "#####\n#####\n"));
  const std::vector<D3DXVECTOR3> s = grid_segments(*holder.floor);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_TRUE(std::isnan(s[0].x) && std::isnan(s[1].z));
}

TEST_F(GridLines, TheLivePrimitiveIsSharedUntilDropped) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  auto a = holder.floor->grid_lines();
  auto b = holder.floor->grid_lines();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->drawer(0).color(), 0xBFFFFFFFu);  // 255 * 191 / 255
  EXPECT_EQ(a->drawer(1).color(), 0x40FFFFFFu);  // 255 * 64 / 255
  // This is the lowest 32-bit integer plus 3; the rays further down use plus 4.
  EXPECT_EQ(a->priority, -2147483645);
  EXPECT_EQ(a->drawer(1).priority, 5);
  const grid_line_t* old = a.get();
  a.reset();
  b.reset();
  auto c = holder.floor->grid_lines();
  EXPECT_NE(c.get(), nullptr);
  (void)old;
}

TEST_F(GridLines, ProjectionIsRedoneOnlyWhenTheViewMoves) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  view_record_t view = top_down_view();
  // The double keeps a pointer to this local, so later edits to the view are what prepare sees.
  ostrel::test::field_double_t::install()->view = &view;
  auto lines = holder.floor->grid_lines();
  ostrel::draw::state_t state;
  lines->prepare(state);
  EXPECT_EQ(lines->view_snapshot(), 1);
  const std::size_t all = lines->visible().size();
  // The floor is 10 by 5 cells of 5 units, about 200 by 100 pixels in this view, so no point is
  // cut.
  EXPECT_EQ(all, grid_segments(*holder.floor).size());
  // Moving the matrix without the counter changes nothing.
  view.view_projection._41 = 100.0f;
  // The shifted matrix would push every point off screen, so an unchanged count shows that the old
  // projection was kept.
  lines->prepare(state);
  EXPECT_EQ(lines->visible().size(), all);
  // With the counter the whole floor leaves the screen.
  view.change_counter = 2;
  lines->prepare(state);
  EXPECT_TRUE(lines->visible().empty());
}

TEST_F(GridLines, RaysRunUntilTheGridOrAWallEndsThem) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  struct ray_case_t {
    const char* name;
    point_t start;
    std::int32_t direction;
    std::size_t squares;  // 0: one none square
  };
  // The start tile is not counted. East from (3,2) covers x = 4 to 8 and stops at the wall at 9,
  // which makes 5 squares; west from (4,2) covers x = 3, 2 and 1.
  const ray_case_t cases[] = {
      {"east along the corridor into the room", {3, 2}, 2, 5},
      {"first step into a wall", {3, 2}, 0, 0},
      {"first step off the grid", {9, 2}, 2, 0},
      {"no such direction", {3, 2}, 8, 0},
      {"west into the first room", {4, 2}, 6, 3},
  };
  for (const ray_case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<D3DXVECTOR3> s = ray_squares(*holder.floor, c.start, c.direction);
    // A square takes five points, and a ray without squares still returns five NaN points.
    ASSERT_EQ(s.size() % 5, 0u);
    if (c.squares == 0) {
      ASSERT_EQ(s.size(), 5u);
      EXPECT_TRUE(std::isnan(s[0].x));
    } else {
      EXPECT_EQ(s.size(), c.squares * 5);
    }
  }
}

TEST_F(GridLines, RayStartsFollowTheSideOrCornerOfTheRectangle) {
  // The upper bounds are exclusive, so the rectangle covers columns 2 to 4 and rows 3 to 4. Even
  // directions start from every tile along a side, odd ones from a single corner tile, going round
  // from the y0 side; 8 is no direction and gives no starts.
  const rect_t r{2, 3, 5, 5};
  const std::vector<point_t> expected[9] = {
      {{2, 3}, {3, 3}, {4, 3}}, {{4, 3}}, {{4, 3}, {4, 4}}, {{4, 4}}, {{2, 4}, {3, 4}, {4, 4}},
      {{2, 4}}, {{2, 3}, {2, 4}}, {{2, 3}}, {}};
  for (std::int32_t d = 0; d < 9; ++d) EXPECT_EQ(ray_starts(r, d), expected[d]) << d;
}

TEST_F(GridLines, EqualRequestsShareOneOverlay) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  implement_t& f = *holder.floor;
  const std::vector<point_t> cells = {{3, 2}, {4, 2}};
  auto a = f.acquire_grid_pts(cells, 0xFFFFD680u);
  EXPECT_EQ(f.acquire_grid_pts(cells, 0xFFFFD680u), a);
  // Cell order is part of the key, and so is the colour below: the same cells listed the other way
  // round make another overlay. Since a is still alive, a new object cannot reuse its address.
  EXPECT_NE(f.acquire_grid_pts({{4, 2}, {3, 2}}, 0xFFFFD680u), a);
  EXPECT_NE(f.acquire_grid_pts(cells, 0xFFFF8000u), a);
  EXPECT_EQ(a->drawer(0).color(), 0xBFFFD680u);
  std::weak_ptr<raw_grid_pts_t> old = a;
  a.reset();
  // The floor itself must not keep the overlay alive; the last caller to let go destroys it, and
  // the next request builds a new one.
  EXPECT_TRUE(old.expired());
  EXPECT_NE(f.acquire_grid_pts(cells, 0xFFFFD680u), nullptr);
  // The rays of a side are the same objects a caller gets for each ray.
  auto dir = f.acquire_grid_dir({3, 2, 5, 3}, 2);
  // The rectangle covers (3,2) and (4,2), so its east side has one start tile, (4,2).
  ASSERT_EQ(dir->rays.size(), 1u);
  EXPECT_EQ(f.acquire_grid_ray({4, 2}, 2, 0xFFFF8000u), dir->rays[0]);
  EXPECT_EQ(f.acquire_grid_dir({3, 2, 5, 3}, 2), dir);
  auto oblique = f.acquire_grid_oblique({3, 2, 5, 3});
  EXPECT_EQ(oblique->rays[0], f.acquire_grid_ray({4, 2}, 1, 0xFFFFFF00u));
  EXPECT_EQ(oblique->rays[0]->priority, -2147483644);
}

TEST_F(GridLines, BoxesPulseAndKeepTheirIndicesToTheVisibleQuads) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  auto box = holder.floor->acquire_grid_box({{3, 2}, {4, 2}});
  EXPECT_EQ(holder.floor->acquire_grid_box({{3, 2}, {4, 2}}), box);
  // The product is cut, not rounded: 128 * 191 / 255 is 95.87 and gives 0x5F.
  EXPECT_EQ(box->color(0), 0x5FFF4000u);  // 0x80 * 191 / 255 = 95
  EXPECT_EQ(box->color(1), 0x20FF4000u);  // 0x80 * 64 / 255 = 32
  auto& drawer = box->drawer(0);
  EXPECT_EQ(drawer.pulsed_color(), 0x5FFF4000u);
  ostrel::inputter::state_t step;
  step.dt = 0.25;
  drawer.advance(step);  // the flag is not set: no time passes
  EXPECT_DOUBLE_EQ(drawer.alpha_factor(), 1.0);
  step.window_active = true;
  // A step of 0.25 brings the angle to 0.5, and the absolute value keeps the factor between 0 and
  // 1.
  drawer.advance(step);
  EXPECT_DOUBLE_EQ(drawer.alpha_factor(), std::fabs(std::cos(0.5)));
  EXPECT_EQ(drawer.pulsed_color() >> 24, 83u);  // 95 * 0.8776 rounded

  view_record_t view = top_down_view();
  ostrel::test::field_double_t::install()->view = &view;
  ostrel::draw::state_t state;
  box->prepare(state);
  EXPECT_EQ(box->vertices().size(), 8u);
  // Each quad has four vertices and two triangles, and the second quad repeats the pattern shifted
  // by 4.
  EXPECT_EQ(box->indices(), (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
  // Shifted left so only the second quad keeps a corner on screen: the list is cut.
  view.view_projection._41 = -(640.0f + 4.0f * -5.0f - 1.0f) / 640.0f;
  // The pixel column is now 640 + 4x - 619 = 4x + 21, so points left of world x = -5.25 are off
  // screen. A quad with any corner left keeps all four vertices, and the new counter is needed for
  // the shift to count.
  view.change_counter = 2;
  box->prepare(state);
  EXPECT_EQ(box->vertices().size(), 4u);
  EXPECT_EQ(box->indices().size(), 6u);
}

TEST_F(GridLines, EnclosedFrameStandsAroundItsRectangle) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  auto frame = holder.floor->acquire_grid_enclosed({3, 2, 5, 3});
  EXPECT_EQ(holder.floor->acquire_grid_enclosed({3, 2, 5, 3}), frame);
  EXPECT_NE(holder.floor->acquire_grid_enclosed({3, 2, 6, 3}), frame);
  EXPECT_EQ(frame->lo().priority, -2147483635);
  EXPECT_EQ(frame->hi().priority, 15);
  // The vertices belong to the frame, which has to outlive this pointer.
  const grid_enclosed_t::vertex_t* v = frame->vertices();
  // The plate: from (3 - 0.575, 2 + 0.575) to (4 + 0.575, 2 - 0.575) in cells.
  EXPECT_FLOAT_EQ(v[0].x, (2.425f - 5.0f) * 5.0f);
  // Rows grow downwards while z grows upwards, so the row is subtracted from the last row, 4,
  // before centring by half the height, 2.5: z is -5.375.
  EXPECT_FLOAT_EQ(v[0].z, (4.0f - 2.575f - 2.5f) * 5.0f);
  EXPECT_FLOAT_EQ(v[2].x, (4.575f - 5.0f) * 5.0f);
  EXPECT_FLOAT_EQ(v[0].y, 0.2f);
  EXPECT_EQ(v[0].diffuse, 0x80000000u);
  // The second corner shares its column with the first and its row with the third, so the plate's
  // corners run round the edge.
  EXPECT_FLOAT_EQ(v[1].x, v[0].x);
  EXPECT_FLOAT_EQ(v[1].z, v[2].z);
  EXPECT_FLOAT_EQ(v[3].v, 0.0f);
  EXPECT_FLOAT_EQ(v[3].u, 1.0f);
  // The bands stand 2 units high.
  EXPECT_FLOAT_EQ(v[4].y, 2.0f);
  EXPECT_EQ(v[8].diffuse, 0x40FFFFFFu);
}

}  // namespace
