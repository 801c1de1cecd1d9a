// Drawing of the list menus: background, frame, scroll parts, the pulsing
// cursor bar and the rows; DrawAll stacks every menu in depth.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/main_window.h"
#include "core/devices.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_texture.h"
#include "ui/graphic/overlay_state_set.h"
#include "ui/graphic/state_restorers.h"
#include "ui/list_menu/list_menu.h"
#include "ui/list_menu/list_menu_state.h"
#include "ui/menu2/bokeh.h"
#include "ui/screen_metrics.h"
#include "ui/text_measure.h"

namespace {

using ui::list_menu_detail::Shared;

// Compares addresses without reading through the pointer, so it may be asked about a menu that a
// callback has already deleted.
bool DrawnMenuAlive(const CMenu* m) {
  const auto& list = Shared().menus;
  return std::find(list.begin(), list.end(), m) != list.end();
}

// The first four numbers are the target edges on the screen, the next four the source edges in the
// picture's pixels. A missing picture draws nothing, so callers need not check.
void DrawPicture(D3DTexture* t, double l, double tp, double r, double b, double sl, double st, double sr, double sb,
                 std::uint32_t colour) {
  if (!t) return;
  const float dest[4] = {static_cast<float>(l), static_cast<float>(tp), static_cast<float>(r), static_cast<float>(b)};
  const float src[4] = {static_cast<float>(sl), static_cast<float>(st), static_cast<float>(sr), static_cast<float>(sb)};
  D3DTexture::Draw(t, dest, src, colour, 0.0f);
}

int Round(double v) { return static_cast<int>(std::lround(v)); }

// Point sampling keeps pixels sharp but suits only an unscaled picture, so both the screen scale
// and the menu's scale must be exactly 1.
DWORD MenuFilter(double s) {
  return ui::ScreenMetrics().screen_scale == 1.0 && s == 1.0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
}

}  // namespace

// Draws the background and then the frame around listRect. The scale s applies to the border on
// the screen, while the source coordinates stay in unscaled picture pixels.
void CMenu::DrawFrame(double s) {
  const MainFrameMetrics& m = ListMenuFrameMetrics();
  const double L = listRect.left, T = listRect.top, R = listRect.right, B = listRect.bottom;
  const double ew = s * edgeWidth, eh = s * edgeHeight;
  if (!(flags & kNoBackground)) {
    const int w = listRect.right - listRect.left, h = listRect.bottom - listRect.top;
    const double sl = m.values[2], st = m.values[3];
    // The source is as large as the unscaled menu, not the picture, so it may run past the
    // picture's edge; the wrapped addressing set in Draw then repeats the picture as tiles.
    const double sr = w + 2.0 * edgeWidth - m.values[4], sb = h + 2.0 * edgeHeight - m.values[5];
    const double dl = L - ew + s * sl, dt = T - eh + s * st, dr = R + ew - s * m.values[4], db = B + eh - s * m.values[5];
    if (flags & kBokeh) {
      const RECT area{Round(dl), Round(dt), Round(dr), Round(db)};
      // The top byte of frameColour is its alpha, so 0x80 gives a strength of 128 / 255, about
      // 0.5. The bokeh goes first and the background picture is blended over it.
      menu2::DrawBokeh(bokeh, area, static_cast<float>((frameColour >> 24) / 255.0));
      flags |= kBokehMade;
    } else {
      bokeh.reset();
      flags &= ~kBokehMade;
    }
    DrawPicture(pictures[0], dl, dt, dr, db, sl, st, sr, sb, frameColour);
  }
  if (flags & kNoEdges) return;
  // One picture holds all four corners, each taken from its own corner of the picture and placed
  // outside listRect.
  if (D3DTexture* c = pictures[3]) {
    const double pw = c->imageWidth, ph = c->imageHeight, cw = s * cornerWidth, ch = s * cornerHeight;
    DrawPicture(c, L - cw, T - ch, L, T, 0, 0, cornerWidth, cornerHeight, frameColour);
    DrawPicture(c, R, T - ch, R + cw, T, pw - cornerWidth, 0, pw, cornerHeight, frameColour);
    DrawPicture(c, L - cw, B, L, B + ch, 0, ph - cornerHeight, cornerWidth, ph, frameColour);
    DrawPicture(c, R, B, R + cw, B + ch, pw - cornerWidth, ph - cornerHeight, pw, ph, frameColour);
  }
  // The left and right strips share this picture and are stretched over the list's height; the
  // next picture does the same for top and bottom over its width.
  if (D3DTexture* e = pictures[1]) {
    const double pw = e->imageWidth, ph = e->imageHeight;
    DrawPicture(e, L - ew, T, L, B, 0, 0, edgeWidth, ph, frameColour);
    DrawPicture(e, R, T, R + ew, B, pw - edgeWidth, 0, pw, ph, frameColour);
  }
  if (D3DTexture* e = pictures[2]) {
    const double pw = e->imageWidth, ph = e->imageHeight;
    DrawPicture(e, L, T - eh, R, T, 0, 0, pw, edgeHeight, frameColour);
    DrawPicture(e, L, B, R, B + eh, 0, ph - edgeHeight, pw, ph, frameColour);
  }
}

