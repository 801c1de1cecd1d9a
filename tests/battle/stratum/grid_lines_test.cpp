#include "battle/stratum/grid_lines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battle/stratum/field_port.h"
#include "battle/stratum/implement.h"
#include "core/graphic.h"
#include "tests/battle/stratum/floor_cases.h"
#include "tests/battle/stratum/stratum_fixture.h"

namespace {

using namespace ostrel::stratum;

class GridLines : public stratum_test::floor_state_test {
 protected:
  void TearDown() override {
    field_port().ViewRecord = nullptr;
    floor_state_test::TearDown();
  }
  std::size_t segments_of(const std::string& picture) {
    holder_t holder;
    EXPECT_TRUE(stratum_test::build_ascii(holder, picture));
    const std::vector<D3DXVECTOR3> s = grid_segments(*holder.floor);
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
  // A view straight down on the floor: world x to screen x, world z to
  // screen y, 4 pixels per world unit around the screen's centre.
  view_record_t view;
  view.change_counter = 1;
  view.viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
  D3DXMatrixIdentity(&view.view_projection);
  view.view_projection._11 = 4.0f / 640.0f;
  view.view_projection._22 = 0.0f;
  view.view_projection._32 = 4.0f / 360.0f;
  view.view_projection._33 = 0.0f;
  view.view_projection._23 = 0.5f;
  field_port().ViewRecord = [&view]() { return &view; };
  auto lines = holder.floor->grid_lines();
  ostrel::draw::state_t state;
  lines->prepare(state);
  EXPECT_EQ(lines->view_snapshot(), 1);
  const std::size_t all = lines->visible().size();
  EXPECT_EQ(all, grid_segments(*holder.floor).size());
  // Moving the matrix without the counter changes nothing.
  view.view_projection._41 = 100.0f;
  lines->prepare(state);
  EXPECT_EQ(lines->visible().size(), all);
  // With the counter the whole floor leaves the screen.
  view.change_counter = 2;
  lines->prepare(state);
  EXPECT_TRUE(lines->visible().empty());
}

}  // namespace
