#include "platform/d3d/d3d_font.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <string>

#include "base/log_print.h"
#include "base/smart_ptr.h"
#include "host/gpu/format.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/d3d_vertex.h"
#include "platform/d3d/font_markup.h"

int g_MipMap = 0;

namespace {

using host::text::font_face_t;

IDirect3DDevice9* CurrentDevice() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// Every live font and the sharing index of shared objects.
std::vector<D3DFont*>& Registry() {
  static std::vector<D3DFont*> fonts;
  return fonts;
}
std::vector<std::weak_ptr<D3DFont::SSharedObject>>& SharingIndex() {
  static std::vector<std::weak_ptr<D3DFont::SSharedObject>> index;
  return index;
}
std::shared_ptr<D3DFont_UserIcon>& UserIconSheet() {
  static std::shared_ptr<D3DFont_UserIcon> sheet = std::make_shared<D3DFont_UserIcon>();
  return sheet;
}

// Faces are costly to open, so the last 32 asked for stay open; the one used
// longest ago goes first.
struct FaceCacheEntry {
  LOGFONTA key;
  std::shared_ptr<font_face_t> face;
  std::uint64_t lastUse;
};
std::uint64_t g_faceUseCounter = 0;
std::vector<FaceCacheEntry>& FaceCache() {
  static std::vector<FaceCacheEntry> cache;
  return cache;
}
constexpr std::size_t kFaceCacheLimit = 32;

// Two records are the same font when every field matches and the face names
// match as text (bytes after the terminating zero do not count).
bool SameLogFont(const LOGFONTA& a, const LOGFONTA& b) {
  return std::memcmp(&a, &b, offsetof(LOGFONTA, lfFaceName)) == 0 &&
         std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

std::shared_ptr<font_face_t> FaceFor(const LOGFONTA& font) {
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  auto& cache = FaceCache();
  for (auto& e : cache) {
    if (!SameLogFont(e.key, font)) continue;
    e.lastUse = ++g_faceUseCounter;
    return e.face;
  }
  if (cache.size() > kFaceCacheLimit) {
    const auto oldest = std::min_element(cache.begin(), cache.end(),
                                         [](const auto& a, const auto& b) { return a.lastUse < b.lastUse; });
    cache.erase(oldest);
  }
  LOGFONTA request = font;
  request.lfHeight = -std::abs(font.lfHeight);
  std::shared_ptr<font_face_t> face = font_face_t::open(request);
  if (face) cache.push_back({font, face, ++g_faceUseCounter});
  return face;
}

// The ascent of a face at the font's height; 0 when it cannot be read.
int AscentOf(LOGFONTA font) {
  font.lfHeight = -std::abs(font.lfHeight);
  const auto face = FaceFor(font);
  return face ? face->metrics().ascent : 0;
}

// The reference face's ascent at a height, kept for the program's life.
int ReferenceAscent(LONG height) {
  static std::vector<std::pair<LONG, int>> cache;
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  for (const auto& e : cache)
    if (e.first == height) return e.second;
  LOGFONTA ref = GuiFontDescription().variants[0].logFont;
  ref.lfHeight = height;
  ref.lfWidth = std::max<LONG>(height / 2, 1);
  const int ascent = AscentOf(ref);
  cache.emplace_back(height, ascent);
  return ascent;
}

int BaselineOffset(const LOGFONTA& font) {
  if (font.lfHeight == 0) return 0;
  const LOGFONTA& ref = GuiFontDescription().variants[0].logFont;
  if (host::text::equal_no_case(std::string_view(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)),
                                std::string_view(ref.lfFaceName, strnlen(ref.lfFaceName, LF_FACESIZE))))
    return 0;
  const int refAscent = ReferenceAscent(font.lfHeight);
  if (refAscent == 0) return 0;
  const int ascent = AscentOf(font);
  return ascent == 0 ? 0 : refAscent - ascent;
}

// The one work buffer glyphs are drawn into (coverage 0..255), grown on demand.
struct WorkBuffer {
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;