void CMenu::DrawScrollParts(double s) {
  // Cleared first because the input code tests clicks against these rectangles: a part that is not
  // drawn this time must not be hit.
  upArrow = downArrow = thumb = RECT{};
  D3DTexture* p = pictures[4];
  if (items.size() < 2 || !p) return;
  const MainFrameMetrics& m = ListMenuFrameMetrics();
  // The picture is a grid of two by two cells: thumb ends at top left, thumb body at top right,
  // down arrow at bottom left, up arrow at bottom right.
  const int cw = static_cast<int>(p->imageWidth / 2), ch = static_cast<int>(p->imageHeight / 2);
  const double scw = s * cw, sch = s * ch;
  const int listHeight = listRect.bottom - listRect.top, width = listRect.right - listRect.left;
  const bool showsAll = autoHeight <= listHeight;
  if (!(flags & (kInert | kNoThumb | kNoCursor)) && !showsAll) {
    const int range = autoHeight - listHeight;
    // The share of the hidden height already scrolled places the thumb. With 300 of content in a
    // list of 100, a scroll of 50 gives 50 / 200 = 0.25, and a body 16 high then sits 0.25 * 84 =
    // 21 below its highest place.
    const double share = static_cast<double>(scroll) / (range < 2 ? 1 : range);
    const double x = listRect.right + Round(s * m.values[6]);
    const double y = listRect.top + Round(s * m.values[7]) + share * (listHeight - sch);
    DrawPicture(p, x, y - sch / 2, x + scw, y, 0, 0, cw, ch / 2.0, frameColour);
    DrawPicture(p, x, y, x + scw, y + sch, cw, 0, 2.0 * cw, ch, frameColour);
    DrawPicture(p, x, y + sch, x + scw, y + sch * 1.5, 0, ch / 2.0, cw, ch, frameColour);
    // The area to grab is half a cell larger on each side than what is drawn, which makes the
    // thumb easier to catch.
    thumb = RECT{Round(x - scw / 2), Round(y - sch / 2 - sch / 2), Round(x + scw + scw / 2), Round(y + sch * 1.5 + sch / 2)};
  }
  const bool noArrows = (flags & (kInert | kNoArrows | kNoCursor)) != 0;
  const double middle = listRect.left + width / 2 - scw / 2;
  // Also true when everything fits, since the right side is then zero or negative; a list without
  // scrolling shows no down arrow.
  const bool showsEnd = scroll >= autoHeight - listHeight;
  if (!noArrows && !showsEnd && current < static_cast<int>(items.size()) - 1) {
    const double l = middle + static_cast<int>(s * m.values[10]) + downOffset.x;
    const double t = listRect.bottom + static_cast<int>(s * m.values[11]) + downOffset.y;
    DrawPicture(p, l, t, l + scw, t + sch, 0, ch, cw, 2.0 * ch, frameColour);
    downArrow = RECT{Round(l), Round(t), Round(l + scw), Round(t + sch)};
  }
  if (!noArrows && scroll >= 1 && current >= 1) {
    const double l = middle + static_cast<int>(s * m.values[8]) + upOffset.x;
    // The up arrow is placed by its bottom edge and the down arrow by its top edge, so both grow
    // away from the list when scaled.
    const double b = listRect.top + static_cast<int>(s * m.values[9]) + upOffset.y;
    DrawPicture(p, l, b - sch, l + scw, b, cw, ch, 2.0 * cw, 2.0 * ch, frameColour);
    upArrow = RECT{Round(l), Round(b - sch), Round(l + scw), Round(b)};
  }
}

