// Text drawn with the device from glyph sheets. Each font has an ANSI sheet
// with the 95 printable ASCII characters laid out at creation, and a glyph
// cache sheet of equal cells that any character (CP932 double-byte ones
// above all) enters on first use, replacing the one rendered longest ago when
// the sheet is full. Fonts with equal descriptions share their sheets. Text
// may carry markup: colours "[AARRGGBB]", icons "{n}" from an icon sheet and,
// when asked for, glyph transforms "<angle:x,y>".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/smart_ptr.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_math.h"
#include "host/text/font_raster.h"

struct D3DTexture;
namespace host::text {
class font_face_t;
}

// The key of a font: the GDI record, the baseline shift factor (when not 0
// the text is drawn lower by trunc(height x factor) pixels) and the flags.
struct D3DFontDesc {
  LOGFONTA logFont;
  float baselineShift;
  DWORD flags;
};

// A picture cut into square cells, drawn one cell at a time.
class D3DFont_UserIcon {
 public:
  // The empty sheet: 16 x 16 cells of 16 pixels, no picture.
  D3DFont_UserIcon();
  // The picture through the texture cache; columns and rows follow from its
  // size (1 and 1 when it cannot be loaded).
  D3DFont_UserIcon(const char* path, int cellSize);
  D3DFont_UserIcon(const char* path, int columns, int rows, int cellSize);
  ~D3DFont_UserIcon();
  D3DFont_UserIcon(const D3DFont_UserIcon&) = delete;
  D3DFont_UserIcon& operator=(const D3DFont_UserIcon&) = delete;

  // Draws cell `index` into dest (left, top, right, bottom). Nothing is drawn
  // without a picture.
  HRESULT Draw(const float* dest, int index, D3DCOLOR color) const;

  com_ptr<D3DTexture> texture;
  int columns = 16;
  int rows = 16;
  int size = 16;
  std::string sourcePath;  // what the picture was loaded from
};

// The icon sheet of a picture divided into n x n cells (n at least 1): each
// cell as wide as the picture's width / n. Without the picture the sheet
// keeps its n x n cells and draws nothing.
std::shared_ptr<D3DFont_UserIcon> TextureGrid(const char* picture, int n);

// One glyph-cache cell.
struct GlyphCell {
  std::int32_t age;
  std::uint32_t code;  // one- or two-byte CP932 code
  RECT rect;           // on the sheet
  float advance;       // pixels
  RECT ink;            // the texels of rect that are not fully transparent (empty: none)
};

// Glyph-cache cells by character code. Codes of one or two bytes (all of
// CP932) are found by their high and low byte, in pages of 256 made at the
// first code that needs one: a look-up is two loads, done for every glyph
// drawn. Longer codes, if any, go to a map.
class GlyphIndex {
 public:
  // The cell of a code; -1 when it has none.
  int Find(std::uint32_t code) const {
    if (code > 0xFFFF) {
      const auto it = others_.find(code);
      return it != others_.end() ? it->second : -1;
    }
    const Page* page = pages_[code >> 8].get();
    return page ? (*page)[code & 0xFF] : -1;
  }
  void Set(std::uint32_t code, int cell);
  void Erase(std::uint32_t code);
  bool Empty() const { return count_ == 0; }

 private:
  using Page = std::array<std::int32_t, 256>;
  std::array<std::unique_ptr<Page>, 256> pages_;
  std::unordered_map<std::uint32_t, std::int32_t> others_;
  std::size_t count_ = 0;
};

struct D3DFont {
  // Description flags.
  static constexpr DWORD kNoAnsiSheet = 0x1;
  static constexpr DWORD kProportional = 0x2;
  static constexpr DWORD kPitchFromFace = 0x4;
  // Draw flags.
  static constexpr DWORD kIgnoreColorMarkup = 0x100;
  static constexpr DWORD kHideIcons = 0x200;
  static constexpr DWORD kIconsAtOffsets = 0x400;
  static constexpr DWORD kGreyIcons = 0x800;
  static constexpr DWORD kOverlayVoicedMarks = 0x1000000;
  static constexpr DWORD kTransformMarkup = 0x2000000;

  struct SSharedObject {
    SSharedObject() = default;
    ~SSharedObject();
    SSharedObject(const SSharedObject&) = delete;
    SSharedObject& operator=(const SSharedObject&) = delete;

    com_ptr<D3DTexture> ansiSheet;
    com_ptr<D3DTexture> cacheSheet;
    D3DFontDesc desc{};
    std::int32_t lineHeight = 0;
    std::int32_t sheetSize = 0;
    std::int32_t baselineOffset = 0;
    std::int32_t hint = 4;  // 1: one bit per pixel, 4: anti-aliased
    std::int32_t contrast = 0;
    RECT ansi[95] = {};
    // The part of each ANSI cell whose texels are not fully transparent
    // (empty for a blank character).
    RECT ansiInk[95] = {};
    std::int32_t cellWidth = 0;
    std::int32_t cellHeight = 0;
    std::int32_t cellCount = 0;
    std::vector<GlyphCell> cells;
    // Cell index by code, kept beside the cells so a look-up does not walk them.
    GlyphIndex index;
    // The advances measured of characters not in a cell: at a large font the
    // few cells are drawn over again and again, and a character's advance
    // comes from the face through a code-page conversion.
    std::unordered_map<std::uint32_t, float> measured;
    std::shared_ptr<host::text::font_face_t> face;
  };

