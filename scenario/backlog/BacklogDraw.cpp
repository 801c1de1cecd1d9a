// The backlog window's drawing: the dimmed scene and the four rows rendered
// once into the page picture and drawn from it until the rows change, the
// highlight over the cursor's quarter, the scroll controls and the voice
// marks, all fading in and out over 0.2 s.
#include <algorithm>
#include <cfloat>
#include <optional>
#include <string>
#include <string_view>

#include "core/sound/sound.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/backlog/BacklogWindow.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/text/WindowFont.h"
#include "scenario/text/TextLayout.h"
#include "scenario/text/TextFont.h"
#include "scenario/sprites/ISprite.h"
#include "scenario/voice/NameTable.h"

namespace Script {

namespace {

constexpr int kVoiceSpritePathRow = 6;
constexpr std::string_view kRowIndentSpace = "\x81\x40";
constexpr const char* kVoiceNoteMark = "\x81\xF4";  // "♪"
constexpr DWORD kVoiceMarkFlags = 25;

// Truncates toward zero, then clamps into a byte, so a fade of 0.75 (191.25) becomes 191 and a
// value outside the range cannot spill into the colour bits when it is shifted into place.
int BacklogAlpha255(double v) { return std::clamp(static_cast<int>(v), 0, 255); }

// A plain coloured quad from (left, top) to (right, bottom), screen pixels.
com_ptr<D3DPlane> BacklogColourQuad(float left, float top, float right, float bottom, D3DCOLOR colour, const char* name) {
  // Without a device the result is null, and so it is when the vertex buffer fails. Callers test
  // the pointer before they draw.
  if (!g_D3DApplication || !g_D3DApplication->device) return nullptr;
  // The vertices follow triangle-strip order, upper left, upper right, lower left, lower right, so
  // four of them make the two triangles. They are already in screen coordinates, with a z of 0 and
  // a reciprocal w of 1.
  const TVertex quad[4] = {
      {left, top, 0, 1, colour, 0, 0},
      {right, top, 0, 1, colour, 1, 0},
      {left, bottom, 0, 1, colour, 0, 1},
      {right, bottom, 0, 1, colour, 1, 1},
  };
  // attach takes over the reference that new made, so the early return below releases the plane
  // instead of leaking it.
  com_ptr<D3DPlane> plane = com_ptr<D3DPlane>::attach(new D3DPlane());
  if (FAILED(plane->CreateVB(D3DPT_TRIANGLESTRIP, D3DPlane::kFvf, quad, 4, 0, D3DPOOL_MANAGED))) return nullptr;
  plane->SetName(name);
  plane->color = colour;
  return plane;
}

void SetBacklogPlaneAlpha(D3DPlane& plane, int alpha) {
  // Swaps the top byte alone and keeps the colour. The dirty flag has to go with it, since writing
  // the field does not by itself tell the plane that its vertices are out of date.
  plane.color = (plane.color & 0x00FFFFFFu) | static_cast<D3DCOLOR>(alpha) << 24;
  plane.flags |= D3DPlane::kAlphaDirty;
}

void DrawBacklogPlane(D3DPlane* plane, int alpha) {
  if (!plane) return;
  SetBacklogPlaneAlpha(*plane, alpha);
  plane->Draw(true);
}

// Whether the voice mark's sprite file exists: looked up once per run.
bool VoiceSpriteExists() {
  // Empty means not looked up yet. The restore handler, registered once through the comma
  // expression below, empties it again, so the first call after a restore asks the disk anew.
  static std::optional<bool> exists;
  static const bool registered = (ostrel::on_restore([] { exists.reset(); }), true);
  (void)registered;
  if (!exists) {
    const char* path = DataPathA(g_PathTableA, kVoiceSpritePathRow, kBacklogVoiceSprite);
    exists = path && FileExists(path, nullptr, nullptr);
  }
  return *exists;
}

// A copy of the picture area of the back buffer into the target.
bool CopySceneToPage(D3DTexture* target, const RECT& picture) {
  // The device is used unchecked here: Draw calls this after its own test for a null device.
  IDirect3DDevice9* d = g_D3DApplication->device;
  IDirect3DTexture9* texture = target ? target->Texture2D() : nullptr;
  if (!texture) return false;
  com_ptr<IDirect3DSurface9> back, level;
  if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, back.put())) ||
      FAILED(texture->GetSurfaceLevel(0, level.put())))
    return false;
  // With no target rectangle the picture area fills the whole texture level. MakeWindow sizes the
  // page to the picture, so the copy is pixel for pixel and needs no filtering. On failure the
  // caller fills the page with black.
  return SUCCEEDED(d->StretchRect(back.get(), &picture, level.get(), nullptr, D3DTEXF_POINT));
}

}  // namespace

