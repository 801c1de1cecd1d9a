// The grid menu's drawing: frame, scroll bars and arrows, the cursor and
// every visible cell, row title and column title, each clipped to its own
// rectangle; and the placement of the frame and the scroll parts.
#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/d3d/d3d_font.h"
#include "ui/graphic/state_restorers.h"
#include "ui/menu2/frame_metrics.h"
#include "ui/menu2/grid_menu.h"
#include "ui/menu2/render_scopes.h"
#include "ui/menu2/text_style.h"

namespace menu2 {

namespace {

// Clamping comes first because casting a double outside int's range is undefined; 3e9 gives
// 2147483647, and NaN gives 0.
int PartTrunc(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// Moves a part's transform; the cached matrix goes only when something moved.
void PlacePart(STransform& t, float px, float py, float s) {
  if (t.x == px && t.y == py && t.scale == s) return;
  t.x = px;
  t.y = py;
  t.scale = s;
  t.matrix = nullptr;
}

}  // namespace

// Works in two stages: the frame's size, position and scale are handled on each call, while the
// scroll bars and arrows are worked out anew when a kParts bit is set in dirty. BringUpToDate and
// Refresh run first because the sizes, scroll and content extent are read right after them. Pick
// calls this before its hit tests, so the pointer is tested against the same transforms that Draw
// uses.
void CMenu2::UpdateParts() {
  BringUpToDate();
  Refresh();
  const float W = Width(), H = Height();
  if (dirty & kResizeFrame) dirty &= ~kResizeFrame;
  float new_scale;
  if (show_frame && frame_appearance) {
    frame_appearance->SetSize(W, H);
    // The comparison uses the rounded position, so a move too small to change it keeps the cached
    // matrix.
    const float fx = static_cast<float>(Round(x)), fy = static_cast<float>(Round(y));
    if (frame_transform.x != fx || frame_transform.y != fy) {
      frame_transform.x = fx;
      frame_transform.y = fy;
      frame_transform.matrix = nullptr;
    }
    new_scale = frame_appearance->scale;
  } else {
    new_scale = frame_appearance ? frame_appearance->scale : 1.0f;
  }
  // Bars and arrows are measured and placed with this scale, so a new one has to set the kParts
  // bits. A hidden frame still supplies its scale; with no frame appearance it is 1.
  if (new_scale != menu_scale) {
    menu_scale = new_scale;
    dirty |= kParts;
  }
  // Bar and arrow visibility is worked out past this point, so a change to the scroll, the
  // content, the group or the show switches takes effect only once a kParts bit is set.
  if (!(dirty & kParts)) return;

  const bool front = front_group;
  bool rows_exist = false;
  for (const column_t& c : columns) rows_exist |= !c.items.empty();
  rows_exist = rows_exist && view.y > 0.0f;
  // Two or more columns can be scrolled sideways even when they hold no items, while a single
  // column needs at least one item somewhere to scroll to.
  const bool columns_exist = view.x > 0.0f && (rows_exist || columns.size() >= 2);
  bar_visible[0] = show_scroll_bars && rows_exist && needs_vscroll;
  bar_visible[1] = show_scroll_bars && columns_exist && needs_hscroll;
  const bool arrows_on = front && show_scroll_arrows;
  const bool v_ok = arrows_on && rows_exist && needs_vscroll;
  const bool h_ok = arrows_on && columns_exist && needs_hscroll;
  // An arrow needs at least one whole unit left to scroll its way. With content.y 300, view.y 100
  // and a scroll of 199.5, just 0.5 remains below, so the down arrow stays hidden.
  arrow_visible[0] = v_ok && applied_scroll.y >= 1.0f;
  arrow_visible[2] = v_ok && content.y - view.y - applied_scroll.y >= 1.0f;
  arrow_visible[1] = h_ok && applied_scroll.x >= 1.0f;
  arrow_visible[3] = h_ok && content.x - view.x - applied_scroll.x >= 1.0f;
  // With wrapping, a move past one end leads to the other, so both arrows of an axis show as soon
  // as one of them does.
  if (wrap_v && (arrow_visible[0] || arrow_visible[2])) arrow_visible[0] = arrow_visible[2] = true;
  if (wrap_h && (arrow_visible[1] || arrow_visible[3])) arrow_visible[1] = arrow_visible[3] = true;

  const float RT = W - view.x, CT = H - view.y, s = menu_scale;
  const float fs = frame_appearance ? frame_appearance->scale : 1.0f;
  const MainFrameMetrics& m = GetMainFrameMetrics();
  const auto metric = [&m](int i) { return static_cast<float>(m.values[i]) * 1.0f; };
  // Carries the scale for measuring parts. Widths and heights are differences between rectangle
  // edges, so the probe's position does not matter.
  STransform probe;
  probe.scale = s;
  float half_v = 0.0f, half_h = 0.0f;

  // Sets a standard bar's length, range, page and position; true when dirty.
  const auto fill_bar = [](CScrollBarAppearance& a, int length, float page, int position) {
    auto* bar = dynamic_cast<CStandardScrollBarAppearance*>(&a);
    if (!bar) return;
    if (static_cast<float>(length) != bar->length || a.dirty || bar->minimum != 0 || bar->maximum != 1000) {
      bar->length = static_cast<float>(length);
      bar->minimum = 0;
      bar->maximum = 1000;
      bar->position = std::clamp(bar->position, 0, 1000);
      a.dirty = true;
    }
    if (bar->page != page) bar->page = page, a.dirty = true;
    if (bar->position != position) bar->position = position, a.dirty = true;
  };

  // Bar 0 runs down the right (or left) side, bar 1 along the bottom (or top):
  // along is the bar's axis, across the other one.
  for (int b = 0; b < 2; ++b) {
    const std::uint32_t any_bits = b == 0 ? 0x410u : 0xA20u, own_bit = b == 0 ? 0x10u : 0x20u;
    if (!(dirty & any_bits) || !bar_visible[b] || !bars[b].appearance) continue;
    CScrollBarAppearance& a = *bars[b].appearance;
    RECT r{};
    a.GetTrackRect(&r, probe);
    const float T = static_cast<float>(b == 0 ? r.right - r.left : r.bottom - r.top);
    (b == 0 ? half_v : half_h) = T / 2;
    const float content_along = b == 0 ? content.y : content.x, view_along = b == 0 ? view.y : view.x;
    const float scroll_along = b == 0 ? applied_scroll.y : applied_scroll.x;
    const float size_along = b == 0 ? H - CT : W - RT, size_across = b == 0 ? W : H;
    if (dirty & own_bit) {
      // Page is the share of the content in view, and position is the scroll in thousandths of its
      // range. With content 400, view 100 and scroll 150, page is 0.25, the range 300 and position
      // 500. Content that fits gives position 0, which also avoids dividing by zero.
      const float page = content_along > 0 ? std::clamp(view_along / content_along, 0.0f, 1.0f) : 1.0f;
      const float range = content_along - view_along;
      const int position = range > 0 ? std::clamp(PartTrunc(scroll_along * 1000.0f / range), 0, 1000) : 0;
      // The length is stored unscaled, hence the division: a view of 200 with a bar 20 thick at
      // scale 2 gives 90.
      fill_bar(a, PartTrunc((size_along - T) / s), page, position);
    }
    float across = metric(6) * fs + size_across + T;
    const float along = metric(7) * fs + (b == 0 ? CT : RT) + static_cast<float>(PartTrunc(T / 2));
    // Mirrors the bar to the opposite side. With a width of 200, a thickness of 16 and a scaled
    // metric of 4, across is 220 on the right and becomes -20 on the left.
    if (b == 0 ? vertical_bar_left : horizontal_bar_top) across = size_across - across;
    const float px = (b == 0 ? across : along) + x + bars[b].offset_x + (b == 0 ? 0.5f : 0.0f);
    const float py = (b == 0 ? along : across) + y + bars[b].offset_y + (b == 0 ? 0.0f : 0.5f);
    PlacePart(bars[b].transform, static_cast<float>(Round(px)), static_cast<float>(Round(py)), s);
    if (a.dirty) {
      a.Update();
      a.dirty = false;
    }
  }
  if (arrow_visible[0] || arrow_visible[1] || arrow_visible[2] || arrow_visible[3]) {
    static constexpr int kOrder[4] = {0, 2, 1, 3};  // up, down, left, right
    // Indexed by arrow number, like arrows and arrow_visible, and not by the place in kOrder.
    static constexpr std::uint32_t kBits[4] = {0x100, 0x200, 0x400, 0x800};
    for (int i : kOrder) {
      menu_part_t<CStandardButtonAppearance>& part = arrows[i];
      if (!arrow_visible[i] || !(dirty & kBits[i]) || !part.appearance) continue;
      RECT r{};
      part.appearance->GetRect(&r, probe);
      const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
      float cx = 0, cy = 0;
      switch (i) {
        case 0:
          cx = x + part.offset_x + metric(8) * fs + static_cast<float>(PartTrunc(W / 2));
          // Half the arrow's own height puts it outside the top edge; the down arrow mirrors this
          // at the bottom and adds half the horizontal bar's thickness.
          cy = y + part.offset_y + metric(9) * fs - h / 2;
          break;
        case 2:
          cx = x + part.offset_x + metric(10) * fs + static_cast<float>(PartTrunc(W / 2));
          cy = y + H + part.offset_y + metric(11) * fs + h / 2 + half_h;
          break;
        case 1:
          cx = x + part.offset_x + metric(12) * fs - w / 2 + half_v;
          cy = y + part.offset_y + metric(13) * fs + static_cast<float>(PartTrunc(H / 2));
          break;
        default:
          cx = x + W + part.offset_x + metric(14) * fs + w / 2 + half_v;
          cy = y + part.offset_y + metric(15) * fs + static_cast<float>(PartTrunc(H / 2));
          break;
      }
      PlacePart(part.transform, static_cast<float>(Round(cx)), static_cast<float>(Round(cy)), s);
      if (part.appearance->dirty) {
        part.appearance->Update();
        part.appearance->dirty = false;
      }
    }
  }
  // The bits go for hidden parts too, so whatever brings a part back has to set them again.
  dirty &= ~kParts;
}

// The mask pass draws the frame, the scroll bars and arrows and the hooks.
bool CMenu2::DrawsMask() const {
  if (DrawBefore || DrawAfter) return true;
  const auto draws = [](const auto& appearance) { return appearance && !appearance->MasksNothing(); };
  if (show_frame && draws(frame_appearance)) return true;
  if (show_scroll_bars && (draws(bars[0].appearance) || draws(bars[1].appearance))) return true;
  return show_scroll_arrows && std::any_of(std::begin(arrows), std::end(arrows),
                                           [&draws](const auto& part) { return draws(part.appearance); });
}

// Fitting has to come first, since UpdateParts places the parts from the menu's size and view.
void CMenu2::PrepareDraw() {
  FitToContent();
  UpdateParts();
}

// Runs once for each pass. Both passes draw the frame, bars and arrows and call the hooks; the
// cursor, cells and titles need a text style, which the mask pass does not get.
void CMenu2::Draw(bool mask_pass) {
  auto keep = Keep();
  if (DrawBefore) {
    ostrel::graphic::texture_restorer_t texture;
    // A refusal ends the whole pass, DrawAfter included. The hook runs before PrepareDraw, so
    // changes it makes to the menu are laid out in the same pass.
    if (!DrawBefore(*this, mask_pass)) return;
  }
  PrepareDraw();
  {
    alpha_ref_scope_t alpha_ref(0x80);
    if (show_frame && frame_appearance) {
      frame_appearance->mask = mask_pass;
      frame_appearance->Render(frame_transform);
    }
    if (show_scroll_bars || show_scroll_arrows) {
      // At scale 1 no filtering is needed and point sampling keeps the edges sharp; other scales
      // need linear filtering to look smooth.
      ostrel::graphic::filter_restorer_t filter(menu_scale == 1.0f ? D3DTEXF_POINT : D3DTEXF_LINEAR);
      for (int b = 0; b < 2; ++b)
        if (bar_visible[b] && bars[b].appearance) bars[b].appearance->Render(bars[b].transform);
      for (int i : {1, 3, 0, 2})
        if (arrow_visible[i] && arrows[i].appearance) arrows[i].appearance->Render(arrows[i].transform);
    }
  }
  CTextStyle* style = mask_pass ? nullptr : TextStyle();
  if (style) {
    ostrel::graphic::texture_restorer_t texture;
    ostrel::graphic::clip_scope_t clip(&clip_items.rect);
    // The cursor is skipped when it lies before the first visible cell or starts past the view's
    // end. A cursor cut by the edge is still drawn and left to the clip.
    if (cursor_visible && cursor_appearance && cursor.column >= first_visible.column &&
        cursor.row >= first_visible.row && cursor_transform.x < view_end.x && cursor_transform.y < view_end.y) {
      // The flag is cleared here alone in the drawing, so a size change made while the cursor is
      // out of view waits until it shows again.
      if (dirty & kCursorSize) {
        dirty &= ~kCursorSize;
        const float w = cursor_appearance->row_spanning ? view_end.x - grid_origin.x : cell_w;
        cursor_appearance->SetSize(w, cell_h);
      }
      if (cursor_appearance->row_spanning) {
        // Works on a copy so that cursor_transform keeps its cell position. The copied matrix
        // belongs to the old x and must be dropped.
        STransform t = cursor_transform;
        t.x = grid_origin.x;
        t.matrix = nullptr;
        cursor_appearance->Render(t);
      } else {
        cursor_appearance->Render(cursor_transform);
      }
    }
    if (DrawItem) {
      const int focus = FocusState();
      ostrel::graphic::render_state_restorer_t z_write(D3DRS_ZWRITEENABLE, FALSE);
      ostrel::graphic::render_state_restorer_t alpha_test(D3DRS_ALPHATESTENABLE, TRUE);
      // Together with the reference value 0, this discards fully transparent pixels and keeps the
      // faintest visible ones.
      ostrel::graphic::render_state_restorer_t alpha_func(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
      ostrel::graphic::render_state_restorer_t alpha_ref(D3DRS_ALPHAREF, 0);
      // The default drawer draws text alone: the cells under one clip go to
      // the device together.
      std::optional<D3DFontBatch> texts;
      if (DrawItem.target<CMenu2Item::CDefaultDraw>()) texts.emplace();
      float cx = grid_origin.x;
      // Stops at the first column that starts past the view. With an origin of 0, cells 50 wide
      // and a view end of 120, columns start at 0, 50 and 100, and the clip cuts the third.
      for (int c = first_visible.column; c < static_cast<int>(columns.size()) && cx < view_end.x; ++c, cx += cell_w) {
        const std::deque<CMenu2Item>& items = columns[c].items;
        float cy = grid_origin.y;
        for (int r = first_visible.row; r < static_cast<int>(items.size()) && cy < view_end.y; ++r, cy += cell_h)
          DrawItem(*this, CMenu2Item::SDrawParam{style, &items[r], focus, c, r, cx, cy, cell_w, cell_h, &clip});
      }
      if (rt_width != 0.0f && cell_w > 0.0f && first_visible.row < static_cast<int>(row_titles.size())) {
        // Cells still waiting in the batch must go out before the clip changes, or they would be
        // cut by the title rectangle. The column titles below need the same.
        if (texts) texts->Flush();
        clip.set(&clip_row_titles.rect);
        float cy = row_title_origin.y;
        for (int r = first_visible.row; r < static_cast<int>(row_titles.size()) && cy < view_end.y; ++r, cy += cell_h)
          DrawItem(*this, CMenu2Item::SDrawParam{style, &row_titles[r], focus, -1, r, row_title_origin.x, cy,
                                                 rt_width, cell_h, &clip});
      }
      if (ct_height != 0.0f && cell_h > 0.0f) {
        if (texts) texts->Flush();
        clip.set(&clip_column_titles.rect);
        float tx = column_title_origin.x;
        // Titles start from the same first visible index as the cells, which keeps them aligned
        // while scrolling. Row -1 tells the drawer it has a column title, as column -1 does for a
        // row title.
        for (int c = first_visible.column; c < static_cast<int>(columns.size()) && tx < view_end.x; ++c, tx += cell_w)
          DrawItem(*this, CMenu2Item::SDrawParam{style, &columns[c].title, focus, c, -1, tx, column_title_origin.y,
                                                 cell_w, ct_height, &clip});
      }
    }
  }
  if (DrawAfter) {
    ostrel::graphic::texture_restorer_t texture;
    DrawAfter(*this, mask_pass);
  }
}

}  // namespace menu2
