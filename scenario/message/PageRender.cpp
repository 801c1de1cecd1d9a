/*
 * Draws the text pages of both message windows. PreparePageTexture builds the texture and planes
 * when they are missing and makes the texture the render target; BreakLine then places one line
 * and hands it to LayoutPage, whose text comes back through DrawLineToPage at once or through
 * QueueTimedChar for later, and ResetRenderTarget ends the drawing. The timed items, their cursor
 * and clock live in the scenario state, while line heights and the mark's position are kept here.
 * Lines have to be laid out in order, since each one's place is summed from the heights before it.
 */
#include "scenario/message/PageRender.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/installed.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/input_info.h"
#include "host/gpu/gpu.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/d3d_texture.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/text/TextLayout.h"
#include "scenario/message/PageLayout.h"
#include "scenario/text/TextFont.h"
#include "scenario/message/PageEndMark.h"
#include "scenario/message/ReadRecords.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/voice/NameTable.h"
#include "scenario/voice/Voice.h"

namespace Script {

namespace {

constexpr std::string_view kIdeographicSpace = "\x81\x40";

struct PageState {
  std::array<std::int32_t, kPageLineLimit> lineHeights{};
  POINT markPos{};
};

PageState& Page() {
  static PageState page;
  return ostrel::restorable_table(page, +[] { return PageState{}; });
}

// The smallest power of two above n (n itself is not enough).
UINT PowerOfTwoAbove(UINT n) {
  // 800 gives 1024 and 1024 gives 2048. The bound on p ends the loop at the top bit, where one
  // more shift would give 0 and never pass n.
  UINT p = 1;
  while (p <= n && p < 0x80000000u) p <<= 1;
  return p;
}

// All four go together, because PreparePageTexture takes a present texture to mean that the planes
// exist too.
void ReleasePage(MessageWindow& w) {
  w.shadowPlane.reset();
  w.maskPlane.reset();
  w.wordPlane.reset();
  w.pageTexture.reset();
}

// One of the three text planes over a rectangle of the page.
com_ptr<D3DPlane> MakeTextPlane(D3DTexture* texture, const RECT& rect, int kind, int window, float x, float y,
                                DWORD src, DWORD dest) {
  D3DPlane* raw = nullptr;
  const HRESULT hr = D3DPlane::CreateFromTexture(texture, &raw, &rect);
  // Attached before the result is tested, so that a plane left behind by a failed call is released
  // as well.
  com_ptr<D3DPlane> plane = com_ptr<D3DPlane>::attach(raw);
  if (FAILED(hr)) return nullptr;
  // Indexed by window, then kind: only windows 0 and 1 and kinds 0 to 2 have a name.
  static const char* const kNames[2][3] = {{"MSG SHADOW", "MSG MASK", "MSG WORD"},
                                           {"UpperMSG SHADOW", "UpperMSG MASK", "UpperMSG WORD"}};
  plane->SetName(kNames[window][kind]);
  plane->x = x;
  plane->y = y;
  plane->srcBlend = src;
  plane->destBlend = dest;
  plane->updateCallback = &PlaneColour;
  // The kind sits in the low byte and the window above it: kind 2 of window 1 gives 0x102.
  plane->updateValue = kind | window << 8;
  plane->flags |= D3DPlane::kPositionDirty | D3DPlane::kColorDirty;
  plane->Update(0);
  return plane;
}

// Black is the blank page: under the planes' blend modes a black pixel neither darkens the picture
// nor adds to it.
void FillPage(MessageWindow& w) {
  if (w.pageTexture) w.pageTexture->ColorFill(nullptr, 0xFF000000);
}

}  // namespace

std::array<std::int32_t, kPageLineLimit>& LineHeights() { return Page().lineHeights; }
POINT& MarkPos() { return Page().markPos; }

std::int32_t PageTop(int window) {
  const MessageWindow& w = GetMessageWindow(window);
  return std::min(w.namePoint.y, w.textPoint.y);
}

// With the name at y 400, the text at 440 and a screen 600 high, the top is 400 and the half 200.
std::int32_t PageHalf(int window) { return Metrics().screenHeight - PageTop(window); }

// A page's text is drawn once into its texture and shown from there in the
// frames after, a save's snapshot among them: while the page is drawn into,
// a run that draws no pixels for its frames draws them (a few letters a
// page), until the render target goes back to the frame.
namespace {
bool g_pageDrawnSeen = false;
bool g_unseenBeforePage = false;
}  // namespace

bool PreparePageTexture() {
  if (!LoadMessageFrame()) return false;
  const int index = CurrentWindowIndex();
  MessageWindow& w = CurrentWindow();
  D3DApplication* app = g_D3DApplication;
  if (!app || !app->device) return false;
  // The setting is saved only at the first call before a reset; a second call would otherwise save
  // the false set here. ResetRenderTarget gives it back, so it is needed after a later failure in
  // this method too.
  if (!g_pageDrawnSeen) {
    g_pageDrawnSeen = true;
    g_unseenBeforePage = host::gpu::pixels_unseen();
    host::gpu::set_pixels_unseen(false);
  }
  const MessageMetrics m = Metrics();
  const std::int32_t half = PageHalf(index);
  if (!w.pageTexture) {
    if (half <= 0) return false;
    UINT width = static_cast<UINT>(std::max<LONG>(1, m.picture.right - m.picture.left));
    UINT height = static_cast<UINT>(2 * half);
    const DWORD caps = app->caps.TextureCaps;
    // For a card that takes only powers of two, 800 by 400 becomes 1024 by 512, and 1024 by 1024
    // if it must be square as well.
    if (caps & D3DPTEXTURECAPS_POW2) {
      width = PowerOfTwoAbove(width);
      height = PowerOfTwoAbove(height);
    }
    if (caps & D3DPTEXTURECAPS_SQUAREONLY) width = height = std::max(width, height);
    D3DTexture* raw = nullptr;
    HRESULT hr = D3DTexture::CreateNew(&raw, width, height, D3DUSAGE_RENDERTARGET, D3DFMT_R5G6B5, D3DPOOL_DEFAULT);
    if (FAILED(hr) || !raw) {
      // Takes over whatever the failed try left and clears raw, so that the second try, in a
      // 32-bit format, starts from null.
      const com_ptr<D3DTexture> failed = com_ptr<D3DTexture>::attach(std::exchange(raw, nullptr));
      hr = D3DTexture::CreateNew(&raw, width, height, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT);
    }
    w.pageTexture = com_ptr<D3DTexture>::attach(raw);
    if (FAILED(hr) || !w.pageTexture) {
      ReleasePage(w);
      return false;
    }
    w.pageTexture->ColorFill(nullptr, 0xFF000000);
    w.pageTexture->SetName(index == 0 ? "MSG" : "UpperMSG");
    const float left = static_cast<float>(m.picture.left);
    const float top = static_cast<float>(PageTop(index));
    // With a half of 200, rows 0 to 199 feed the shadow and the mask and rows 200 to 399 the
    // letters. DrawLineToPage shifts its colour pass by the same PageHalf.
    const RECT upper{0, 0, m.screenWidth, half};
    const RECT lower{0, half, m.screenWidth, 2 * half};
    // This blend keeps the picture times one minus the source: a grey of 0xC0 by itself leaves
    // about a quarter of it. The shadow stands 2 pixels right and down of the mask.
    w.shadowPlane = MakeTextPlane(w.pageTexture.get(), upper, kPlaneShadow, index, left + 2, top + 2, D3DBLEND_ZERO,
                                  D3DBLEND_INVSRCCOLOR);
    w.maskPlane = MakeTextPlane(w.pageTexture.get(), upper, kPlaneMask, index, left, top, D3DBLEND_ZERO,
                                D3DBLEND_INVSRCCOLOR);
    w.wordPlane = MakeTextPlane(w.pageTexture.get(), lower, kPlaneWord, index, left, top, D3DBLEND_ONE, D3DBLEND_ONE);
    if (!w.shadowPlane || !w.maskPlane || !w.wordPlane) {
      ReleasePage(w);
      return false;
    }
  }
  if (FAILED(app->SetRenderTarget(w.pageTexture.get()))) return false;
  IDirect3DDevice9* d = app->device;
  // Texels are taken unfiltered, and with the depth test off later letters land over earlier ones
  // in the order of the calls.
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  return true;
}

void ResetRenderTarget() {
  if (g_D3DApplication && g_D3DApplication->device) g_D3DApplication->SetRenderTarget(nullptr);
  // Without a page begun since the last reset there is nothing to give back, and the setting stays
  // as it is.
  if (g_pageDrawnSeen) {
    g_pageDrawnSeen = false;
    host::gpu::set_pixels_unseen(g_unseenBeforePage);
  }
}

bool BreakLine(std::string_view text, std::size_t& position, D3DCOLOR& colourIO, bool& firstOfPage, bool nameMode,
               TextFont* font, bool firstPiece) {
  MessageWindow& w = CurrentWindow();
  ScenarioState& s = GetScenarioState();
  const MessageMetrics m = Metrics();
  std::string lineBuffer;
  if (w.pageLines < 0) w.pageLines = 0;
  // A caller that draws the name first must pass false for the text after it: a name adds no line,
  // so the page would still count as fresh and the fill would wipe the name. Old timed items are
  // dropped here, or they would be drawn into the new page.
  if (firstOfPage) {
    firstOfPage = w.pageLines == 0;
    if (firstOfPage) {
      FillPage(w);
      s.autoWaitMs = static_cast<std::uint32_t>(MessageValues().MsgAutoInterval);
      ClearTimedText();
    }
  }
  if (!font) font = w.textFont.get();

  int x = 0, y = 0;
  D3DCOLOR colour = w.textColour;
  // Declared out here because source only views it, and the layout reads source after the branch
  // has ended.
  std::string nameLine;
  std::string_view source;
  if (nameMode) {
    if (text.empty()) return true;
    const NameTableRecord& style = LoadNameTable(std::string(text).c_str());
    nameLine = NameLine(style, std::string(text).c_str());
    const int width = font ? font->Width(nameLine) : 0;
    // Centred on the name point, then moved by whole line heights: point 200, width 96, line
    // height 24 and shift 1 give 200 - 48 + 24 = 176.
    x = w.namePoint.x - width / 2 + m.lineH * style.shift;
    // A name point below the text point lies that far below the page's top.
    y = w.namePoint.y <= w.textPoint.y ? 0 : w.namePoint.y - w.textPoint.y;
    colour = style.colour;
    source = nameLine;
  } else {
    // Steps past the end as the layout does when it meets it: position 10 in a text of 10 bytes
    // becomes 11, and no line is added.
    if (position >= text.size()) {
      position += 1;
      return true;
    }
    // This value places the line by the window's own text point. One line height to the left makes
    // room for the indent column, two more for a face on the right: point 200 and line height 24
    // give 176, or 128 with the face.
    if (s.textDrawPointX == 0x7FFFFFFF) {
      x = w.textPoint.x - m.lineH - (w.facePlane && w.faceOnRight ? 2 * m.lineH : 0);
      y = m.lineH / 2 + (w.namePoint.y < w.textPoint.y ? w.textPoint.y - w.namePoint.y : 0);
    } else {
      x = static_cast<int>(m.scale * 0.25);
      y = x + 4 * m.lineH / 9;
    }
    auto& heights = LineHeights();
    const int height = (font ? font->CellHeight() : m.lineH) + (m.pitch - m.lineH);
    if (w.pageLines < kPageLineLimit) heights[static_cast<std::size_t>(w.pageLines)] = height;
    // Lines past the last entry go on at the height of the line that asks.
    std::int64_t below = 0;
    // With 12 lines on the page, the ten kept heights are summed and two more of this line's
    // height are added below.
    for (std::int32_t i = 0; i < std::min(w.pageLines, kPageLineLimit); ++i) below += heights[static_cast<std::size_t>(i)];
    if (w.pageLines > kPageLineLimit) below += static_cast<std::int64_t>(w.pageLines - kPageLineLimit) * height;
    // Summed in 64 bits and capped, so that a very large line count cannot overflow y.
    y = static_cast<int>(std::min<std::int64_t>(y + below, INT32_MAX));
    // Follows the mark made last by MarkTextRead, which therefore has to come before the page is
    // laid out.
    if (MessageValues().MsgAlreadyColor && !PageUnread()) colour = 0xFF00C0FF;

    source = text.substr(position);
    // The indent column: an ideographic space, unless the line opens with
    // a bracket (which then stands in the indent column) or a continuation
    // opens with the space itself.
    const std::string_view first = source.substr(0, host::text::char_length(source, 0));
    if (!IsLineEndProhibited(first) || (firstPiece && first == kIdeographicSpace)) {
      lineBuffer = kIdeographicSpace;
    } else if (font && font->Proportional()) {
      // The opening character ends where the indent column ends.
      x += font->Width(kIdeographicSpace) - font->Width(first);
    }
  }

  // A name, and text passed by skip or wheel, is drawn whole at once instead of being queued.
  const bool timed = !nameMode && !IsSkipKeyHeld() && !IsWheelAdvance();
  const bool faceShown = static_cast<bool>(w.facePlane);
  const std::size_t before = position;
  // The layout adds the bytes it used, so starting from position yields the next position
  // directly, although source is already cut there.
  std::size_t consumed = nameMode ? 0 : position;
  const bool result = LayoutPage(x, y, source, consumed, lineBuffer, colour, &colourIO, !nameMode, &DrawLineToPage,
                                 font, timed, faceShown, w.pageLines + 1);
  if (nameMode) {
    position = before;
  } else {
    position = consumed;
    ++w.pageLines;
  }

  const MessageSettings& settings = MessageValues();
  if (!GetVoicePlayback().started && settings.MsgAutoNoVoiceToSkip) {
    s.autoWaitMs = 1;
  } else {
    // Half a unit for each byte, so a two-byte character adds one unit: 40 bytes at 50 add 1000.
    // The sum runs on over the page's lines from the interval set at its start.
    s.autoWaitMs += static_cast<std::uint32_t>(static_cast<std::int64_t>(lineBuffer.size()) * settings.MsgAutoUnit / 2);
  }
  return result;
}

// Needs the page texture as render target. The half is that of the window current when this runs,
// so an item drawn later from the queue needs the same window current.
void DrawLineToPage(int x, int y, TextFont* font, D3DCOLOR colour, D3DCOLOR* colourIO, const std::string& text) {
  if (!font) return;
  if (!MessageFrameLoaded()) LoadMessageFrame();
  IDirect3DDevice9* d = g_D3DApplication ? g_D3DApplication->device : nullptr;
  DWORD alphaRef = 0;
  if (d) {
    d->GetRenderState(D3DRS_ALPHAREF, &alphaRef);
    d->SetRenderState(D3DRS_ALPHAREF, 1);
  }
  const float fx = static_cast<float>(x);
  font->Draw(fx, static_cast<float>(y), text, 0xFFC0C0C0, kShapePass, 0, nullptr);
  D3DCOLOR after = 0;
  const D3DCOLOR carried = colourIO ? *colourIO : 0;
  // Only this pass takes and returns the carried colour; the shape pass always draws in grey. A
  // line at y 52 with a half of 200 goes to row 252.
  font->Draw(fx, static_cast<float>(y + PageHalf(CurrentWindowIndex())), text, colour, kColourPass, carried, &after);
  if (colourIO) *colourIO = after;
  if (d) d->SetRenderState(D3DRS_ALPHAREF, alphaRef);
}

void QueueTimedChar(const DrawLineFn& drawLine, int x, int y, TextFont* font, D3DCOLOR colour,
                    const std::string& text, bool addTime) {
  ScenarioState& s = GetScenarioState();
  // The item shares the font and copies the text, since both may be gone from the caller by the
  // time it is drawn.
  const com_ptr<TextFont> held = com_ptr<TextFont>::share(font);
  s.timedTextEvents.push_back({s.revealCursor, [drawLine, x, y, held, colour, text] {
                                 drawLine(x, y, held.get(), colour, nullptr, text);
                               }});
  // With a character time of 50, three characters are due at 0, 50 and 100; one queued without
  // addTime shares its due time with the next.
  if (addTime) s.revealCursor += CharTime();
  // The mark moves when the character is queued, so it stands at the end of the text before the
  // reveal gets there.
  FollowMark(x, y, font, text);
}

void FollowMark(int x, int y, const TextFont* font, std::string_view text) {
  // The backlog window lays out its own rows; the mark stays with the page.
  if (CBacklog::GetInstance().Window()) return;
  const int h = font && font->Height() ? font->Height() : Metrics().lineH;
  POINT& mark = MarkPos();
  // Two bytes count as one character as wide as the font is high: 10 bytes at x 100 and height 24
  // give 5.75 * 24 + 100 = 238.
  mark.x = static_cast<LONG>((static_cast<double>(text.size() / 2) + 0.75) * h + x);
  mark.y = y + (font ? font->MarkOffset() : 0);
}

// The three belong together: due times start again from 0, so the clock they are measured by has
// to as well.
void ClearTimedText() {
  ScenarioState& s = GetScenarioState();
  s.timedTextEvents.clear();
  s.revealCursor = 0;
  s.timedTextClock = 0;
}

}  // namespace Script