  // Makes room for w x h and clears that much.
  void Prepare(int w, int h) {
    if (w > width || h > height) {
      int nw = (std::max(w, width) + 3) & ~3;
      nw = nw <= 224 ? 256 : nw + 32;
      const int nh = std::max(std::max(h, height) + 32, 256);
      pixels.assign(static_cast<std::size_t>(nw) * nh, 0);
      width = nw;
      height = nh;
      return;
    }
    for (int y = 0; y < h; ++y) std::memset(&pixels[static_cast<std::size_t>(y) * width], 0, w);
  }
};
WorkBuffer& Work() {
  static WorkBuffer buffer;
  return buffer;
}

// Coverage in the 6 bits the glyph copy works with, shaped by the contrast.
// Coverage below this leaves a texel fully transparent.
constexpr std::uint8_t kFirstVisibleCoverage = 4;

int CoverageToAlpha(std::uint8_t coverage, int contrast) {
  int g = coverage >> 2;
  if (coverage < kFirstVisibleCoverage) return 0;
  if (contrast) {
    g = static_cast<int>(std::pow(g / 64.0, contrast / 100.0) * 64.0);
    g = std::min(g, 63);
  }
  return g * 4 + 3;  // the top byte of g x 1024 + 1023
}

// Copies w x h coverage values into the sheet at (left, top): white texels
// whose alpha is the shaped coverage, fully transparent where there is none.
HRESULT CopyToSheet(D3DTexture* sheet, int left, int top, int w, int h, const WorkBuffer& work, int contrast) {
  IDirect3DTexture9* t = sheet ? sheet->Texture2D() : nullptr;
  if (!t) return E_FAIL;
  D3DSURFACE_DESC desc{};
  HRESULT hr = t->GetLevelDesc(0, &desc);
  if (FAILED(hr)) return hr;
  w = std::min<int>(w, static_cast<int>(desc.Width) - left);
  h = std::min<int>(h, static_cast<int>(desc.Height) - top);
  if (w <= 0 || h <= 0) return S_OK;
  const RECT rect{left, top, left + w, top + h};
  D3DLOCKED_RECT locked{};
  hr = t->LockRect(0, &locked, &rect, 0);
  if (FAILED(hr)) return hr;
  const UINT bpp = host::gpu::format_info(desc.Format).bytes_per_pixel;
  // The contrast curve is a power per texel: shaped once per coverage value.
  std::array<std::uint8_t, 256> alpha{};
  for (std::size_t c = 0; c < alpha.size(); ++c)
    alpha[c] = static_cast<std::uint8_t>(CoverageToAlpha(static_cast<std::uint8_t>(c), contrast));
  for (int y = 0; y < h; ++y) {
    auto* row = static_cast<BYTE*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch;
    const std::uint8_t* src = &work.pixels[static_cast<std::size_t>(y) * work.width];
    for (int x = 0; x < w; ++x) {
      const int a = alpha[src[x]];
      BYTE* p = row + static_cast<std::size_t>(x) * bpp;
      switch (desc.Format) {
        case D3DFMT_A8: p[0] = static_cast<BYTE>(a); break;
        case D3DFMT_A8L8:
          p[0] = a ? 0xFF : 0;
          p[1] = static_cast<BYTE>(a);
          break;
        default: host::gpu::encode_color(desc.Format, a ? (static_cast<DWORD>(a) << 24) | 0xFFFFFF : 0, p);
      }
    }
  }
  return t->UnlockRect(0);
}

// The smallest rectangle holding every texel of area that is not fully
// transparent once copied to the sheet, moved by (dx, dy) from the work
// buffer's place to the sheet's; empty when there is none. An area that
// leaves the work buffer is kept whole.
RECT InkBounds(const WorkBuffer& work, const RECT& area, int dx, int dy) {
  const RECT whole{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
  if (area.left < 0 || area.top < 0 || area.right > work.width || area.bottom > work.height) return whole;
  RECT ink{area.right, area.bottom, area.left, area.top};
  for (LONG y = area.top; y < area.bottom; ++y) {
    const std::uint8_t* row = &work.pixels[static_cast<std::size_t>(y) * work.width];
    for (LONG x = area.left; x < area.right; ++x) {
      if (row[x] < kFirstVisibleCoverage) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x + 1);
      ink.top = std::min(ink.top, y);
      ink.bottom = y + 1;
    }
  }
  if (ink.left >= ink.right) return RECT{whole.left, whole.top, whole.left, whole.top};
  return RECT{ink.left + dx, ink.top + dy, ink.right + dx, ink.bottom + dy};
}

// Whether a texel of alpha 0 leaves every pixel as it was under the device's
// states: sampled one texel a pixel, its alpha reaches the output as 0, and
// the alpha test drops it, or the usual blend keeps the pixel with nothing
// written beside the colour. Then a glyph's quad needs only its ink.
bool TransparentTexelsDrawNothing(IDirect3DDevice9* device) {
  const auto rs = [device](D3DRENDERSTATETYPE state) {
    DWORD v = 0;
    device->GetRenderState(state, &v);
    return v;
  };
  const auto tss = [device](DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    DWORD v = 0;
    device->GetTextureStageState(stage, type, &v);
    return v;
  };
  DWORD minFilter = 0, magFilter = 0;
  device->GetSamplerState(0, D3DSAMP_MINFILTER, &minFilter);
  device->GetSamplerState(0, D3DSAMP_MAGFILTER, &magFilter);
  if (minFilter != D3DTEXF_POINT || magFilter != D3DTEXF_POINT) return false;
  if (tss(1, D3DTSS_COLOROP) != D3DTOP_DISABLE) return false;
  const DWORD arg1 = tss(0, D3DTSS_ALPHAARG1), arg2 = tss(0, D3DTSS_ALPHAARG2);
  switch (tss(0, D3DTSS_ALPHAOP)) {
    case D3DTOP_SELECTARG1:
      if (arg1 != D3DTA_TEXTURE) return false;
      break;
    case D3DTOP_SELECTARG2:
      if (arg2 != D3DTA_TEXTURE) return false;
      break;
    case D3DTOP_MODULATE:
    case D3DTOP_MODULATE2X:
    case D3DTOP_MODULATE4X:
      if (arg1 != D3DTA_TEXTURE && arg2 != D3DTA_TEXTURE) return false;
      break;
    default: return false;
  }
  if (rs(D3DRS_ALPHATESTENABLE)) {
    const DWORD ref = rs(D3DRS_ALPHAREF) & 0xFF;
    switch (rs(D3DRS_ALPHAFUNC)) {
      case D3DCMP_NEVER:
      case D3DCMP_GREATER: return true;
      case D3DCMP_GREATEREQUAL:
      case D3DCMP_EQUAL: if (ref > 0) return true; break;
      case D3DCMP_NOTEQUAL: if (ref == 0) return true; break;
      default: break;
    }
  }
  return rs(D3DRS_ALPHABLENDENABLE) && rs(D3DRS_SRCBLEND) == D3DBLEND_SRCALPHA &&
         rs(D3DRS_DESTBLEND) == D3DBLEND_INVSRCALPHA && rs(D3DRS_BLENDOP) == D3DBLENDOP_ADD &&
         !rs(D3DRS_SEPARATEALPHABLENDENABLE) && !(rs(D3DRS_ZENABLE) && rs(D3DRS_ZWRITEENABLE)) &&
         !rs(D3DRS_STENCILENABLE);
}

HRESULT CreateSheetTexture(D3DTexture** out, int edge, bool antialiased) {
  *out = nullptr;
  D3DFORMAT formats[8];
  int count = 0;
  if (g_D3DApplication && (g_D3DApplication->caps.PrimitiveMiscCaps & D3DPMISCCAPS_PERSTAGECONSTANT))
    formats[count++] = D3DFMT_A8;
  formats[count++] = antialiased ? D3DFMT_A8L8 : D3DFMT_A4L4;
  formats[count++] = antialiased ? D3DFMT_A4L4 : D3DFMT_A8L8;
  for (D3DFORMAT f : {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A2B10G10R10, D3DFMT_A1R5G5B5}) formats[count++] = f;
  HRESULT hr = E_FAIL;
  for (int i = 0; i < count; ++i) {
    com_ptr<D3DTexture> t;
    hr = D3DTexture::CreateNew(&t, edge, edge, 0, formats[i], D3DPOOL_MANAGED);
    if (FAILED(hr) || !t) continue;
    D3DSURFACE_DESC desc{};
    if (t->Texture2D() && SUCCEEDED(t->Texture2D()->GetLevelDesc(0, &desc)) && desc.Format == formats[i]) {
      *out = t.detach();
      return S_OK;
    }
    hr = D3DERR_WRONGTEXTUREFORMAT;
  }
  return hr;
}

// One character as a wide character (0 when it does not convert).
char32_t ToWide(std::uint32_t code) {
  char bytes[2];
  std::size_t n = 0;
  if (code > 0xFF) bytes[n++] = static_cast<char>(code >> 8);
  bytes[n++] = static_cast<char>(code & 0xFF);
  std::u32string wide;
  if (!host::text::cp932_to_utf32(std::string_view(bytes, n), wide) || wide.size() != 1) return 0;
  return wide[0];
}

// The box of one character: the range measurement when it has an area,
// else the string measurement rounded.
host::text::box_t MeasureChar(font_face_t& face, char32_t c) {
  host::text::box_t box = face.measure_range(c);
  if (box.width > 0 && box.height > 0) return box;
  box.left = 0;
  box.top = 0;
  box.width = static_cast<int>(face.measure_string(c) + 0.5f);
  box.height = static_cast<int>(face.metrics().line_spacing + 0.5f);
  return box;
}

bool IsWhiteSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || std::iswspace(static_cast<wint_t>(c)); }

bool IsMonospaced(const font_face_t& face) {
  const int d = face.metrics().maximum_width - face.metrics().average_width;
  return d == 0 || d == 1;
}

