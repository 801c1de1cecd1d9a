// The layout of a camp panel as drawn, checked without pixels: laid out at
// the design scale, its last line's text lies as far inside the frame's
// bottom as its first line's lies inside the top (a first line may stand a
// few pixels into the frame's border; the last may then too, no further).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "camp/viewers/status_viewer.h"
#include "core/graphic.h"
#include "ui/widget/font_text.h"
#include "ui/widget/frame_box.h"

namespace camp_test {

inline void expect_rows_inside(const ostrel::camp::base_status_viewer_t& panel,
                               std::initializer_list<const ostrel::camp::base_status_viewer_t::widgets_t*> lists) {
  float top = 1e9f, bottom = -1e9f;
  for (const auto* list : lists) {
    for (const auto& w : *list) {
      auto* t = dynamic_cast<ostrel::widget::font_text_t*>(w.get());
      if (!t) continue;
      ostrel::draw::state_t state;
      state.transform = ostrel::graphic::identity_matrix();
      t->prepare(state);
      ASSERT_GT(t->font_height(), 0);
      const float y = t->position().y + t->layout_offset().y;
      top = std::min(top, y);
      bottom = std::max(bottom, y + static_cast<float>(t->font_height()));
    }
  }
  const float height = panel.frame->rect().bottom;
  EXPECT_GE(height - bottom, top) << "the last line's text ends as far inside the bottom as the first's starts inside the top";
}

}  // namespace camp_test