int& BacklogTextAlpha() {
  // Shared by Draw, which sets it before text is drawn, and DrawShadowedText, which is handed to
  // LayoutLine as a callback and has no parameter for the fade.
  static int alpha = 255;
  return ostrel::restorable_table(alpha, +[] { return 255; });
}

BacklogRenderStates::BacklogRenderStates() {
  IDirect3DDevice9* d = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!d) return;
  static constexpr D3DRENDERSTATETYPE kRender[9] = {
      D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,     D3DRS_DESTBLEND,      D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF,
      D3DRS_ALPHAFUNC,        D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA};
  // Values are stored by position alone, so this list and the one in the destructor must keep the
  // same states in the same order.
  for (std::size_t i = 0; i < render_.size(); ++i) d->GetRenderState(kRender[i], &render_[i]);
  d->GetSamplerState(0, D3DSAMP_MINFILTER, &sampler_[0]);
  d->GetSamplerState(0, D3DSAMP_MAGFILTER, &sampler_[1]);
  d->GetSamplerState(0, D3DSAMP_MIPFILTER, &sampler_[2]);
  // Set last and only with a device; the destructor then writes nothing back when nothing was
  // read.
  saved_ = true;
}

BacklogRenderStates::~BacklogRenderStates() {
  IDirect3DDevice9* d = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!d || !saved_) return;
  static constexpr D3DRENDERSTATETYPE kRender[9] = {
      D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,     D3DRS_DESTBLEND,      D3DRS_ALPHATESTENABLE, D3DRS_ALPHAREF,
      D3DRS_ALPHAFUNC,        D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA};
  for (std::size_t i = 0; i < render_.size(); ++i) d->SetRenderState(kRender[i], render_[i]);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, sampler_[0]);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, sampler_[1]);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, sampler_[2]);
}

void DrawShadowedText(int x, int y, TextFont* font, std::uint32_t colour, std::uint32_t* colourIO,
                      const std::string& text) {
  if (!font) return;
  IDirect3DDevice9* d = g_D3DApplication ? g_D3DApplication->device : nullptr;
  DWORD alphaRef = 0;
  if (d) {
    // The alpha reference drops to 1 while the text is drawn, so a half-faded glyph is not
    // measured against the higher threshold other drawing may use. The old value returns at the
    // end.
    d->GetRenderState(D3DRS_ALPHAREF, &alphaRef);
    d->SetRenderState(D3DRS_ALPHAREF, 1);
  }
  const int A = std::clamp(BacklogTextAlpha(), 0, 255);
  const D3DCOLOR alpha = static_cast<D3DCOLOR>(A) << 24;
  const D3DCOLOR shadow = A >= 255 ? 0xFF101010u : alpha | 0x101010u;
  const double fraction = A / 255.0;
  // The outline is drawn four times over itself and builds up, so its alpha falls with the square
  // of the fade. At A = 128 the shadow keeps 128 but each outline copy gets 64.
  const D3DCOLOR outline =
      A >= 255 ? 0xFF101010u : static_cast<D3DCOLOR>(static_cast<int>(fraction * fraction * 255)) << 24 | 0x101010u;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  font->Draw(fx + 2, fy + 2, text, shadow, kShapePass, 0, nullptr);
  // The outline reaches one pixel up and to the left, while the shadow above lies two pixels down
  // and to the right. Both must come before the colour pass, which would otherwise be covered.
  static constexpr int kOffsets[4][2] = {{0, 0}, {-1, -1}, {-1, 0}, {0, -1}};
  for (const auto& o : kOffsets) font->Draw(fx + static_cast<float>(o[0]), fy + static_cast<float>(o[1]), text, outline, kShapePass, 0, nullptr);
  // A colour carried over from an earlier piece of text keeps its red, green and blue but takes
  // the present fade. Zero stands for no carried colour, and what the colour pass leaves in after
  // goes back to the caller.
  const D3DCOLOR carried = colourIO && *colourIO ? ((*colourIO & 0x00FFFFFFu) | alpha) : 0;
  D3DCOLOR after = 0;
  font->Draw(fx, fy, text, (colour & 0x00FFFFFFu) | alpha, kColourPass, carried, &after);
  if (colourIO) *colourIO = after;
  if (d) d->SetRenderState(D3DRS_ALPHAREF, alphaRef);
}