// Picks the font for a row: the menu's own if the text fits or fitting is off, else a smaller one.
// The reduced font is made once per row and returned from then on without comparing sizes again.
D3DFont* CMenu::RowFont(std::size_t index, int textWidth, int textHeight, int visibleHeight) {
  const int listWidth = listRect.right - listRect.left;
  if (!fitText || (textWidth <= listWidth && textHeight <= visibleHeight)) return font;
  if (itemFonts[index]) return itemFonts[index];
  LOGFONTA reduced = fontDesc;
  // A width of 0 lets the system choose, which leaves nothing to scale, so half the height stands
  // in for it. Height 25 gives 12, and a text 300 wide in a list of 200 reduces that to 8.
  const LONG baseWidth = fontDesc.lfWidth ? fontDesc.lfWidth : fontDesc.lfHeight / 2;
  const double rw = textWidth > listWidth && textWidth > 0 ? static_cast<double>(listWidth) / textWidth : 1.0;
  const double rh = textHeight > visibleHeight && textHeight > 0 ? static_cast<double>(visibleHeight) / textHeight : 1.0;
  reduced.lfWidth = std::max<LONG>(static_cast<LONG>(baseWidth * rw), 1);
  // At least 1, because a height of 0 would ask for the default size instead of a tiny one.
  reduced.lfHeight = std::max<LONG>(static_cast<LONG>(fontDesc.lfHeight * rh), 1);
  D3DFont::GetSharedFromLogFont(reduced, itemFonts[index].put(), 0, 0);
  return itemFonts[index] ? itemFonts[index] : font;
}