  static void DescInit(D3DFontDesc* desc);
  // A new font (count 1) over the shared object of the description.
  static HRESULT GetShared(const D3DFontDesc& desc, D3DFont** out, int sheetSize);
  static HRESULT GetSharedFromLogFont(const LOGFONTA& font, D3DFont** out, int sheetSize, DWORD flags);
  HRESULT Create(const D3DFontDesc& desc, int sheetSize, DWORD extraFlags);

  // Draws [begin, end) from pen (x, y), each glyph once at every offset (null
  // or none: once at the pen), scaled by scale (null: 1, 1). pending (in and
  // out): when non-zero the starting colour, then reset to 0. current (out):
  // the colour in force at the end. A null icon sheet is the user icon sheet.
  HRESULT Draw(float x, float y, const D3DXVECTOR2* offsets, int offsetCount, const char* begin, const char* end,
               const D3DXVECTOR2* scale, DWORD flags, D3DCOLOR color, D3DCOLOR* pending, D3DCOLOR* current,
               const D3DFont_UserIcon* icons);
  // Renders one character into a cell; the cell's index (-1 on failure).
  // beforeReplace, when given, is called with the cell first if it still
  // holds another glyph, so quads that sample it can be drawn in time.
  int RenderGlyph(std::uint32_t code, const std::function<void(int cell)>& beforeReplace = nullptr);
  // The advance a character of the cache sheet has once rendered, from its
  // cell when it has one, else from the face without rendering it; 0 when
  // the font has no cache cells to draw it in.
  float GlyphAdvance(std::uint32_t code) const;

  ULONG AddRef();
  // The last reference destroys and frees the font.
  ULONG Release();
  void Destroy();
  static void ReleaseAll();

  static bool SetUserIcon(int columns, const char* path, int rows, int size);
  static void ClearUserIcon();
  static std::shared_ptr<D3DFont_UserIcon> UserIcon();

  // Copies [begin, end) into dest without its markup (as FontMarkupMode::Copy
  // reads it) and ends the copy with a zero; dest needs end - begin + 1 bytes.
  static char* CopyText(char* dest, const char* begin, const char* end, DWORD flags);
  static const char* SkipNumber(const char* cursor);

  // The line feed height of the font's text (the space character's box).
  int LineFeed() const;
  // How far Draw lowers the text below its pen: the description's vertical
  // offset of the face, in whole pixels of the font's height.
  float BaselineLowering() const;

  LONG refCount = 1;
  std::shared_ptr<SSharedObject> shared;
  DWORD extraFlags = 0;
  // Fields of the font's users, not used for drawing.
  std::int32_t userValue0 = -1;
  std::int32_t userValue1 = 0;
  std::int32_t userValue2 = -1;
  std::shared_ptr<void> userObject;
  float userScale0 = 1.0f;
  float userScale1 = 1.0f;

 private:
  D3DFont() = default;
  ~D3DFont() = default;
};

// While one lives, the glyph quads of the texts drawn on the thread are
// held and drawn together, in their order, one draw call a sheet where the
// texts allow it, instead of one or two each text. The owner changes no
// device state and draws nothing but text meanwhile, except after Flush().
// One opened while another lives adds nothing.
class D3DFontBatch {
 public:
  D3DFontBatch();
  ~D3DFontBatch();
  D3DFontBatch(const D3DFontBatch&) = delete;
  D3DFontBatch& operator=(const D3DFontBatch&) = delete;
  // Draws what is held.
  void Flush();

 private:
  bool owner_ = false;
};

// The program's GUI font description: the font that balloons, menus, the
// scenario, the system screens and the diagnostic overlays draw with, and the
// reference whose ascent other fonts are aligned to. Four variants: regular
// and bold anti-aliased, then regular and bold without anti-aliasing in the
// second face. Height 0.
struct D3DFontDescSet {
  D3DFontDesc variants[4];
};

// Built once from the installed faces.
const D3DFontDescSet& GuiFontDescription();

// The first face of [first, last) that is installed (the last one is not
// tested); the last one when none is.
const char* ChooseInstalledFont(const char* const* first, const char* const* last);

// Start and stop of the rasteriser; the font cache and work buffer go at
// stop. The start also makes the device's teardown release every font.
bool GdiplusInit();
void GdiplusUninit();
// The rasteriser's status texts by number ("Unknown Status" for others).
const char* GdiplusStatusText(int status);

// The font lock: registry, sharing index, shared-object release, user icons.
std::recursive_mutex& FontLock();

// Whether pictures load with mip levels (the "MipMap" setting); also chooses
// linear mip filtering for icons drawn at another size.
extern int g_MipMap;