void CBacklog::DrawRows(int x, int y) {
  const MessageMetrics m = Metrics();
  const int quarter = (m.picture.bottom - m.picture.top) / 4;
  TextFont* windowFont = CurrentWindow().textFont.get();
  for (std::int32_t index : window_->rows) {
    // An empty slot still takes up its quarter, so the entries below it stay level with the
    // highlight. The upper bound guards against row numbers left from a longer list.
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
      y += quarter;
      continue;
    }
    const BacklogEntry& entry = entries_[static_cast<std::size_t>(index)];
    if (!entry.name.empty()) {
      const NameTableRecord& style = LoadNameTable(entry.name.c_str());
      const std::string nameLine = NameLine(style, entry.name.c_str());
      std::size_t consumed = 0;
      std::string buffer;
      LayoutLine(x + style.shift * m.lineH, y, nameLine, consumed, buffer, style.colour, nullptr, false,
                 &DrawShadowedText, windowFont, false, false, 1, kBacklogColumns, nullptr);
    }
    // Each entry is drawn in the font it was recorded with. FillRows normally has it loaded
    // already; a miss is loaded here, and the window's present font is the last resort.
    TextFont* font = FindBacklogFont(entry.font);
    if (!font && windowFont) {
      font = GetFontForDesc(entry.font);
      AddBacklogFont(font);
    }
    if (!font) font = windowFont;

    const int pitch = static_cast<int>(1.45 * m.lineH);
    const int height = font && font->Height() ? font->Height() : m.lineH;
    // Keeps the gap between lines the same whatever the entry's font height. With lineH 20 the
    // pitch is 29; a font 24 high then steps 24 + 29 - 20 = 33, still leaving 9 pixels between
    // lines.
    const int step = height + pitch - m.lineH;
    // Text starts one line height to the left, which leaves room for the indent put before each
    // output line.
    const int xt = x - m.lineH;
    int yt = y + static_cast<int>(4 * m.scale) + pitch;
    int lineNumber = 1;
    for (std::size_t li = 0; li < entry.lines.size(); ++li) {
      const std::string& line = entry.lines[li];
      if (line.empty()) {
        yt += step;
        continue;
      }
      // Lines of any length wrap, one output line at a time.
      for (std::size_t pos = 0; pos < line.size();) {
        const std::string_view rest = std::string_view(line).substr(pos);
        const std::string_view first = rest.substr(0, host::text::char_length(rest, 0));
        std::string buffer;
        int xx = xt;
        // Ordinary text gets the indent character in front. A character that may not end a line,
        // such as an opening bracket, hangs in the indent's place instead.
        if ((li == 0 && pos == 0 && first == kRowIndentSpace) || !IsLineEndProhibited(first)) {
          buffer = kRowIndentSpace;
        } else if (font && font->Proportional()) {
          // In a proportional font the hanging character is moved right so that it ends where the
          // indent would. With an indent 24 wide and a bracket of 10 it starts at 14 and ends at
          // 24, in line with the text of the other lines.
          xx += font->Width(kRowIndentSpace) - font->Width(first);
        }
        std::size_t consumed = 0;
        const bool done = LayoutLine(xx, yt, rest, consumed, buffer, 0xFFFFFFFF, nullptr, true, &DrawShadowedText, font,
                                     false, !entry.face.empty(), lineNumber, kBacklogColumns, nullptr);
        if (done) {
          ++lineNumber;
          yt += step;
        }
        // No progress would repeat the same text for good, so the rest of this line is given up.
        if (consumed == 0) break;
        pos += consumed;
      }
    }
    y += quarter;
  }
}