// Lays the 95 characters out on a square of edge E; with draw set, draws
// them into the work buffer and fills the table. D3DERR_MOREDATA when they do
// not fit.
HRESULT LayoutAnsi(D3DFont::SSharedObject& s, int edge, bool draw) {
  font_face_t& face = *s.face;
  const bool mono = IsMonospaced(face);
  const int gap = edge / 40 + 2;
  int x = 0, y = 0;
  WorkBuffer& work = Work();
  for (int c = 0x20; c <= 0x7E; ++c) {
    const host::text::box_t box = MeasureChar(face, static_cast<char32_t>(c));
    const int cellWidth = (mono ? face.metrics().average_width : box.width) + 2;
    s.lineHeight = std::max(s.lineHeight, box.height);
    const int h = s.lineHeight;
    if (x + cellWidth + gap > edge) {
      y += h;
      x = 0;
    }
    if (y + h > edge) return D3DERR_MOREDATA;
    if (draw) {
      if (box.top > y) y = box.top;
      // Ink outside the line box (a low underscore, a deep descender) would
      // show at the top of the glyph below it: each row is drawn clipped.
      const int rowTop = std::max(y - box.top, 0);
      face.draw(static_cast<char32_t>(c), std::max(x - box.left + 1, 0), 0,
                work.pixels.data() + static_cast<std::size_t>(rowTop) * work.width, edge,
                std::min(h, edge - rowTop), work.width);
      const int left = std::max(x, box.left - 1);
      s.ansi[c - 0x20] = RECT{left, y, left + cellWidth, y + box.height};
    }
    x += cellWidth + gap;
  }
  return S_OK;
}

// Quads of one sheet waiting to be drawn.
struct QuadBatch {
  D3DTexture* sheet = nullptr;
  std::vector<TVertex> vertices;
  std::vector<bool> cells;  // glyph-cache cells the queued quads sample
};

const std::vector<WORD>& QuadIndices() {
  static const std::vector<WORD> indices = [] {
    std::vector<WORD> v;
    v.reserve(16384 * 6);
    for (WORD q = 0; q < 16384; ++q) {
      const WORD b = static_cast<WORD>(q * 4);
      for (WORD i : {b, WORD(b + 1), WORD(b + 2), WORD(b + 2), WORD(b + 1), WORD(b + 3)}) v.push_back(i);
    }
    return v;
  }();
  return indices;
}

// Stage 0's colour from its constant, white, while A8 sheets are drawn: A8
// texels carry no colour, so the diffuse colour shows through and only the
// alpha comes from the sheet. Set at the first such flush and put back once
// after the text's last, so flush after flush sends the device nothing.
class WhiteFromConstant {
 public:
  WhiteFromConstant() = default;
  WhiteFromConstant(const WhiteFromConstant&) = delete;
  WhiteFromConstant& operator=(const WhiteFromConstant&) = delete;
  ~WhiteFromConstant() { Restore(); }

  void Use(IDirect3DDevice9* device, bool on) {
    if (!on) {
      Restore();
      return;
    }
    if (device_) return;
    device_ = device;
    device->GetTextureStageState(0, D3DTSS_COLORARG1, &arg_);
    device->GetTextureStageState(0, D3DTSS_CONSTANT, &constant_);
    device->SetTextureStageState(0, D3DTSS_CONSTANT, 0xFFFFFFFF);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CONSTANT);
  }
  void Restore() {
    if (!device_) return;
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, arg_);
    device_->SetTextureStageState(0, D3DTSS_CONSTANT, constant_);
    device_ = nullptr;
  }

 private:
  IDirect3DDevice9* device_ = nullptr;
  DWORD arg_ = 0, constant_ = 0;
};

// Draws a batch as one indexed triangle list (16-bit indices) and empties it.
HRESULT FlushBatch(IDirect3DDevice9* device, QuadBatch& batch, WhiteFromConstant& white) {
  if (batch.vertices.empty()) return S_OK;
  HRESULT hr = device->SetTexture(0, batch.sheet ? batch.sheet->texture : nullptr);
  if (FAILED(hr)) {
    log_fail(hr, "D3D_SetTexture");
    batch.vertices.clear();
    batch.cells.clear();
    return hr;
  }
  white.Use(device, batch.sheet && batch.sheet->format == D3DFMT_A8);
  hr = device->SetFVF(TVertex::kFvf);
  const auto& indices = QuadIndices();
  const std::size_t quads = batch.vertices.size() / 4;
  for (std::size_t first = 0; SUCCEEDED(hr) && first < quads; first += 16384) {
    const UINT n = static_cast<UINT>(std::min<std::size_t>(16384, quads - first));
    hr = device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, n * 4, n * 2, indices.data(), D3DFMT_INDEX16,
                                        &batch.vertices[first * 4], sizeof(TVertex));
  }
  batch.vertices.clear();
  batch.cells.clear();
  return hr;
}

D3DCOLOR IconTint(D3DCOLOR color, DWORD flags) {
  const DWORD a = color & 0xFF000000;
  if (!(flags & D3DFont::kGreyIcons)) return a | 0xFFFFFF;
  const int r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  const DWORD grey = static_cast<DWORD>((std::max({r, g, b}) + std::min({r, g, b})) / 2);
  return a | grey << 16 | grey << 8 | grey;
}

}  // namespace

std::recursive_mutex& FontLock() {
  static std::recursive_mutex lock;
  return lock;
}

const char* GdiplusStatusText(int status) {
  static const char* const texts[] = {"Generic Error",
                                      "Invalid Parameter",
                                      "Out Of Memory",
                                      "Object Busy",
                                      "Insufficient Buffer",
                                      "Not Implemented",
                                      "Win32 Error",
                                      "Wrong State",
                                      "Aborted",
                                      "File Not Found",
                                      "Value Overflow",
                                      "Access Denied",
                                      "Unknown Image Format",
                                      "Font Family Not Found",
                                      "Font Style Not Found",
                                      "Not True Type Font",
                                      "Unsupported Gdiplus Version",
                                      "Gdiplus Not Initialized",
                                      "Property Not Found",
                                      "Property Not Supported",
                                      "Profile Not Found"};
  return status >= 1 && status <= 21 ? texts[status - 1] : "Unknown Status";
}

bool GdiplusInit() {
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  // Opening the GUI face proves the rasteriser and the installed faces work.
  LOGFONTA probe = GuiFontDescription().variants[0].logFont;
  probe.lfHeight = -16;
  if (!font_face_t::open(probe)) {
    log_fail(E_FAIL, "GDIPLUS::Initialize");
    return false;
  }
  return true;
}

void GdiplusUninit() {
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  FaceCache().clear();
  Work() = WorkBuffer();
}

const char* ChooseInstalledFont(const char* const* first, const char* const* last) {
  if (first == last) return nullptr;
  for (const char* const* p = first; p + 1 < last; ++p)
    if (*p && host::text::face_installed(*p)) return *p;
  return *(last - 1);
}

// The GUI font description

namespace {

void SetGuiVariant(D3DFontDesc& d, const std::string& face, LONG weight, BYTE quality) {
  D3DFont::DescInit(&d);
  d.logFont.lfCharSet = SHIFTJIS_CHARSET;
  d.logFont.lfWeight = weight;
  d.logFont.lfQuality = quality;
  std::strncpy(d.logFont.lfFaceName, face.c_str(), LF_FACESIZE - 1);
}

}  // namespace

