// The font objects the message windows and the backlog draw text with: a
// counted object that knows its own 68-byte description, measures a line
// (colour tags skipped) and draws it into the current target in one of two
// passes. The device's fonts make them; tests make recording ones instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "host/base/win_types.h"
#include "host/gpu/d3d9_types.h"
#include "host/text/font_raster.h"

namespace Script {

// A message window's font description, copied whole into every backlog
// entry: the logical font, the glyphs' vertical position (a fraction of the
// height by which the text is drawn lower) and the rendering quality word
// (3 or 4).
struct MessageFontDesc {
  LOGFONTA logFont;
  float verticalPosition;
  std::int32_t quality;
};
static_assert(sizeof(MessageFontDesc) == 68, "a font description is 68 bytes");

// The two passes of the page: the letter shapes (colour tags and icons
// ignored) and the coloured letters.
inline constexpr DWORD kShapePass = 0x300;
inline constexpr DWORD kColourPass = 0;

class TextFont {
 public:
  explicit TextFont(const MessageFontDesc& desc) : desc_(desc) {}
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  LONG AddRef() { return ++refCount_; }
  // The last reference frees the font and its glyph cache.
  LONG Release();

  const MessageFontDesc& Desc() const { return desc_; }
  // The font's height in pixels (0 when the description leaves it open).
  int Height() const {
    const LONG h = desc_.logFont.lfHeight;
    return h == INT32_MIN ? INT32_MAX : h < 0 ? -h : h;
  }
  virtual int CellHeight() const = 0;
  // How far below a line's top the page-end mark stands.
  virtual int MarkOffset() const = 0;
  virtual bool Proportional() const = 0;
  // The width in pixels of one line; colour tags add nothing.
  virtual int Width(std::string_view text) = 0;
  // Draws the line at (x, y) of the current target. `tagIn`, when not 0, is
  // the colour a tag of an earlier line left in force; `tagOut` receives the
  // colour in force at the end.
  virtual HRESULT Draw(float x, float y, std::string_view text, D3DCOLOR colour, DWORD mode, D3DCOLOR tagIn,
                       D3DCOLOR* tagOut) = 0;

 protected:
  virtual ~TextFont() = default;

 private:
  LONG refCount_ = 1;
  MessageFontDesc desc_;
};

// A new font (count 1) for the description, or null when none can be made.
TextFont* MakeTextFont(const MessageFontDesc& desc);
// Replaces the maker (tests); an empty one puts the device's fonts back. The
// test main restores it after every test.
void SetTextFontMaker(std::function<TextFont*(const MessageFontDesc&)> maker);

}  // namespace Script
