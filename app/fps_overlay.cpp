/*
 * Draws a small block of diagnostics at the viewport's top-left corner while the switch is on.
 * DrawFpsOverlay copies the last finished measuring window, the display state and the cursor into
 * a value record, FpsOverlayText formats that record without touching the device, and the text is
 * drawn with a font OverlayFont keeps between frames. The drawing needs an open scene, which
 * PresentFrame provides by calling it before end_scene.
 */
#include "app/fps_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/frame.h"
#include "core/devices.h"
#include "host/win/win.h"
#include "base/smart_ptr.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"

int g_FpsOverlay = 0;

namespace {

// Made on first use and kept for the rest of the run.
D3DFont* OverlayFont(int screenWidth) {
  // Never destroyed: at exit the font layer may already be gone.
  static com_ptr<D3DFont>& font = *new com_ptr<D3DFont>;
  if (font && font->shared) return font;
  font.reset();  // given up by a release of every font
  D3DFontDesc desc = GuiFontDescription().variants[0];
  // Grows with the square root of the width and never drops below 13: 1280 or less gives 13, 1920
  // gives 15 (15.9 cut), 2560 gives 18. It is worked out only when the font is made, so a new
  // width has no effect while the cached font stays valid.
  desc.logFont.lfHeight =
      static_cast<LONG>(13.0 * std::max(std::sqrt(static_cast<double>(screenWidth) / 1280.0), 1.0));
  // Made in a local first: on failure the cache stays empty and the next drawn frame tries again.
  com_ptr<D3DFont> made;
  if (FAILED(D3DFont::GetShared(desc, &made, 0))) return nullptr;
  font = std::move(made);
  return font;
}

}  // namespace

std::string FpsOverlayText(const fps_overlay_values_t& v) {
  char text[512];
  // Until a first window has finished, frames and seconds are both 0; the 0.01 floor then gives
  // 0.00 instead of a division by zero.
  std::snprintf(text, sizeof(text), "FPS=%.02f%s\r\n%dx%d(%s:%dHz)\r\n%s(%s)\r\n(%ld,%ld)",
                static_cast<double>(v.frames) / std::max(0.01, v.seconds), v.recording ? " REC" : "", v.width,
                v.height, v.full_screen ? "Full" : "Win", static_cast<int>(v.refresh_rate),
                D3DFormatName(v.display_format, nullptr), D3DFormatName(v.depth_format, nullptr), v.cursor_x,
                v.cursor_y);
  return text;
}

void DrawFpsOverlay() {
  if (!g_FpsOverlay || !g_D3DApplication || !g_D3DApplication->device) return;
  IDirect3DDevice9* device = g_D3DApplication->device;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

  // The game's screen size is the size of the back buffer it asked for.
  const D3DPRESENT_PARAMETERS& pp = g_D3DApplication->presentParameters;
  D3DFont* font = OverlayFont(static_cast<int>(pp.BackBufferWidth));
  if (!font) return;

  fps_overlay_values_t v;
  v.frames = g_FpsLastFrames;
  v.seconds = g_FpsLastLength;
  // The low bit is the key's toggle state, not whether it is held down.
  v.recording = (GetKeyState(VK_SCROLL) & 1) != 0;
  v.width = static_cast<int>(pp.BackBufferWidth);
  v.height = static_cast<int>(pp.BackBufferHeight);
  v.full_screen = !pp.Windowed;
  // Zeroed so that a failed query shows 0 Hz and an unknown format.
  D3DDISPLAYMODE mode{};
  if (g_D3DApplication->direct3d) g_D3DApplication->direct3d->GetAdapterDisplayMode(g_D3DApplication->adapter, &mode);
  v.refresh_rate = mode.RefreshRate;
  v.display_format = mode.Format;
  v.depth_format = pp.AutoDepthStencilFormat;
  int x = 0, y = 0;
  if (ostrel::core::cursor_client_position(x, y)) {
    v.cursor_x = x;
    v.cursor_y = y;
  }
  const std::string text = FpsOverlayText(v);
  const D3DVIEWPORT9& box = g_D3DApplication->viewport;
  const float left = static_cast<float>(box.X), top = static_cast<float>(box.Y);
  const char* begin = text.data();
  const char* end = begin + text.size();
  // The black copy, 2 pixels right and down, goes first so the green text lies over its own
  // shadow.
  font->Draw(left + 2.0f, top + 2.0f, nullptr, 0, begin, end, nullptr, 0, 0xFF000000, nullptr, nullptr, nullptr);
  font->Draw(left, top, nullptr, 0, begin, end, nullptr, 0, 0xFF00FF00, nullptr, nullptr, nullptr);
}