const D3DFontDescSet& GuiFontDescription() {
  static const D3DFontDescSet set = [] {
    // Face names are CP932 inside the program.
    const std::string preferred = host::text::utf8_to_cp932("BIZ UDゴシック");
    const std::string fallback = host::text::utf8_to_cp932("ＭＳ ゴシック");
    const char* faces[] = {preferred.c_str(), fallback.c_str()};
    const std::string face = ChooseInstalledFont(faces, faces + 2);
    D3DFontDescSet s{};
    SetGuiVariant(s.variants[0], face, FW_NORMAL, ANTIALIASED_QUALITY);
    SetGuiVariant(s.variants[1], face, FW_BOLD, ANTIALIASED_QUALITY);
    SetGuiVariant(s.variants[2], fallback, FW_NORMAL, NONANTIALIASED_QUALITY);
    SetGuiVariant(s.variants[3], fallback, FW_BOLD, NONANTIALIASED_QUALITY);
    return s;
  }();
  return set;
}

// D3DFont_UserIcon

D3DFont_UserIcon::D3DFont_UserIcon() = default;

D3DFont_UserIcon::D3DFont_UserIcon(const char* path, int cellSize) : size(std::max(cellSize, 1)) {
  if (SUCCEEDED(D3DTexture::Get(path, &texture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) && texture &&
      texture->texture) {
    columns = std::max<int>(static_cast<int>(texture->imageWidth) / size, 1);
    rows = std::max<int>(static_cast<int>(texture->imageHeight) / size, 1);
  } else {
    columns = rows = 1;
  }
}

D3DFont_UserIcon::D3DFont_UserIcon(const char* path, int columnCount, int rowCount, int cellSize)
    : columns(std::max(columnCount, 1)), rows(std::max(rowCount, 1)), size(std::max(cellSize, 1)) {
  if (FAILED(D3DTexture::Get(path, &texture, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED))) texture = nullptr;
  if (texture && path) sourcePath = path;
}

D3DFont_UserIcon::~D3DFont_UserIcon() = default;

std::shared_ptr<D3DFont_UserIcon> TextureGrid(const char* picture, int n) {
  const int cells = std::max(n, 1);
  auto sheet = std::make_shared<D3DFont_UserIcon>(picture, cells, cells, 1);
  if (sheet->texture && sheet->texture->texture)
    sheet->size = std::max(static_cast<int>(sheet->texture->imageWidth) / cells, 1);
  return sheet;
}

HRESULT D3DFont_UserIcon::Draw(const float* dest, int index, D3DCOLOR color) const {
  IDirect3DDevice9* device = CurrentDevice();
  if (!device) return E_FAIL;
  // An icon past the sheet's cells draws nothing.
  if (!texture || !texture->texture || index < 0 ||
      static_cast<long long>(index) >= static_cast<long long>(columns) * rows)
    return S_OK;
  const int column = index % columns, row = index / columns;
  const float src[4] = {static_cast<float>(column * size), static_cast<float>(row * size),
                        static_cast<float>((column + 1) * size), static_cast<float>((row + 1) * size)};
  const bool sameSize = dest[2] - dest[0] == static_cast<float>(size);
  DWORD minFilter = 0, magFilter = 0, mipFilter = 0;
  device->GetSamplerState(0, D3DSAMP_MINFILTER, &minFilter);
  device->GetSamplerState(0, D3DSAMP_MAGFILTER, &magFilter);
  device->GetSamplerState(0, D3DSAMP_MIPFILTER, &mipFilter);
  const DWORD filter = sameSize ? D3DTEXF_POINT : D3DTEXF_LINEAR;
  device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
  device->SetSamplerState(0, D3DSAMP_MIPFILTER, !sameSize && g_MipMap ? D3DTEXF_LINEAR : D3DTEXF_NONE);
  const HRESULT hr = D3DTexture::Draw(texture, dest, src, color, 0.0f);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, minFilter);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, magFilter);
  device->SetSamplerState(0, D3DSAMP_MIPFILTER, mipFilter);
  return hr;
}

// GlyphIndex

void GlyphIndex::Set(std::uint32_t code, int cell) {
  if (code > 0xFFFF) {
    if (others_.insert_or_assign(code, cell).second) ++count_;
    return;
  }
  std::unique_ptr<Page>& page = pages_[code >> 8];
  if (!page) {
    page = std::make_unique<Page>();
    page->fill(-1);
  }
  std::int32_t& slot = (*page)[code & 0xFF];
  if (slot < 0) ++count_;
  slot = cell;
}

void GlyphIndex::Erase(std::uint32_t code) {
  if (code > 0xFFFF) {
    count_ -= others_.erase(code);
    return;
  }
  Page* page = pages_[code >> 8].get();
  if (!page || (*page)[code & 0xFF] < 0) return;
  (*page)[code & 0xFF] = -1;
  --count_;
}

// Shared objects

D3DFont::SSharedObject::~SSharedObject() = default;

// D3DFont

void D3DFont::DescInit(D3DFontDesc* desc) { std::memset(desc, 0, sizeof(*desc)); }

HRESULT D3DFont::GetShared(const D3DFontDesc& source, D3DFont** out, int sheetSize) {
  if (!out) return E_POINTER;
  *out = nullptr;
  D3DFontDesc desc = source;
  LOGFONTA& lf = desc.logFont;
  lf.lfHeight = std::abs(lf.lfHeight);
  if (lf.lfWidth == 0) lf.lfWidth = std::max<LONG>(lf.lfHeight / 2, 1);
  if (lf.lfQuality != NONANTIALIASED_QUALITY) lf.lfQuality = ANTIALIASED_QUALITY;
  if ((desc.flags & kPitchFromFace) && !(desc.flags & kProportional)) {
    const auto face = FaceFor(lf);
    if (face && (face->metrics().pitch_and_family & TMPF_FIXED_PITCH)) desc.flags |= kNoAnsiSheet | kProportional;
  }
  desc.flags &= ~kPitchFromFace;
  if (sheetSize == 0) {
    const float h = static_cast<float>(lf.lfHeight);
    if (desc.flags & (kNoAnsiSheet | kProportional))
      sheetSize = 512 * std::clamp(static_cast<int>(h / 25.0f + 0.5f), 1, 4);
    else
      sheetSize = 256 * std::clamp(static_cast<int>(h / 20.0f + 0.6f), 1, 8);
  }
  auto* font = new (std::nothrow) D3DFont();
  if (!font) return E_OUTOFMEMORY;
  {
    std::lock_guard<std::recursive_mutex> lock(FontLock());
    Registry().push_back(font);
  }
  *out = font;
  return font->Create(desc, sheetSize, desc.flags & ~DWORD{7});
}

HRESULT D3DFont::GetSharedFromLogFont(const LOGFONTA& font, D3DFont** out, int sheetSize, DWORD flags) {
  D3DFontDesc desc;
  DescInit(&desc);
  desc.logFont = font;
  desc.flags = flags;
  return GetShared(desc, out, sheetSize);
}