void CBacklog::Draw() {
  if (!window_) return;
  CBacklogWindow& w = *window_;
  const float t = static_cast<float>(w.fadeTimer / 0.2);
  // The timer runs from 0.2 down to 0 in both directions, so its fraction is turned round while
  // opening. With 0.05 s left, a is 0.75 when opening and 0.25 when closing.
  const double a = w.shown ? 1.0 - t : t;
  const MessageMetrics m = Metrics();
  D3DApplication* app = g_D3DApplication;
  IDirect3DDevice9* d = app ? app->device : nullptr;

  // 2. The dim and the end of the fade-out.
  if (!w.dimPlane)
    w.dimPlane = BacklogColourQuad(-0.5f, -0.5f, static_cast<float>(m.screenWidth) - 0.5f,
                            static_cast<float>(m.screenHeight) - 0.5f, 0x80000000u, "BACK MSG BACK");
  // dimAlpha starts at DBL_MAX, so the first draw gets past this test. It stands before the device
  // check, which lets a closed window finish and be destroyed even without a device. After the
  // reset w dangles, hence the immediate return.
  if (a != w.dimAlpha) {
    w.dimAlpha = a;
    if (!w.shown && a == 0) {
      window_.reset();
      return;
    }
    if (w.dimPlane) SetBacklogPlaneAlpha(*w.dimPlane, std::clamp(static_cast<int>(a * 128), 0, 255));
  }
  if (!d) return;

  // 3, 4.
  EnsureWindowFont();
  // Negative for a positive font size: 20 gives -22. The sums below rely on that sign to subtract.
  // In a picture 720 high, y0 is (180 - 31 * 4) / 2 = 28, which centres four lines in a quarter.
  const int lineH = static_cast<int>(m.fontSize * -1.1);
  const int pictureWidth = m.picture.right - m.picture.left;
  const int pictureHeight = m.picture.bottom - m.picture.top;
  const int x0 = (lineH * kBacklogColumns + pictureWidth) / 2;
  const int y0 = (pictureHeight / 4 - static_cast<int>(lineH * -1.45) * 4) / 2;
  const int alpha = BacklogAlpha255(a * 255);

  // 5. The page. The dim blends over the scene whatever the blending left by
  // the draws before.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  if (w.pagePlane) {
    D3DTexture* target = w.pagePlane->texture.get();
    // The expensive part, run when FillRows has cleared pageRendered. If the target cannot be set
    // the flag stays false and the next frame tries again.
    if (!w.pageRendered && SUCCEEDED(app->SetRenderTarget(target))) {
      if (CopySceneToPage(target, m.picture)) {
        if (w.dimPlane) {
          // The dim is baked into the page at its full strength of 128, whatever the fade is now.
          // The plane's own colour is put back afterwards because it follows the fade.
          const D3DCOLOR kept = w.dimPlane->color;
          SetBacklogPlaneAlpha(*w.dimPlane, 128);
          w.dimPlane->Draw(true);
          w.dimPlane->color = kept;
          w.dimPlane->flags |= D3DPlane::kAlphaDirty;
        }
      } else {
        target->ColorFill(nullptr, 0xFF000000);
      }
      // Text goes into the page opaque, as the page as a whole carries the fade.
      BacklogTextAlpha() = 255;
      {
        BacklogRenderStates states;
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // The page's origin is the picture's corner, so the rows need no offset here. The direct
        // path below adds the picture's left and top.
        DrawRows(x0, y0);
      }
      w.pageRendered = true;
      app->SetRenderTarget(nullptr);
    }
    SetBacklogPlaneAlpha(*w.pagePlane, alpha);
    d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_SRCCOLOR);
    d->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCCOLOR);
    w.pagePlane->srcBlend = D3DBLEND_ONE;
    w.pagePlane->destBlend = D3DBLEND_ZERO;
    w.pagePlane->Draw(true);
    d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
  } else {
    // Without a page picture the dim and the rows are drawn straight to the screen each frame,
    // with the fade applied to the text itself.
    if (w.dimPlane) w.dimPlane->Draw(true);
    BacklogTextAlpha() = alpha;
    DrawRows(x0 + m.picture.left, y0 + m.picture.top);
  }
  BacklogTextAlpha() = alpha;
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);

  // 6. The highlight over the cursor's quarter.
  if (w.cursor >= 0) {
    // The quad's corners are absolute, so moving the cursor means building a new one. With a
    // picture 720 high starting at 0, slot 2 covers 359.5 to 539.5; the half pixel matches
    // Direct3D 9 pixel centres.
    if (w.highlightDirty || !w.highlightPlane) {
      const float q = static_cast<float>(pictureHeight / 4);
      const float top = static_cast<float>(m.picture.top);
      w.highlightPlane = BacklogColourQuad(static_cast<float>(m.picture.left) - 0.5f, top + q * w.cursor - 0.5f,
                                    static_cast<float>(m.picture.right) - 0.5f, top + q * (w.cursor + 1) - 0.5f,
                                    0xC00000A0u, "BACK MSG HILIGHT");
      if (w.highlightPlane) {
        w.highlightPlane->srcBlend = D3DBLEND_SRCALPHA;
        w.highlightPlane->destBlend = D3DBLEND_ONE;
      }
      // Forces the alpha to be set on the new quad, which starts at 192 whatever the fade.
      w.highlightAlpha = DBL_MAX;
      w.highlightDirty = false;
    }
    if (w.highlightPlane) {
      const int highlight = std::clamp(static_cast<int>(a * 192), 0, 255);
      if (highlight != w.highlightAlpha) {
        w.highlightAlpha = highlight;
        SetBacklogPlaneAlpha(*w.highlightPlane, highlight);
      }
      w.highlightPlane->Draw(true);
    }
    // The highlight adds its light to the scene; ordinary blending has to return before the
    // controls and the marks.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }

  // 7. The scroll controls.
  if (w.scrollBar.shown) {
    DrawBacklogPlane(w.scrollBar.topCap.get(), alpha);
    DrawBacklogPlane(w.scrollBar.thumb.get(), alpha);
    DrawBacklogPlane(w.scrollBar.bottomCap.get(), alpha);
  }
  if (w.upButton.enabled) DrawBacklogPlane(w.upButton.plane.get(), alpha);
  if (w.downButton.enabled) DrawBacklogPlane(w.downButton.plane.get(), alpha);

  // 8. The voice marks.
  const int pitch = static_cast<int>(1.45 * m.lineH);
  for (int i = 0; i < 4; ++i) {
    std::unique_ptr<ISprite>& sprite = w.voiceMarks[static_cast<std::size_t>(i)];
    const int X = x0 + m.picture.left;
    const int Y = y0 + m.picture.top + i * pictureHeight / 4;
    // RowHasVoice is false once the window is closing, so the marks go at once while the rest
    // fades out.
    if (!RowHasVoice(i)) {
      sprite.reset();
      continue;
    }
    if (!VoiceSpriteExists()) {
      // lineH is negative here, so the note stands three line heights to the left of the text.
      DrawShadowedText(X + 3 * lineH, Y + pitch, CurrentWindow().textFont.get(), 0xFFFF00, nullptr, kVoiceNoteMark);
      continue;
    }
    if (!sprite) {
      double start = 0;
      // A new mark takes its starting time from one already running, so the marks animate in step.
      for (const std::unique_ptr<ISprite>& other : w.voiceMarks)
        if (other) {
          start = other->totalTime;
          break;
        }
      sprite.reset(ISprite::Create(kBacklogVoiceSprite, 1));
      if (!sprite) continue;
      sprite->SetAnimation("VOICE", start, kVoiceMarkFlags);
    }
    sprite->x = static_cast<float>(X - m.lineH);
    sprite->y = static_cast<float>(Y + pitch);
    sprite->scaleX = sprite->scaleY = sprite->depthPull = static_cast<float>(m.scale);
    sprite->filter = m.scale == 1.0 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    sprite->color = (sprite->color & 0x00FFFFFFu) | static_cast<D3DCOLOR>(alpha) << 24;
    sprite->Draw(true);
  }
}

}  // namespace Script