void CMenu::DrawRows() {
  using namespace ostrel::graphic;
  ui::list_menu_detail::shared_t& st = Shared();
  const int row = std::max(rowHeight, 1);
  // Without smooth scrolling the rows snap to whole ones: a scroll of 50 with rows of 30 draws as
  // if it were 30.
  const int first = (flags & kSmooth) ? scroll : scroll / row * row;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const long long top = static_cast<long long>(listRect.top) + static_cast<long long>(i) * row - first;
    if (top + row <= listRect.top) continue;
    if (top >= listRect.bottom) break;
    // The part of the row inside the list; the bar and the text are placed in this band, while the
    // callback below gets the unclipped row.
    const int vt = static_cast<int>(std::max<long long>(top, listRect.top));
    const int vb = static_cast<int>(std::min<long long>(top + row, listRect.bottom));
    CMenuItem* item = items[i];
    if (static_cast<int>(i) == current && st.active == this && !(flags & (kInert | kNoCursor)) &&
        !(item->flags & CMenuItem::kNoBar)) {
      const RECT bar{listRect.left, vt, listRect.right, vb};
      {
        // With the source factor set in Draw, this adds the bar's light to what is behind it. The
        // alpha test must be off, or the faint phases of the pulse could be dropped entirely.
        render_state_restorer_t dest(D3DRS_DESTBLEND, D3DBLEND_ONE);
        render_state_restorer_t z(D3DRS_ZENABLE, FALSE);
        render_state_restorer_t alpha(D3DRS_ALPHATESTENABLE, FALSE);
        // The alpha runs from 255 at time 0 to 0 at about 0.79 and back to 255 at about 1.57,
        // which gives an even pulse without a sign.
        const std::uint32_t a = static_cast<std::uint32_t>(std::fabs(std::cos(2.0 * st.blink)) * 255.0);
        if (g_D3DApplication) g_D3DApplication->ColorFillI(&bar, (a << 24) + 0xA0);
      }
      if (flags & kMovePointer) {
        const int middle = (vt + vb) / 2;
        if ((flags & (kPointerFollows | kPointerOnce)) && st.drag == 0) {
          // Moves the real pointer at once to the right end of the bar; a single request is used
          // up here, while kPointerFollows stays in force.
          POINT to{bar.right - 1, middle};
          if (g_MainWindow) ClientToScreen(g_MainWindow, &to);
          SetCursorPos(to.x, to.y);
          flags &= ~kPointerOnce;
        } else {
          int px = 0, py = 0;
          if (!ostrel::core::cursor_client_position(px, py)) px = bar.left + 8;
          // Keeps the pointer's own column where possible, 8 pixels inside the bar; on a bar
          // narrower than 16 the left limit wins.
          ui::SetCursorTarget(std::max<int>(bar.left + 8, std::min<int>(px, bar.right - 8)), middle);
        }
      }
    }
    CMenuItemDraw d{};
    d.index = static_cast<int>(i);
    d.rect = RECT{listRect.left, static_cast<LONG>(top), listRect.left + item->textBox.right, static_cast<LONG>(top + row)};
    d.item = item;
    d.flags = item->flags;
    d.text = item->text;
    d.colour = item->colour;
    d.tip = item->tip;
    d.value = item->value;
    d.textLeft = item->textBox.left;
    d.textTop = item->textBox.top;
    d.textRight = item->textBox.right;
    // A nonzero answer means the callback has dealt with the row, so the default text is left out.
    // If it deleted the menu, even the loop's condition would read freed memory, hence the return.
    if (Notify(16, reinterpret_cast<intptr_t>(&d)) != 0) {
      if (!DrawnMenuAlive(this)) return;
      continue;
    }
    if (!DrawnMenuAlive(this) || !font || !item->text) {
      if (!DrawnMenuAlive(this)) return;
      continue;
    }
    const char* end = item->text + std::strlen(item->text);
    int tw = item->textBox.right, th = 0;
    if (fitText) ui::MeasureText(font, item->text, end, &tw, &th);
    D3DFont* f = RowFont(i, tw, th, vb - vt);
    if (f != font) ui::MeasureText(f, item->text, end, &tw, &th);
    // Centres by the menu's largest line count, so rows with one line start at the same offset as
    // those with more. A band of 30 with a line feed of 24 and one line leaves 3 above the text.
    const int y = vt + (vb - vt - f->LineFeed() * linesPerRow) / 2;
    int x = listRect.left;
    if (item->flags & CMenuItem::kCentred) x += (listRect.right - listRect.left - tw) / 2;
    else if (item->flags & CMenuItem::kRight) x = listRect.right - tw;
    f->Draw(static_cast<float>(x), static_cast<float>(y), nullptr, 0, item->text, end, nullptr, 0, item->colour, nullptr,
            nullptr, nullptr);
  }
}