HRESULT D3DFont::Create(const D3DFontDesc& desc, int sheetSize, DWORD extra) {
  extraFlags = extra;
  auto made = std::make_shared<SSharedObject>();
  SSharedObject& s = *made;
  s.desc = desc;
  const LOGFONTA& lf = desc.logFont;
  const bool antialiased = lf.lfQuality != NONANTIALIASED_QUALITY;
  s.hint = antialiased ? 4 : 1;
  if (antialiased && lf.lfWeight < 600) {
    const float factor = 0.6f + 0.4f * static_cast<float>(std::max<LONG>(lf.lfHeight - 25, 0)) / 10.0f;
    s.contrast = factor < 1.0f ? static_cast<int>(factor * 100.0f) : 0;
  }
  s.baselineOffset = BaselineOffset(lf);

  {
    std::lock_guard<std::recursive_mutex> lock(FontLock());
    auto& index = SharingIndex();
    std::shared_ptr<SSharedObject> found;
    for (const auto& weak : index) {
      const auto other = weak.lock();
      if (!other) continue;
      if (other->desc.flags == desc.flags && other->desc.baselineShift == desc.baselineShift &&
          SameLogFont(other->desc.logFont, lf) && other->baselineOffset == s.baselineOffset &&
          other->hint == s.hint && other->contrast == s.contrast && other->sheetSize >= sheetSize) {
        found = other;
        break;
      }
    }
    index.erase(std::remove_if(index.begin(), index.end(), [](const auto& w) { return w.expired(); }), index.end());
    if (found) {
      shared = std::move(found);
      return S_OK;
    }
  }

  s.sheetSize = sheetSize;
  s.face = FaceFor(lf);
  if (!s.face) return log_fail(E_FAIL, "D3DFont::Create");
  const std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  char name[96];

  int maxAnsiHeight = 0;
  if (!(desc.flags & kNoAnsiSheet)) {
    int edge = 128;
    while (LayoutAnsi(s, edge, false) == D3DERR_MOREDATA) edge *= 2;
    HRESULT hr = CreateSheetTexture(&s.ansiSheet, edge, antialiased);
    if (SUCCEEDED(hr)) {
      std::snprintf(name, sizeof(name), "ANSI:%s(%d)", face.c_str(), static_cast<int>(lf.lfHeight));
      s.ansiSheet->SetName(name);
      Work().Prepare(edge, edge);
      hr = LayoutAnsi(s, edge, true);
      if (SUCCEEDED(hr)) hr = CopyToSheet(s.ansiSheet, 0, 0, edge, edge, Work(), s.contrast);
      // Taken once every character is drawn: ink reaching past a box shows in its neighbour's cell.
      for (int c = 0; c < 95; ++c) s.ansiInk[c] = InkBounds(Work(), s.ansi[c], 0, 0);
    }
    if (FAILED(hr)) s.ansiSheet.reset();
  }
  if (!s.ansiSheet) {
    for (int c = 0x20; c <= 0x7E; ++c) {
      const host::text::box_t box = MeasureChar(*s.face, static_cast<char32_t>(c));
      s.ansi[c - 0x20] = RECT{box.left, box.top, box.left + box.width + 2, box.top + box.height};
      maxAnsiHeight = std::max(maxAnsiHeight, box.height);
    }
  } else {
    maxAnsiHeight = s.lineHeight;
  }

  if (!(lf.lfCharSet == ANSI_CHARSET && s.ansiSheet)) {
    HRESULT hr = CreateSheetTexture(&s.cacheSheet, sheetSize, antialiased);
    if (FAILED(hr)) return log_fail(hr, "D3DFont::Create");
    std::snprintf(name, sizeof(name), "SJIS:%s(%d,%d)", face.c_str(), static_cast<int>(lf.lfWidth),
                  static_cast<int>(lf.lfHeight));
    s.cacheSheet->SetName(name);
    const auto& m = s.face->metrics();
    // The face is sized in pixels: the cell is the em wide and a line high.
    s.cellWidth = static_cast<int>(m.em + 0.99f);
    s.cellHeight = std::max(static_cast<int>(m.line_spacing + 0.99f), maxAnsiHeight);
    if (lf.lfWeight >= 600) s.cellWidth += 1;
    if (lf.lfItalic) s.cellWidth += static_cast<int>(0.25f * (2.0f * s.face->advance(U' ') + 2.0f * s.face->padding()));
    const int perRow = s.cellWidth > 0 ? sheetSize / s.cellWidth : 0;
    const int perColumn = s.cellHeight > 0 ? sheetSize / s.cellHeight : 0;
    s.cellCount = perRow * perColumn;
    s.cells.assign(static_cast<std::size_t>(s.cellCount), GlyphCell{});
    s.lineHeight = std::max(s.lineHeight, s.cellHeight);
  }

  {
    std::lock_guard<std::recursive_mutex> lock(FontLock());
    SharingIndex().push_back(made);
  }
  shared = std::move(made);
  return S_OK;
}

int D3DFont::LineFeed() const { return shared ? shared->ansi[0].bottom - shared->ansi[0].top : 0; }

float D3DFont::BaselineLowering() const {
  if (!shared || shared->desc.baselineShift == 0.0f) return 0.0f;
  return std::trunc(static_cast<float>(shared->desc.logFont.lfHeight) * shared->desc.baselineShift);
}

namespace {

// How far the pen moves past a character of the cache sheet, from the face's
// metrics alone: the glyph's measured width less the sheet's drawing offset
// (a sixth of the height, to the left) on both sides, never past its cell;
// blanks advance by their own width in proportional fonts, by a cell or half
// a cell in the others.
float CacheAdvance(const D3DFont::SSharedObject& s, std::uint32_t code) {
  const char32_t wide = ToWide(code);
  const int shift = static_cast<int>(-s.desc.logFont.lfHeight / 6.0);
  if (wide && !IsWhiteSpace(wide))
    return std::min(std::trunc(s.face->measure_string(wide) + 2.0f * shift), static_cast<float>(s.cellWidth));
  if (wide && (s.desc.flags & D3DFont::kProportional) != 0)
    return std::min(std::trunc(s.face->measure_string(wide)), static_cast<float>(s.cellWidth));
  return code > 0xFF ? static_cast<float>(s.cellWidth) : static_cast<float>(s.cellWidth / 2);
}

}  // namespace

float D3DFont::GlyphAdvance(std::uint32_t code) const {
  if (!shared || shared->cells.empty() || !shared->cacheSheet) return 0.0f;
  const SSharedObject& s = *shared;
  const int cached = s.index.Find(code);
  if (cached >= 0 && static_cast<std::size_t>(cached) < s.cells.size())
    return s.cells[static_cast<std::size_t>(cached)].advance;
  const auto [at, fresh] = shared->measured.try_emplace(code, 0.0f);
  if (fresh) at->second = CacheAdvance(s, code);
  return at->second;
}

