/*
 * Builds and draws text balloons and framed boxes from one texture of 4 by 4 cells. Creation fixes
 * the size of rect, from measured text or a given inner size, and Place then sets it against the
 * anchor. Balloons sit in one shared list from their constructor to Destroy; DrawAll walks that
 * list and skips those marked kDrawn, and ResetAll takes the marks off for the next round. An
 * optional callback hears of a box's creation (0), the start (1) and end (2) of drawing and
 * destruction (3), and can stop the first two by returning non-zero.
 */
#include "ui/balloon.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "ui/graphic/overlay_state_set.h"
#include "ui/graphic/state_restorers.h"
#include "ui/screen_metrics.h"
#include "ui/text_measure.h"

namespace {

constexpr std::size_t kBalloonListLimit = 0x15555555;

std::list<CBalloon*>& Balloons() {
  static std::list<CBalloon*> list;
  return list;
}

// First bytes of two-byte CP932 characters. The scans step over both bytes, since the second may
// look like a mark: in 0x81 0x5B it equals '['.
bool IsBalloonLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Whether byte c ends a line of a balloon's text.
bool IsBalloonBreak(char c, int slashIsText) { return c == '\n' || (c == '/' && !slashIsText); }

char* DuplicateText(const char* text) {
  const std::size_t n = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

CBalloon::CBalloon() {
  // The record starts zero-filled; only the colour is not 0.
  textTime = 0.0;
  ready = noTail = slashIsText = 0;
  flags = 0;
  anchorX = anchorY = contentWidth = contentHeight = 0;
  rect = RECT{};
  lineHeight = 0;
  title = text = nullptr;
  colour = 0xFFFFFFFF;
  callback = nullptr;
  user = nullptr;
  if (Balloons().size() >= kBalloonListLimit) throw std::length_error("list too long");
  // Listed before anything is loaded, so a balloon that fails later must go through Destroy, which
  // unlists it; a bare delete would leave a dangling pointer in the list.
  Balloons().push_back(this);
}

const std::list<CBalloon*>& CBalloon::List() { return Balloons(); }

int CBalloon::CellWidth() const { return frame ? static_cast<int>(frame->imageWidth) / 4 : 0; }
int CBalloon::CellHeight() const { return frame ? static_cast<int>(frame->imageHeight) / 4 : 0; }

bool CBalloon::LoadFrame() {
  return SUCCEEDED(D3DTexture::Get(DataPathA(g_PathTableA, 18, "balloon"), frame.put(), 1, 0, D3DFMT_UNKNOWN,
                                   D3DPOOL_MANAGED)) &&
         frame;
}

CBalloon* CBalloon::Create(int x, int y, const char* text) {
  CBalloon* b = new CBalloon();
  if (!b->CreateText(x, y, text)) {
    b->Destroy();
    return nullptr;
  }
  return b;
}

CBalloon* CBalloon::CreateFrame(int x, int y, int innerWidth, int innerHeight, CBalloonCallback cb, void* userData,
                                std::uint32_t createFlags) {
  CBalloon* b = new CBalloon();
  if (!b->LoadFrame()) {
    b->Destroy();
    return nullptr;
  }
  b->anchorX = x;
  b->anchorY = y;
  b->contentWidth = innerWidth;
  b->contentHeight = innerHeight;
  b->lineHeight = 1;
  b->flags = createFlags;
  // Margin in cells: two, and a third unless centred. With 16-pixel cells an inner size of 100 by
  // 50 gives 132 by 98, or 132 by 82 when centred.
  const int k = (createFlags & kCentred) ? 2 : 3;
  b->rect = RECT{0, 0, innerWidth + 2 * b->CellWidth(), innerHeight + k * b->CellHeight()};
  b->Place();
  b->textTime = 0.0;
  b->ready = 1;
  b->callback = cb;
  b->user = userData;
  // Asked once everything is in place. A refusal ends in Destroy, so the same callback then also
  // receives event 3.
  if (cb && cb(b, 0, nullptr, userData) != 0) {
    b->Destroy();
    return nullptr;
  }
  return b;
}

int CBalloon::CreateText(int x, int y, const char* source) {
  if (!LoadFrame()) return 0;
  D3DFontDesc desc;
  D3DFont::DescInit(&desc);
  desc.logFont.lfHeight = ui::ScreenMetrics().default_text_height;
  desc.logFont.lfWeight = 700;
  D3DFont::GetShared(desc, font.put(), 0);

  const char* s = source ? source : "";
  const std::size_t length = std::strlen(s);
  // Lines and the longest line in bytes, colour tags not counted; beside
  // them the text without tags and breaks, whose first contentWidth bytes
  // give the width.
  int lines = 1, longest = 0, current = 0;
  bool inTag = false;
  std::string plain;
  plain.reserve(length);
  for (std::size_t i = 0; i < length;) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t step = (IsBalloonLead(c) && i + 1 < length) ? 2 : 1;
    // Breaks inside a tag do not count. With '/' as a break, "[r]ab/cde" gives 2 lines, a longest
    // of 3 and the plain text "abcde".
    if (inTag) {
      if (c == ']') inTag = false;
    } else if (c == '[') {
      inTag = true;
    } else if (step == 1 && IsBalloonBreak(static_cast<char>(c), slashIsText)) {
      longest = std::max(longest, current);
      current = 0;
      ++lines;
    } else {
      current += static_cast<int>(step);
      plain.append(s + i, step);
    }
    i += step;
  }
  longest = std::max(longest, current);
  contentHeight = lines;
  contentWidth = longest;
  if (length) {
    std::free(text);
    text = DuplicateText(s);
  }
  anchorX = x;
  anchorY = y;
  // Cleared before Place, which reads kCentred; this also drops kDrawn, so the next DrawAll takes
  // the balloon up.
  flags = 0;

  const std::size_t cut = ui::Cp932Prefix(plain.data(), plain.size(), static_cast<std::size_t>(contentWidth));
  int w = 0, h = 0;
  ui::MeasureText(font, plain.data(), plain.data() + cut, &w, &h);
  if (font && font->shared && font->shared->cellHeight > 0 && (font->shared->desc.flags & D3DFont::kProportional) == 0)
    h = font->shared->cellHeight;
  if (h <= 0 && font) h = font->LineFeed();
  lineHeight = static_cast<int>(h * 1.2);
  const int cw = CellWidth(), ch = CellHeight();
  // With 16-pixel cells, w 100, two lines, no title and lineHeight 19 the balloon is 132 by 70; an
  // icon widens it to 196. Only a title and icon already set by now are counted.
  rect = RECT{0, 0, w + (icon ? 6 : 2) * cw, (contentHeight + (title ? 1 : 0)) * lineHeight + 2 * ch};
  Place();
  textTime = 0.0;
  ready = 1;
  callback = nullptr;
  user = nullptr;
  return 1;
}

void CBalloon::Place() {
  const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
  LONG left = anchorX - w / 2, top;
  if (flags & kCentred) {
    top = anchorY - h / 2;
  } else {
    const LONG ch = CellHeight();
    // Above the anchor if the balloon's height fits there, else below. With h 70, cells of 16,
    // lineHeight 19 and a tail, anchorY 200 gives top 114, leaving 16 pixels under the box for the
    // tail, and anchorY 50 gives 50 + 35 - 16 = 69.
    const LONG base = anchorY >= h ? -h : lineHeight + ch;
    top = noTail == 0 ? anchorY + base - ch : anchorY + base + ch;
  }
  rect = RECT{left, top, left + w, top + h};
}

void CBalloon::DrawPart(const RECT& dest, const RECT* source, bool flip) {
  // Drops frame and tail alike; the text does not pass through here and is still drawn.
  if (flags & kTextOnly) return;
  const float d[4] = {static_cast<float>(dest.left + rect.left), static_cast<float>(dest.top + rect.top),
                      static_cast<float>(dest.right + rect.left), static_cast<float>(dest.bottom + rect.top)};
  if (!source) {
    D3DTexture::Draw(frame, d, nullptr, colour, 0.0f);
    return;
  }
  float s[4] = {static_cast<float>(source->left), static_cast<float>(source->top), static_cast<float>(source->right),
                static_cast<float>(source->bottom)};
  if (flip) std::swap(s[1], s[3]);
  D3DTexture::Draw(frame, d, s, colour, 0.0f);
}

void CBalloon::DrawText(int x, int y, const char* begin, const char* end, std::uint32_t c) {
  if (!font) return;
  const auto draw = [&](float px, float py, std::uint32_t col) {
    font->Draw(px, py, nullptr, 0, begin, end, nullptr, 0, col, nullptr, nullptr, nullptr);
  };
  if (c != 0xFF000000) draw(static_cast<float>(x + 1), static_cast<float>(y + 1), 0xFF000000);
  draw(static_cast<float>(x), static_cast<float>(y), c);
  // Another pass in the same place at a quarter of the alpha: 0xFF40C0FF is drawn again as
  // 0x3F40C0FF. For an alpha below 4 the quarter would be 0.
  if ((c >> 24) >= 4) draw(static_cast<float>(x), static_cast<float>(y), ((c >> 2) & 0x3F000000) | (c & 0x00FFFFFF));
}

int CBalloon::Draw() {
  using namespace ostrel::graphic;
  // Marked before the callback, so a balloon drawn by its owner or stopped by event 1 is not taken
  // up again by DrawAll until ResetAll.
  flags |= kDrawn;
  if (callback && callback(this, 1, nullptr, user) != 0) return 1;
  // Everything the drawing changes comes back, so owners may draw anywhere.
  texture_restorer_t texture;
  fvf_restorer_t fvf;
  sampler_state_restorer_t mip(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
  sampler_state_restorer_t address_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  sampler_state_restorer_t address_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  filter_restorer_t filter(D3DTEXF_POINT);
  render_state_restorer_t blending(D3DRS_ALPHABLENDENABLE, TRUE);
  render_state_restorer_t src_blend(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  render_state_restorer_t dest_blend(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

  // The shifts below last for this drawing only; rect is put back at the end so that Place's
  // position is kept.
  const RECT stored = rect;
  if (!(flags & kUnclamped)) {
    const RECT& screen = ui::ScreenMetrics().screen_rect;
    const auto shift = [this](LONG dx, LONG dy) {
      rect.left += dx, rect.right += dx, rect.top += dy, rect.bottom += dy;
    };
    // Right and bottom are handled after left and top, so they win when the balloon is larger than
    // the screen. On a screen 640 wide, a balloon from 600 to 700 moves to 540 to 640.
    if (rect.left < screen.left) shift(screen.left - rect.left, 0);
    if (rect.right > screen.right) shift(screen.right - rect.right, 0);
    if (rect.top < screen.top) shift(0, screen.top - rect.top);
    if (rect.bottom > screen.bottom) shift(0, screen.bottom - rect.bottom);
  }
  const LONG W = rect.right - rect.left, H = rect.bottom - rect.top;
  const LONG cw = CellWidth(), ch = CellHeight();
  const auto cell = [&](LONG col, LONG row, LONG cols = 1, LONG rows = 1) {
    return RECT{col * cw, row * ch, (col + cols) * cw, (row + rows) * ch};
  };
  // Nine pieces from the texture's first three columns and rows: the corners keep one cell's size,
  // edges and middle are stretched between them. With W 132 and 16-pixel cells the top edge runs
  // from 16 to 116.
  RECT src = cell(0, 0);
  DrawPart(RECT{0, 0, cw, ch}, &src);
  src = cell(2, 0);
  DrawPart(RECT{W - cw, 0, W, ch}, &src);
  src = cell(2, 2);
  DrawPart(RECT{W - cw, H - ch, W, H}, &src);
  src = cell(0, 2);
  DrawPart(RECT{0, H - ch, cw, H}, &src);
  src = cell(1, 0);
  DrawPart(RECT{cw, 0, W - cw, ch}, &src);
  src = cell(1, 2);
  DrawPart(RECT{cw, H - ch, W - cw, H}, &src);
  src = cell(0, 1);
  DrawPart(RECT{0, ch, cw, H - ch}, &src);
  src = cell(2, 1);
  DrawPart(RECT{W - cw, ch, W, H - ch}, &src);
  src = cell(1, 1);
  DrawPart(RECT{cw, ch, W - cw, H - ch}, &src);
  if (noTail == 0) {
    const bool up = (flags & kTailUp) || (!(flags & kTailDown) && anchorY < rect.top);
    src = cell(3, 0, 1, 2);
    // Measured from the shifted rect, so the tail stays centred on anchorX when the box was pushed
    // back onto the screen.
    const LONG left = anchorX - cw / 2 - rect.left;
    const LONG top = up ? -ch - 1 : H - ch;
    DrawPart(RECT{left, top, left + cw, top + 2 * ch}, &src, up);
  }

  int origin[2] = {0, 0};
  {
    // These states hold for title, text and icon; their block ends before event 2, so the callback
    // runs without them.
    render_state_restorer_t z_enable(D3DRS_ZENABLE, FALSE);
    render_state_restorer_t z_write(D3DRS_ZWRITEENABLE, FALSE);
    render_state_restorer_t alpha_test(D3DRS_ALPHATESTENABLE, TRUE);
    render_state_restorer_t alpha_func(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    render_state_restorer_t alpha_ref(D3DRS_ALPHAREF, 0);
    sampler_state_restorer_t clamp_u(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    sampler_state_restorer_t clamp_v(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // A negative textTime holds back title, text and icon and leaves origin at 0, 0 for event 2.
    if (textTime >= 0.0) {
      int x = rect.left + (icon ? 5 : 1) * cw, y = rect.top + ch;
      origin[0] = x;
      origin[1] = y;
      if (title) {
        DrawText(x, y, title, title + std::strlen(title), 0xFF40C0FF);
        y += lineHeight;
      }
      if (text) {
        const char* p = text;
        const char* end = text + std::strlen(text);
        while (p < end) {
          const char* q = p;
          while (q < end && !IsBalloonBreak(*q, slashIsText))
            q += (IsBalloonLead(static_cast<unsigned char>(*q)) && q + 1 < end) ? 2 : 1;
          if (q > p) {
            DrawText(x, y, p, q, 0xFF000000);
            y += lineHeight;
          }
          p = q < end ? q + 1 : q;
        }
      }
      if (icon) {
        const float top = static_cast<float>(rect.bottom - static_cast<int>(ch * 1.4) - 4 * ch);
        const float d[4] = {static_cast<float>(rect.left + cw), top, static_cast<float>(rect.left + 5 * cw),
                            top + 4.0f * static_cast<float>(ch)};
        D3DTexture::Draw(icon, d, nullptr, 0xFFFFFFFF, 0.0f);
      }
    }
  }
  // rect still holds the shifted place here. The balloon must outlive this call, as rect is
  // written straight after it.
  if (callback) callback(this, 2, origin, user);
  rect = stored;
  return 1;
}

void CBalloon::DrawAll() {
  using namespace ostrel::graphic;
  if (Balloons().empty()) return;
  const overlay_state_scope_t overlay_states(
      overlay_state_set_t{FALSE, TRUE, D3DCMP_LESSEQUAL, TRUE, D3DCMP_GREATEREQUAL, 1, D3DTEXF_POINT});
  // A balloon's callback may create or destroy balloons: walk a copy and
  // skip those that left the list.
  const std::list<CBalloon*> snapshot = Balloons();
  // Balloons created during the walk are not in the copy and wait for a later DrawAll.
  for (CBalloon* b : snapshot) {
    if (std::find(Balloons().begin(), Balloons().end(), b) == Balloons().end()) continue;
    if (b->flags & (kDrawn | kOwnerDraws)) continue;
    b->Draw();
  }
}

void CBalloon::ResetAll() {
  for (CBalloon* b : Balloons()) b->flags &= ~kDrawn;
}

void CBalloon::Destroy() {
  frame.reset();
  icon.reset();
  font.reset();
  std::free(title);
  std::free(text);
  title = text = nullptr;
  Balloons().remove(this);
  // By now the balloon is off the list and has lost its texts, font and pictures. The callback
  // must not call Destroy again, since the delete follows.
  if (callback) callback(this, 3, nullptr, user);
  delete this;
}