// Draws this menu at the current depth. Returns 0 when it is hidden, inert, refused by its
// callback or left without a font, and 1 otherwise, even if the menu was deleted while its rows
// were drawn.
int CMenu::Draw() {
  using namespace ostrel::graphic;
  if (flags & kHidden) return 0;
  // Marked before anything can refuse, so DrawAll does not try the same menu twice. Input clears
  // the mark, so it has to run between two frames.
  flags |= kDrawn;
  if (flags & kInert) {
    flags &= ~kMovePointer;
    return 0;
  }
  // The callback must run before the liveness check, because it may delete the menu.
  if (Notify(15, 0) != 0 || !DrawnMenuAlive(this)) return 0;
  {
    // Everything the drawing changes comes back, so a menu may be drawn anywhere.
    texture_restorer_t texture;
    fvf_restorer_t fvf;
    sampler_state_restorer_t address_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    sampler_state_restorer_t address_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    render_state_restorer_t blending(D3DRS_ALPHABLENDENABLE, TRUE);
    render_state_restorer_t src_blend(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    render_state_restorer_t dest_blend(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (!font && !items.empty()) {
      D3DFont::GetSharedFromLogFont(fontDesc, font.put(), 0, 0);
      if (!font) return 0;
    }
    // The frame pictures are meant for rows 30 high: rows of 45 draw the border and scroll parts
    // at 1.5 times their size.
    const double s = rowHeight / 30.0;
    filter_restorer_t filter(MenuFilter(s));
    {
      // The background tiles: wrapped addressing from here on.
      sampler_state_restorer_t wrap_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
      sampler_state_restorer_t wrap_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
      DrawFrame(s);
      DrawScrollParts(s);
      // Lets through nearly transparent pixels, such as the soft edges of letters, which the limit
      // of 0x60 set in DrawAll would cut off.
      render_state_restorer_t alpha_ref(D3DRS_ALPHAREF, 1);
      DrawRows();
      // No member may be touched from here on if the menu is gone; the restorers hold no part of
      // it and still put the states back.
      if (!DrawnMenuAlive(this)) return 1;
    }
  }
  flags &= ~kMovePointer;
  // Sent after the inner scope has closed, so the callback finds the device states as they were
  // before this menu.
  Notify(18, 0);
  return 1;
}

void CMenu::DrawAll() {
  using namespace ostrel::graphic;
  ui::list_menu_detail::shared_t& st = Shared();
  if (st.menus.empty()) return;
  IDirect3DDevice9* device = restorer_device();
  // Clears the depth only and keeps the picture already drawn; 1.0 is the farthest value, so the
  // menus pass the less-or-equal test.
  if (device) device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  draw_depth_restorer_t depth;
  const overlay_state_scope_t overlay_states(
      overlay_state_set_t{TRUE, TRUE, D3DCMP_LESSEQUAL, TRUE, D3DCMP_GREATEREQUAL, 0x60, MenuFilter(1.0)});
  g_2DDepth = 0.01f;
  const auto drawActive = [&st] {
    CMenu* active = st.active;
    if (!active) return;
    active->Draw();
    // Drawing may hand the active role to another menu; that one is drawn as well, so the frame
    // does not miss it.
    if (st.active && st.active != active && !(st.active->flags & kDrawn)) st.active->Draw();
  };
  // An active menu in group 0 goes first at the nearest depth, and the later ones fail the depth
  // test where it has written. One in another group waits until the end.
  const bool activeFirst = st.active && st.active->group == 0;
  if (activeFirst) drawActive();
  // Callbacks may make or delete menus: walk a copy and skip those that left.
  const std::list<CMenu*> snapshot = st.menus;
  int previousGroup = 0;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    CMenu* m = *it;
    if (!DrawnMenuAlive(m) || (m->flags & (kDrawn | kHidden))) continue;
    if (!activeFirst && m == st.active) continue;
    // Newest menus come first and each goes 0.01 farther back, except neighbours in the same
    // positive group. Groups 0, 2, 2 get the depths 0.02, 0.03, 0.03.
    if (!(m->group > 0 && m->group == previousGroup)) g_2DDepth += 0.01f;
    previousGroup = m->group;
    m->Draw();
  }
  if (!activeFirst && st.active && !(st.active->flags & (kDrawn | kHidden))) {
    // Back to the nearest depth, so the active menu lies over all others although it is drawn
    // last.
    g_2DDepth = 0.01f;
    drawActive();
  }
  if (device) {
    // Prepares for the code 19 callbacks below: what they draw leaves the depth buffer alone and
    // is not cut by the alpha test.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHAREF, 0x60);
  }
  // Copied again because the drawing above may have added or removed menus, and these callbacks
  // may do so too.
  const std::list<CMenu*> overlay = st.menus;
  for (auto it = overlay.rbegin(); it != overlay.rend(); ++it)
    if (DrawnMenuAlive(*it) && !((*it)->flags & kHidden)) (*it)->Notify(19, 0);
}