int D3DFont::RenderGlyph(std::uint32_t code, const std::function<void(int cell)>& beforeReplace) {
  if (!shared || shared->cells.empty() || !shared->cacheSheet) return -1;
  SSharedObject& s = *shared;
  for (GlyphCell& cell : s.cells)
    if (cell.age != 0) --cell.age;
  // The first free cell, else the first of the oldest: a look-up never
  // refreshes a cell, so the one rendered longest ago goes.
  int chosen = 0;
  for (std::size_t i = 0; i < s.cells.size(); ++i) {
    if (s.cells[i].age < s.cells[chosen].age) chosen = static_cast<int>(i);
    if (s.cells[chosen].age == 0) break;
  }
  GlyphCell& cell = s.cells[chosen];
  if (cell.code != 0 && beforeReplace) beforeReplace(chosen);
  if (cell.code != 0) s.index.Erase(cell.code);
  const int perRow = s.sheetSize / s.cellWidth;
  const int left = (chosen % perRow) * s.cellWidth, top = (chosen / perRow) * s.cellHeight;
  cell.rect = RECT{left, top, left + s.cellWidth, top + s.cellHeight};

  const char32_t wide = ToWide(code);
  const LONG height = s.desc.logFont.lfHeight;
  const int shift = static_cast<int>(-height / 6.0);
  WorkBuffer& work = Work();
  work.Prepare(s.cellWidth, s.cellHeight);
  if (wide) s.face->draw(wide, shift, 0, work.pixels.data(), s.cellWidth, s.cellHeight, work.width);

  cell.advance = CacheAdvance(s, code);
  CopyToSheet(s.cacheSheet, left, top, s.cellWidth, s.cellHeight, work, s.contrast);
  cell.ink = InkBounds(work, RECT{0, 0, s.cellWidth, s.cellHeight}, left, top);
  cell.age = 0x7FFE;
  cell.code = code;
  s.index.Set(code, chosen);
  return chosen;
}

namespace {

// Finds the cell of a code or renders it; the hook is wrapped only then.
template <typename BeforeReplace>
int CellOf(D3DFont& font, std::uint32_t code, const BeforeReplace& beforeReplace) {
  const int cell = font.shared->index.Find(code);
  return cell >= 0 ? cell : font.RenderGlyph(code, beforeReplace);
}

// The two batches of one draw, lent from storage kept across draws so that
// drawing text allocates nothing once the longest text has been queued. A
// draw started while another is queuing (an icon hook drawing text) takes
// the next pair.
class BatchLease {
 public:
  BatchLease() {
    auto& pool = Pool();
    if (Depth() == pool.size()) pool.push_back(std::make_unique<Pair>());
    pair_ = pool[Depth()++].get();
    for (QuadBatch* b : {&pair_->ansi, &pair_->cache}) {
      b->sheet = nullptr;
      b->vertices.clear();
      b->cells.clear();
    }
  }
  ~BatchLease() { --Depth(); }
  // Whether this is the lease of a draw that no other draw is inside.
  bool Outermost() const { return Depth() == 1; }
  BatchLease(const BatchLease&) = delete;
  BatchLease& operator=(const BatchLease&) = delete;

  QuadBatch& ansi() { return pair_->ansi; }
  QuadBatch& cache() { return pair_->cache; }

 private:
  struct Pair {
    QuadBatch ansi, cache;
  };
  static std::vector<std::unique_ptr<Pair>>& Pool() {
    thread_local std::vector<std::unique_ptr<Pair>> pool;
    return pool;
  }
  static std::size_t& Depth() {
    thread_local std::size_t depth = 0;
    return depth;
  }
  Pair* pair_ = nullptr;
};

// The quads an open D3DFontBatch holds from one draw to the next.
struct HeldQuads {
  bool open = false;
  IDirect3DDevice9* device = nullptr;
  QuadBatch ansi, cache;
};

HeldQuads& Held() {
  thread_local HeldQuads held;
  return held;
}

void FlushHeld() {
  HeldQuads& h = Held();
  WhiteFromConstant white;
  for (QuadBatch* b : {&h.ansi, &h.cache}) {
    if (b->vertices.empty()) continue;
    const HRESULT hr = FlushBatch(h.device, *b, white);
    if (FAILED(hr)) log_fail(hr, "D3DFont::Draw");
  }
}

// The held quads when a batch is open and the draw is not inside another;
// they are drawn first if they were queued for another device.
HeldQuads* HeldFor(IDirect3DDevice9* device, const BatchLease& lease) {
  HeldQuads& h = Held();
  if (!h.open || !lease.Outermost()) return nullptr;
  if (h.device != device) {
    FlushHeld();
    h.device = device;
  }
  return &h;
}

struct DrawContext {
  explicit DrawContext(IDirect3DDevice9* d)
      : device(d), held(HeldFor(d, lease)), ansi(held ? held->ansi : lease.ansi()),
        cache(held ? held->cache : lease.cache()) {
    if (!held) return;
    // An earlier text's quads on the cache sheet were drawn after its ANSI
    // ones, before anything of this text.
    if (!cache.vertices.empty()) Flush();
    if (!ansi.vertices.empty()) last = &ansi;
  }

  IDirect3DDevice9* device = nullptr;
  float targetWidth = 0, targetHeight = 0;
  bool keepOrder = false;  // several offsets: glyphs overlap, so sheets may not be drawn out of order
  BatchLease lease;
  HeldQuads* held = nullptr;
  QuadBatch& ansi;
  QuadBatch& cache;
  QuadBatch* last = nullptr;
  bool linear = false;
  DWORD savedMin = 0, savedMag = 0;
  bool filtersSaved = false;
  WhiteFromConstant white;
  HRESULT result = S_OK;

  void Flush() {
    for (QuadBatch* b : {&ansi, &cache}) {
      const HRESULT hr = FlushBatch(device, *b, white);
      if (FAILED(hr)) result = hr;
    }
  }
  void UseLinear(bool on) {
    if (on == linear) return;
    Flush();
    if (!filtersSaved) {
      device->GetSamplerState(0, D3DSAMP_MINFILTER, &savedMin);
      device->GetSamplerState(0, D3DSAMP_MAGFILTER, &savedMag);
      filtersSaved = true;
    }
    device->SetSamplerState(0, D3DSAMP_MINFILTER, on ? D3DTEXF_LINEAR : savedMin);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, on ? D3DTEXF_LINEAR : savedMag);
    linear = on;
  }
  // One text may hold more distinct characters than the cache has cells: a
  // cell that queued quads still sample is drawn from before it is replaced.
  void UseCell(int cell) {
    if (cache.cells.size() <= static_cast<std::size_t>(cell)) cache.cells.resize(static_cast<std::size_t>(cell) + 1);
    cache.cells[static_cast<std::size_t>(cell)] = true;
  }
  void BeforeCellReplaced(int cell) {
    if (static_cast<std::size_t>(cell) >= cache.cells.size() || !cache.cells[static_cast<std::size_t>(cell)]) return;
    const HRESULT hr = FlushBatch(device, cache, white);
    if (FAILED(hr)) result = hr;
  }
  void Finish() {
    // Held quads wait for the batch, unless drawn with filters now put back.
    if (!held || filtersSaved) Flush();
    white.Restore();
    if (filtersSaved) {
      device->SetSamplerState(0, D3DSAMP_MINFILTER, savedMin);
      device->SetSamplerState(0, D3DSAMP_MAGFILTER, savedMag);
    }
  }

