// Setters bump exactly one counter, and only on a real change; the effective
// colour under the draw state's opacity; the first update builds everything.
#include "ui/widget/widget_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "core/graphic.h"
#include "ui/widget/image_box.h"
#include "ui/widget/image_text.h"
#include "ui/widget/solid_box.h"
#include "ui/widget/widget_draw.h"

namespace {

using ostrel::widget::directional_t;
using ostrel::widget::rect_t;
using ostrel::widget::solid_gauge_t;

// Exercises the widget setters, the colour fading and the corner placement on plain values, with
// no device started here. The counter tests copy a widget's three counters into one comparable
// value, call a setter and compare with the earlier copy, so a bump in the wrong counter fails as
// surely as a missing one. The later tests hand a draw state to the free helpers and check the
// returned number, and the last runs a widget's prepare step and reads the corners it built.
struct counts_t {
  std::int32_t geometry, content, color;
  bool operator==(const counts_t&) const = default;
};
counts_t counts(const ostrel::widget::base_t& w) { return {w.geometry_count, w.content_count, w.color_count}; }

TEST(WidgetCounters, SameValueChangesNothingAndANewOneBumpsOneCounterOnce) {
  // The gauge sets no value or range itself, so the "value" and "range" rows also pin the
  // defaults: value 0 and range 0 to 1.
  solid_gauge_t g(rect_t{0, 0, 10, 10}, directional_t::right, 0xFF102030u, 1.0);
  struct case_t {
    const char* name;
    void (*same)(solid_gauge_t&);
    void (*other)(solid_gauge_t&);
    counts_t step;
  };
  // The rows share one gauge and must keep their order: "max" expects 2.0 to change nothing
  // because the "range" row has just set the upper end to 2.0.
  const case_t cases[] = {
      {"rect", [](solid_gauge_t& w) { w.set_rect(0, 0, 10, 10); }, [](solid_gauge_t& w) { w.set_rect(0, 0, 10, 11); },
       {1, 0, 0}},
      {"colour", [](solid_gauge_t& w) { w.set_color(0xFF102030u); }, [](solid_gauge_t& w) { w.set_color(0xFF102031u); },
       {0, 0, 1}},
      {"alpha", [](solid_gauge_t& w) { w.set_alpha(1.0); }, [](solid_gauge_t& w) { w.set_alpha(0.5); }, {0, 0, 1}},
      {"value", [](solid_gauge_t& w) { w.set_value(0.0); }, [](solid_gauge_t& w) { w.set_value(0.25); }, {0, 1, 0}},
      {"range", [](solid_gauge_t& w) { w.set_range(0.0, 1.0); }, [](solid_gauge_t& w) { w.set_range(0.0, 2.0); },
       {0, 1, 0}},
      {"max", [](solid_gauge_t& w) { w.set_max(2.0); }, [](solid_gauge_t& w) { w.set_max(3.0); }, {0, 1, 0}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const counts_t before = counts(g);
    c.same(g);
    EXPECT_EQ(counts(g), before);
    c.other(g);
    const counts_t after = counts(g);
    EXPECT_EQ(after, (counts_t{before.geometry + c.step.geometry, before.content + c.step.content,
                               before.color + c.step.color}));
    // Repeating the new value proves that the setter stored it; a setter that only counted would
    // bump again here.
    c.other(g);
    EXPECT_EQ(counts(g), after);
  }
}

TEST(WidgetCounters, SettersChainAndNanAlwaysCounts) {
  solid_gauge_t g(rect_t{0, 0, 10, 10}, directional_t::right, 0xFFFFFFFFu, 1.0);
  g.set_rect(1, 2, 3, 4).set_alpha(0.25).set_value(0.5);
  EXPECT_EQ(counts(g), (counts_t{1, 1, 1}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN compares unequal even to itself, so the repeated call counts too: one bump from the chain
  // above plus two here gives 3.
  g.set_rect(nan, 2, 3, 4);
  g.set_rect(nan, 2, 3, 4);
  EXPECT_EQ(g.geometry_count, 3);
}

TEST(WidgetCounters, OneDifferingValueStoresThemAllAndCountsOnce) {
  std::int32_t counter = 0;
  std::string name = "a";
  std::int32_t width = 20;
  // std::tie passes references, so the helper compares and writes the two variables themselves;
  // the braced list supplies the new values in the same order.
  EXPECT_FALSE(ostrel::widget::set_counted(counter, std::tie(name, width), {"a", 20}));
  EXPECT_EQ(counter, 0);
  EXPECT_TRUE(ostrel::widget::set_counted(counter, std::tie(name, width), {"b", 21}));
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(name, "b");
  EXPECT_EQ(width, 21);
  // Only the width differs this time, yet the whole group counts as one change and the name keeps
  // its value.
  EXPECT_TRUE(ostrel::widget::set_counted(counter, std::tie(name, width), {"b", 22}));
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(name, "b");
}

TEST(WidgetCounters, UniformScaleAndHorizontalAlignmentCompareTheirOwnParts) {
  ostrel::widget::image_box_t box(static_cast<const ostrel::imageinf_t*>(nullptr), D3DXVECTOR2(0, 0), 1.0, 1.0f);
  box.set_scale(2.0f, 4.0f);
  const std::int32_t geometry = box.geometry_count;
  // The x scale is already 2, so a comparison of x alone would miss that y drops from 4 to 2.
  box.set_scale(2.0f);
  EXPECT_EQ(box.geometry_count, geometry + 1);
  EXPECT_EQ(box.scale(), D3DXVECTOR2(2.0f, 2.0f));
  box.set_scale(2.0f);
  EXPECT_EQ(box.geometry_count, geometry + 1);

  ostrel::widget::image_text_t t(1, D3DXVECTOR2(0, 0), 1.0, 1.0f);
  t.set_align(-1, 2);
  const std::int32_t content = t.content_count;
  // Only the horizontal part may be compared and replaced here; the vertical 2 set above has to
  // survive both calls.
  t.set_halign(-1);
  EXPECT_EQ(t.content_count, content);
  t.set_halign(1);
  EXPECT_EQ(t.content_count, content + 1);
  EXPECT_EQ(t.halign(), 1);
  EXPECT_EQ(t.valign(), 2);
}

TEST(FadeColor, OpacityScalesTheAlphaByteAndKeepsTheColour) {
  struct case_t {
    const char* name;
    D3DCOLOR color;
    double alpha, opacity;
    D3DCOLOR expected;
  };
  // The alpha byte is cut, not rounded: 255 * 0.5 = 127.5 gives 0x7F. Above the range it is
  // capped: 0x80 * 4 = 512 gives 0xFF. NaN needs its own row because converting it to an integer
  // is undefined in C++.
  const case_t cases[] = {
      {"opaque stays bit for bit", 0x80123456u, 1.0, 1.0, 0x80123456u},
      {"half of opaque", 0xFF112233u, 0.5, 1.0, 0x7F112233u},
      {"half through the state", 0xFF112233u, 1.0, 0.5, 0x7F112233u},
      {"nothing at opacity 0", 0xFF112233u, 1.0, 0.0, 0x00112233u},
      {"saturates above 1", 0x80112233u, 4.0, 1.0, 0xFF112233u},
      {"negative gives 0", 0xFF112233u, -1.0, 1.0, 0x00112233u},
      {"NaN gives 0", 0xFF112233u, std::nan(""), 1.0, 0x00112233u},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::draw::state_t state;
    state.opacity = c.opacity;
    EXPECT_EQ(ostrel::widget::fade_color(state, c.color, c.alpha), c.expected);
  }
}

TEST(WidgetDraw, TheSharedIdentityIsRecognisedByPointerAndOthersTransform) {
  ostrel::draw::state_t state;
  EXPECT_TRUE(ostrel::widget::is_identity(state));
  state.transform = ostrel::graphic::identity_matrix();
  EXPECT_TRUE(ostrel::widget::is_identity(state));
  auto m = std::make_shared<D3DXMATRIXA16>();
  D3DXMatrixScaling(m.get(), 2.0f, 3.0f, 1.0f);
  // Row 3 holds the translation, as D3DX multiplies row vectors from the left: (1, 1) becomes 1 *
  // 2 + 5 = 7 and 1 * 3 = 3.
  m->m[3][0] = 5.0f;
  state.transform = m;
  EXPECT_FALSE(ostrel::widget::is_identity(state));
  const D3DXVECTOR2 p = ostrel::widget::transform_point(state, D3DXVECTOR2(1.0f, 1.0f));
  EXPECT_FLOAT_EQ(p.x, 7.0f);
  EXPECT_FLOAT_EQ(p.y, 3.0f);
  // Snapped (ties to even) and then moved by half a pixel.
  const D3DXVECTOR2 c = ostrel::widget::place_corner(state, D3DXVECTOR3(0.25f, 0.5f, 0.0f), true);
  // The transform comes before the snapping: 0.25 * 2 + 5 = 5.5 and 0.5 * 3 = 1.5.
  EXPECT_FLOAT_EQ(c.x, 5.5f);   // 5.5 -> 6 - 0.5
  EXPECT_FLOAT_EQ(c.y, 1.5f);   // 1.5 -> 2 - 0.5
}

TEST(WidgetUpdate, TheFirstUpdateBuildsWithoutAnySetter) {
  ostrel::widget::solid_box_t box(rect_t{1, 2, 3, 4}, 0xFFFFFFFFu, 1.0);
  ostrel::draw::state_t state;
  // No setter has run since construction, so prepare cannot rely on a counter having moved. Corner
  // 2 is the right bottom one.
  box.prepare(state);
  EXPECT_EQ(box.corners()[2].x, 3.0f);
  EXPECT_EQ(box.corners()[2].y, 4.0f);
}

}  // namespace
