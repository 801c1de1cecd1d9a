/*
 * Turns a font request into a platform font: family and variant select a D3DFontDesc, the request
 * overrides its height, flags and baseline shift, and the platform's shared fonts supply the
 * object under one lock. The caller's pointer is assigned only when that succeeds.
 */
#include "ui/menu2/font.h"

#include <cmath>
#include <mutex>

#include "base/smart_ptr.h"
#include "platform/d3d/d3d_font.h"

namespace menu2 {

namespace {

std::mutex& ToolkitFontLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

D3DFontDescSet& FontFamily(int family) {
  static D3DFontDescSet families[4] = {GuiFontDescription(), GuiFontDescription(), GuiFontDescription(),
                                       GuiFontDescription()};
  // A family outside 0 to 3 falls back to family 1, so both -1 and 7 give families[1].
  return families[family < 0 || family > 3 ? 1 : family];
}

D3DFontDesc MakeFontDescription(const font_desc_t& desc) {
  const D3DFontDesc& variant = FontFamily(desc.family).variants[(desc.first_pair ? 0 : 2) + (desc.bold ? 1 : 0)];
  D3DFontDesc d = variant;
  d.logFont.lfHeight = desc.height;
  d.flags = (variant.flags & 3u) | desc.flags;
  // With no scale given, family 2 gets 0.35 and the other families keep their variant's own shift.
  if (!std::isnan(desc.scale)) d.baselineShift = desc.scale;
  else if (desc.family == 2) d.baselineShift = 0.35f;
  return d;
}

void GetFontCached(std::shared_ptr<D3DFont>& out, const font_desc_t& desc) {
  std::lock_guard<std::mutex> lock(ToolkitFontLock());
  const D3DFontDesc d = MakeFontDescription(desc);
  D3DFont* font = nullptr;
  const HRESULT hr = D3DFont::GetShared(d, &font, desc.extra);
  // A font that could not be made is handed back all the same; the holder
  // releases it then.
  std::shared_ptr<D3DFont> held(font, smart_ptr::releaser_t());
  if (SUCCEEDED(hr) && held) out = std::move(held);
}

void GetFont(std::shared_ptr<D3DFont>& out, int height, int family, bool bold, int extra, float scale) {
  GetFontCached(out, font_desc_t{height, family, static_cast<std::uint8_t>(bold), 1, extra, scale, 0});
}

}  // namespace menu2