  // One glyph quad: the source rectangle of the sheet at (x, y), scaled,
  // displaced and turned by the glyph transform, clipped to the target. With
  // ink given (only for a glyph drawn at its size, unturned) the quad covers
  // just that part of the source, where it lay in the whole quad.
  void Quad(QuadBatch& batch, D3DTexture* sheet, const RECT& src, const RECT* ink, float x, float y, float sx,
            float sy, float angle, D3DCOLOR color) {
    if (keepOrder && last && last != &batch) {
      const HRESULT hr = FlushBatch(device, *last, white);
      if (FAILED(hr)) result = hr;
    }
    last = &batch;
    batch.sheet = sheet;
    float l = x, t = y;
    float r = x + static_cast<float>(src.right - src.left) * sx;
    float b = y + static_cast<float>(src.bottom - src.top) * sy;
    float u0 = static_cast<float>(src.left), v0 = static_cast<float>(src.top);
    float u1 = static_cast<float>(src.right), v1 = static_cast<float>(src.bottom);
    if (sx == 1.0f && sy == 1.0f && angle == 0.0f) {
      const float dx = std::round(l) - l, dy = std::round(t) - t;
      l += dx, r += dx, t += dy, b += dy;
      if (ink) {
        l += static_cast<float>(ink->left - src.left);
        t += static_cast<float>(ink->top - src.top);
        r = l + static_cast<float>(ink->right - ink->left);
        b = t + static_cast<float>(ink->bottom - ink->top);
        u0 = static_cast<float>(ink->left), v0 = static_cast<float>(ink->top);
        u1 = static_cast<float>(ink->right), v1 = static_cast<float>(ink->bottom);
      }
    }
    if (angle == 0.0f) {
      if (r <= 0 || b <= 0 || l >= targetWidth || t >= targetHeight || r <= l || b <= t) return;
      const float du = (u1 - u0) / (r - l), dv = (v1 - v0) / (b - t);
      if (l < 0) u0 -= l * du, l = 0;
      if (t < 0) v0 -= t * dv, t = 0;
      if (r > targetWidth) u1 -= (r - targetWidth) * du, r = targetWidth;
      if (b > targetHeight) v1 -= (b - targetHeight) * dv, b = targetHeight;
    }
    const float iw = sheet->surfaceWidth ? 1.0f / static_cast<float>(sheet->surfaceWidth) : 0.0f;
    const float ih = sheet->surfaceHeight ? 1.0f / static_cast<float>(sheet->surfaceHeight) : 0.0f;
    TVertex q[4] = {{l, t, g_2DDepth, 1.0f, color, u0 * iw, v0 * ih},
                       {r, t, g_2DDepth, 1.0f, color, u1 * iw, v0 * ih},
                       {l, b, g_2DDepth, 1.0f, color, u0 * iw, v1 * ih},
                       {r, b, g_2DDepth, 1.0f, color, u1 * iw, v1 * ih}};
    if (angle != 0.0f) {
      const float cx = (l + r) * 0.5f, cy = (t + b) * 0.5f;
      const float cs = std::cos(angle), sn = std::sin(angle);
      for (TVertex& v : q) {
        const float px = v.x - cx, py = v.y - cy;
        v.x = cx + px * cs - py * sn;
        v.y = cy + px * sn + py * cs;
      }
    }
    for (TVertex& v : q) {
      v.x -= 0.5f;
      v.y -= 0.5f;
      batch.vertices.push_back(v);
    }
  }
};

}  // namespace

