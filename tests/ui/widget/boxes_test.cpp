// Gauge fill and gradation corners: what part of the box shows for a value,
// and where the split line lies for each direction and length.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/widget/gradation_box.h"
#include "ui/widget/solid_box.h"

namespace {

using ostrel::widget::directional_t;
using ostrel::widget::rect_t;

// Corners run clockwise from the left top: c[0] left top, c[1] right top, c[2] right bottom, c[3]
// left bottom. The pointer must reach at least four corners. The checks are EXPECT, so one call
// reports each coordinate that is off.
void ExpectRect(const D3DXVECTOR3* c, float l, float t, float r, float b) {
  EXPECT_FLOAT_EQ(c[0].x, l);
  EXPECT_FLOAT_EQ(c[0].y, t);
  EXPECT_FLOAT_EQ(c[1].x, r);
  EXPECT_FLOAT_EQ(c[1].y, t);
  EXPECT_FLOAT_EQ(c[2].x, r);
  EXPECT_FLOAT_EQ(c[2].y, b);
  EXPECT_FLOAT_EQ(c[3].x, l);
  EXPECT_FLOAT_EQ(c[3].y, b);
}

TEST(SolidGauge, FillTable) {
  struct case_t {
    const char* name;
    directional_t dir;
    double value, min, max;
    rect_t shown;
  };
  const rect_t box{0, 0, 100, 40};
  // The shown part stays anchored at the edge opposite the direction: up a quarter of a 40 high
  // box keeps the bottom at 40 and moves the top to 30. An empty gauge collapses on both axes, so
  // its bottom is 0 too. With min and max both 3, the value -5 still fills the box: the empty
  // range wins over the below-min rule.
  const case_t cases[] = {
      {"up a quarter", directional_t::top, 0.25, 0, 1, {0, 30, 100, 40}},
      {"right half", directional_t::right, 0.5, 0, 1, {0, 0, 50, 40}},
      {"down a quarter", directional_t::bottom, 0.25, 0, 1, {0, 0, 100, 10}},
      {"left a quarter", directional_t::left, 0.25, 0, 1, {75, 0, 100, 40}},
      {"below min shows nothing", directional_t::right, -1, 0, 1, {0, 0, 0, 0}},
      {"at min shows nothing", directional_t::right, 2, 2, 4, {0, 0, 0, 0}},
      {"above max shows all", directional_t::right, 7, 0, 1, {0, 0, 100, 40}},
      {"min equal to max shows all", directional_t::right, -5, 3, 3, {0, 0, 100, 40}},
      {"other direction shows all", static_cast<directional_t>(9), 0.5, 0, 1, {0, 0, 100, 40}},
      {"a range of 2..4", directional_t::right, 3, 2, 4, {0, 0, 50, 40}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // A new gauge for each case, so no corners computed for an earlier row can satisfy a later
    // one.
    ostrel::widget::solid_gauge_t g(box, c.dir, 0xFFFFFFFFu, 1.0);
    g.set_range(c.min, c.max).set_value(c.value);
    ostrel::draw::state_t state;
    g.prepare(state);
    ExpectRect(g.corners(), c.shown.left, c.shown.top, c.shown.right, c.shown.bottom);
  }
}

TEST(SolidGauge, RecomputesAfterAValueOrRectChangeOnly) {
  ostrel::widget::solid_gauge_t g(rect_t{0, 0, 100, 40}, directional_t::right, 0xFFFFFFFFu, 1.0);
  ostrel::draw::state_t state;
  g.set_value(0.5);
  g.prepare(state);
  ExpectRect(g.corners(), 0, 0, 50, 40);
  // The value stays at 0.5, so the new width alone must move the right edge from 50 to 100; stale
  // corners would still end at 50.
  g.set_rect(0, 0, 200, 40);
  g.prepare(state);
  ExpectRect(g.corners(), 0, 0, 100, 40);
  g.set_value(1.0);
  g.prepare(state);
  ExpectRect(g.corners(), 0, 0, 200, 40);
}

TEST(GradationBox, SplitLineTable) {
  // A NaN length stands for the whole box: the split line then lies on the edge opposite the
  // direction, such as y = 60 for top.
  const float nan = std::nanf("");
  struct case_t {
    const char* name;
    directional_t dir;
    float length;
    float split;  // the split line's coordinate on the fading axis
  };
  const rect_t box{10, 20, 110, 60};
  // The length is measured inwards from the edge the direction names: top 10 gives 20 + 10 = 30,
  // right 10 gives 110 - 10 = 100. A length of 500 stops at the far edge.
  const case_t cases[] = {
      {"top 10", directional_t::top, 10, 30},        {"right 10", directional_t::right, 10, 100},
      {"bottom 10", directional_t::bottom, 10, 50},  {"left 10", directional_t::left, 10, 20},
      {"top whole", directional_t::top, nan, 60},    {"right whole", directional_t::right, nan, 10},
      {"bottom whole", directional_t::bottom, nan, 20}, {"left whole", directional_t::left, nan, 110},
      {"longer than the box clamps", directional_t::right, 500, 10},
      {"longer than the box clamps up", directional_t::top, 500, 60},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::widget::gradation_box_t g(box, c.dir, 0xFF0000FFu, 0xFFFF0000u, 1.0, c.length);
    ostrel::draw::state_t state;
    g.prepare(state);
    const D3DXVECTOR3* k = g.corners();
    const bool vertical = c.dir == directional_t::top || c.dir == directional_t::bottom;
    // c0 and c3 on the split line.
    EXPECT_FLOAT_EQ(vertical ? k[0].y : k[0].x, c.split);
    EXPECT_FLOAT_EQ(vertical ? k[3].y : k[3].x, c.split);
  }
}

TEST(GradationBox, FadingEdgeCornersAndOtherDirectionsKeepTheOldOnes) {
  ostrel::widget::gradation_box_t g(rect_t{0, 0, 100, 40}, directional_t::right, 0, 0, 1.0, std::nanf(""));
  ostrel::draw::state_t state;
  g.prepare(state);
  const D3DXVECTOR3* k = g.corners();
  // Direction 1: c1, c2 on the left edge, c4, c5 on the right edge.
  EXPECT_EQ(k[1].x, 0.0f);
  EXPECT_EQ(k[2].x, 0.0f);
  EXPECT_EQ(k[4].x, 100.0f);
  EXPECT_EQ(k[5].x, 100.0f);
  // No enumerator has the value 7, so no corner is computed and the six keep their initial zero,
  // although the box is 100 wide.
  ostrel::widget::gradation_box_t odd(rect_t{0, 0, 100, 40}, static_cast<directional_t>(7), 0, 0, 1.0, 5.0f);
  odd.prepare(state);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(odd.corners()[i].x, 0.0f);
}

}  // namespace
