/*
 * Builds the counted font objects that text is drawn with. MakeTextFont uses the maker given to
 * SetTextFontMaker and, when there is none, wraps one of the device's shared fonts. A new object
 * starts with a count of 1 that belongs to the caller, and Release deletes it when the count
 * reaches zero.
 */
#include "scenario/text/TextFont.h"

#include <cmath>
#include <string>
#include <utility>

#include "base/installed.h"
#include "base/smart_ptr.h"
#include "platform/d3d/d3d_font.h"
#include "ui/text_measure.h"

namespace Script {

namespace {

// A font of the device's glyph sheets.
class DeviceTextFont final : public TextFont {
 public:
  DeviceTextFont(const MessageFontDesc& desc, com_ptr<D3DFont> font) : TextFont(desc), font_(std::move(font)) {}

  int CellHeight() const override { return font_->shared ? font_->shared->cellHeight : 0; }
  // The shift is cut towards zero: a height of 30 with a baseline shift of 0.125 adds 3 pixels,
  // not 3.75.
  int MarkOffset() const override {
    const D3DFont::SSharedObject* s = font_->shared.get();
    if (!s) return 0;
    // The mark follows the glyphs, which the vertical position moves down.
    return s->baselineOffset + static_cast<int>(std::trunc(static_cast<float>(Height()) * s->desc.baselineShift));
  }
  bool Proportional() const override {
    return font_->shared && (font_->shared->desc.flags & D3DFont::kProportional) != 0;
  }
  int Width(std::string_view text) override {
    int w = 0;
    ui::MeasureText(font_.get(), text.data(), text.data() + text.size(), &w, nullptr);
    return w;
  }
  HRESULT Draw(float x, float y, std::string_view text, D3DCOLOR colour, DWORD mode, D3DCOLOR tagIn,
               D3DCOLOR* tagOut) override {
    D3DCOLOR pending = tagIn;
    // Starts as the line's own colour, so tagOut receives a set value whatever the draw call does.
    D3DCOLOR current = colour;
    const HRESULT hr = font_->Draw(x, y, nullptr, 0, text.data(), text.data() + text.size(), nullptr, mode, colour,
                                   &pending, &current, nullptr);
    if (tagOut) *tagOut = current;
    return hr;
  }

 private:
  com_ptr<D3DFont> font_;
};

TextFont* MakeDeviceFont(const MessageFontDesc& desc) {
  D3DFontDesc d;
  D3DFont::DescInit(&d);
  d.logFont = desc.logFont;
  d.baselineShift = desc.verticalPosition;
  // A proportional face lays out proportionally.
  d.flags = D3DFont::kPitchFromFace;
  D3DFont* raw = nullptr;
  const HRESULT hr = D3DFont::GetShared(d, &raw, 0);
  // Takes over the raw pointer before the result is tested, so the early return leaves no
  // reference behind.
  com_ptr<D3DFont> font = com_ptr<D3DFont>::attach(raw);
  if (FAILED(hr) || !font) return nullptr;
  return new DeviceTextFont(desc, std::move(font));
}

std::function<TextFont*(const MessageFontDesc&)>& Maker() {
  static std::function<TextFont*(const MessageFontDesc&)> maker;
  // A static initialiser runs once, so the hook that empties the maker is registered a single
  // time, at the first call.
  static const bool registered = (ostrel::on_restore([] { maker = nullptr; }), true);
  (void)registered;
  return maker;
}

}  // namespace

LONG TextFont::Release() {
  // The count is copied because the member is gone after the delete.
  const LONG left = --refCount_;
  if (left == 0) delete this;
  return left;
}

TextFont* MakeTextFont(const MessageFontDesc& desc) {
  const auto& maker = Maker();
  return maker ? maker(desc) : MakeDeviceFont(desc);
}

void SetTextFontMaker(std::function<TextFont*(const MessageFontDesc&)> maker) { Maker() = std::move(maker); }

}  // namespace Script