HRESULT D3DFont::Draw(float x, float y, const D3DXVECTOR2* offsets, int offsetCount, const char* begin,
                      const char* end, const D3DXVECTOR2* scale, DWORD flags, D3DCOLOR color, D3DCOLOR* pending,
                      D3DCOLOR* current, const D3DFont_UserIcon* icons) {
  IDirect3DDevice9* device = CurrentDevice();
  if (!device || !shared) return E_FAIL;
  SSharedObject& s = *shared;
  static const D3DXVECTOR2 kOrigin(0.0f, 0.0f);
  if (!offsets || offsetCount <= 0) {
    offsets = &kOrigin;
    offsetCount = 1;
  }
  const float sx = scale ? scale->x : 1.0f, sy = scale ? scale->y : 1.0f;

  D3DSURFACE_DESC targetDesc{};
  HRESULT hr = S_OK;
  {
    com_ptr<IDirect3DSurface9> target;
    hr = device->GetRenderTarget(0, &target);
    if (SUCCEEDED(hr)) hr = target->GetDesc(&targetDesc);
  }
  if (FAILED(hr)) return log_fail(hr, "D3DFont::Draw");
  D3DCOLOR colour = color;
  if (pending && *pending) {
    colour = *pending;
    *pending = 0;
  }
  if (x >= static_cast<float>(targetDesc.Width) || y >= static_cast<float>(targetDesc.Height)) {
    if (current) *current = colour;
    return S_OK;
  }
  std::shared_ptr<D3DFont_UserIcon> userIcons;
  if (!icons) {
    std::lock_guard<std::recursive_mutex> lock(FontLock());
    userIcons = UserIconSheet();
    icons = userIcons.get();
  }

  // Where transparent texels change nothing, a glyph drawn at its size is
  // drawn as its ink alone: most of a cell is margin, and a blank none.
  const bool inkOnly = TransparentTexelsDrawNothing(device);
  DrawContext ctx(device);
  ctx.targetWidth = static_cast<float>(targetDesc.Width);
  ctx.targetHeight = static_cast<float>(targetDesc.Height);
  ctx.keepOrder = offsetCount > 1;
  const LONG height = s.desc.logFont.lfHeight;
  y += BaselineLowering();
  const bool ansiCharset = s.desc.logFont.lfCharSet == ANSI_CHARSET;
  const bool proportional = (s.desc.flags & kProportional) != 0;
  const float lineFeed = static_cast<float>(s.ansi[0].bottom - s.ansi[0].top) * sy;
  D3DCOLOR tint = IconTint(colour, flags);
  float angle = 0.0f, shiftX = 0.0f, shiftY = 0.0f;
  float penX = x, penY = y, lastAdvance = 0.0f;

  FontMarkupReader reader(begin, end, FontMarkupMode::Draw, (flags & kTransformMarkup) != 0);
  FontToken token;
  while (reader.Next(token)) {
    switch (token.kind) {
      case FontToken::Glyph: break;
      case FontToken::LineBreak:
        penX = x;
        penY += lineFeed;
        continue;
      case FontToken::Colour: {
        DWORD value = token.value;
        if ((flags & kIgnoreColorMarkup) || value == 0) {
          colour = color;
        } else {
          if (value < 0x1000000) value |= 0xFF000000;
          const DWORD alpha = (value >> 24) * (color >> 24) / 255;
          colour = (value & 0xFFFFFF) | alpha << 24;
        }
        tint = IconTint(colour, flags);
        continue;
      }
      case FontToken::Icon: {
        const float size = static_cast<float>(std::min(s.cellWidth, s.cellHeight));
        if (!(flags & kHideIcons) && icons) {
          ctx.Flush();
          ctx.white.Restore();  // icons draw with the stage as it was
          const int count = (flags & kIconsAtOffsets) ? offsetCount : 1;
          const float lower = (flags & kIconsAtOffsets) ? 0.85f * static_cast<float>(s.baselineOffset) : 0.0f;
          for (int i = 0; i < count; ++i) {
            const float ox = (flags & kIconsAtOffsets) ? offsets[i].x : 0.0f;
            const float oy = (flags & kIconsAtOffsets) ? offsets[i].y : 0.0f;
            const float ix = std::ceil((static_cast<float>(s.cellWidth) - size) / 2 + penX + ox + 0.5f);
            const float iy = std::ceil((static_cast<float>(s.cellHeight) - size) / 2 + penY + oy + lower + 0.5f);
            const float rect[4] = {ix, iy, ix + size * sx, iy + size * sy};
            icons->Draw(rect, static_cast<int>(token.value), tint);
          }
          ctx.last = nullptr;
        }
        penX += static_cast<float>(s.cellWidth) * sx;
        continue;
      }
      case FontToken::Transform:
        angle = static_cast<float>(token.angle) * 3.14159265358979f / 180.0f;
        shiftX = static_cast<float>(token.shiftX) * static_cast<float>(height) / 100.0f;
        shiftY = static_cast<float>(token.shiftY) * static_cast<float>(height) / 100.0f;
        continue;
    }

    const std::uint32_t code = token.code;
    const bool transformed = angle != 0.0f || shiftX != 0.0f || shiftY != 0.0f;
    const bool scaled = sx != 1.0f || sy != 1.0f;
    ctx.UseLinear(scaled || transformed);
    if ((flags & kOverlayVoicedMarks) && (code == 0x814A || code == 0x814B)) penX -= lastAdvance;

    float advance = 0.0f;
    D3DTexture* sheet = nullptr;
    QuadBatch* batch = nullptr;
    RECT src{}, ink{};
    if (code >= 0x20 && code <= 0x7E && s.ansiSheet) {
      src = s.ansi[code - 0x20];
      ink = s.ansiInk[code - 0x20];
      sheet = s.ansiSheet;
      batch = &ctx.ansi;
      const float box = static_cast<float>(src.right - src.left - 2);
      advance = ansiCharset || proportional ? box : static_cast<float>(s.cellWidth / 2);
    } else if (ansiCharset && !proportional && code > 0xFF) {
      advance = static_cast<float>(s.cellWidth);
    } else {
      const int cell =
          s.cells.empty() ? -1 : CellOf(*this, code, [&ctx](int replaced) { ctx.BeforeCellReplaced(replaced); });
      if (cell >= 0) {
        ctx.UseCell(cell);
        const GlyphCell& g = s.cells[cell];
        src = g.rect;
        ink = g.ink;
        sheet = s.cacheSheet;
        batch = &ctx.cache;
        advance = proportional ? g.advance
                               : (code > 0xFF ? static_cast<float>(s.cellWidth) : static_cast<float>(s.cellWidth / 2));
      }
    }
    const bool inkAlone = inkOnly && !scaled && !transformed;
    if (sheet && !(inkAlone && (ink.left >= ink.right || ink.top >= ink.bottom))) {
      for (int i = 0; i < offsetCount; ++i)
        ctx.Quad(*batch, sheet, src, inkAlone ? &ink : nullptr, penX + offsets[i].x + shiftX,
                 penY + offsets[i].y + shiftY, sx, sy, angle, colour);
    }
    lastAdvance = advance > 0.0f ? advance * sx : 0.0f;
    if (advance > 0.0f) penX += advance * sx;
  }
  ctx.Finish();
  if (current) *current = colour;
  if (FAILED(ctx.result)) return log_fail(ctx.result, "D3DFont::Draw");
  return S_OK;
}

ULONG D3DFont::AddRef() { return static_cast<ULONG>(++refCount); }

ULONG D3DFont::Release() {
  const LONG left = --refCount;
  if (left > 0) return static_cast<ULONG>(left);
  Destroy();
  delete this;
  return 0;
}

void D3DFont::Destroy() {
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  userObject.reset();
  auto& fonts = Registry();
  fonts.erase(std::remove(fonts.begin(), fonts.end(), this), fonts.end());
  shared.reset();
}

void D3DFont::ReleaseAll() {
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  // Holders may still keep their pointers: each font gives up its sheets and
  // leaves the registry, and its memory goes with its last reference.
  const std::vector<D3DFont*> fonts = Registry();
  for (D3DFont* f : fonts) f->Destroy();
  UserIconSheet() = std::make_shared<D3DFont_UserIcon>();
  SharingIndex().clear();
  FaceCache().clear();
}

bool D3DFont::SetUserIcon(int columns, const char* path, int rows, int size) {
  auto sheet = std::make_shared<D3DFont_UserIcon>(path, columns, rows, size);
  const bool loaded = sheet->texture && sheet->texture->texture;
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  UserIconSheet() = std::move(sheet);
  return loaded;
}

void D3DFont::ClearUserIcon() {
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  UserIconSheet() = std::make_shared<D3DFont_UserIcon>();
}

std::shared_ptr<D3DFont_UserIcon> D3DFont::UserIcon() {
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  return UserIconSheet();
}

const char* D3DFont::SkipNumber(const char* p) {
  ++p;
  if (*p == '+' || *p == '-') ++p;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  return p;
}

char* D3DFont::CopyText(char* dest, const char* begin, const char* end, DWORD flags) {
  // Text without a byte that can start markup, an escape or a skipped NUL
  // is copied as it is; the reader below would hand it back glyph by glyph.
  const bool plain = std::none_of(begin, end, [](char c) {
    return c == 0 || c == '\\' || c == '[' || c == '{' || c == '<';
  });
  if (plain) {
    const std::size_t n = static_cast<std::size_t>(end - begin);
    std::memmove(dest, begin, n);
    dest[n] = 0;
    return dest;
  }
  FontMarkupReader reader(begin, end, FontMarkupMode::Copy, (flags & kTransformMarkup) != 0);
  char* out = dest;
  for (FontToken token; reader.Next(token);) {
    if (token.kind != FontToken::Glyph && token.kind != FontToken::LineBreak) continue;
    const std::size_t n = static_cast<std::size_t>(token.end - token.begin);
    std::memcpy(out, token.begin, n);
    out += n;
  }
  *out = 0;
  return dest;
}

D3DFontBatch::D3DFontBatch() {
  HeldQuads& h = Held();
  if (h.open) return;
  h.open = true;
  owner_ = true;
}

D3DFontBatch::~D3DFontBatch() {
  if (!owner_) return;
  FlushHeld();
  HeldQuads& h = Held();
  h.open = false;
  h.device = nullptr;
}

void D3DFontBatch::Flush() {
  if (owner_) FlushHeld();
}
