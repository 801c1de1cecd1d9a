// A recording font for the message windows' tests: every character of one
// byte is half the font's height wide and every double-byte one the whole
// height (proportional: the ideographic punctuation "、。「」" half), colour
// tags "[...]" take no room, and every draw joins a journal as
// "shape|colour x,y AARRGGBB text". With `fill` set a draw also fills the
// line's box with its colour on the current target, so GL tests can read
// the page's pixels.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "scenario/text/TextFont.h"

namespace test_support {

struct font_record_t {
  std::vector<std::string> draws;
  int alive = 0;  // fonts made and not yet released
  int made = 0;
  bool fill = false;
  std::size_t measured = 0;  // bytes of every text measured, added up
};

class recording_font_t final : public Script::TextFont {
 public:
  recording_font_t(const Script::MessageFontDesc& desc, bool proportional, std::shared_ptr<font_record_t> record)
      : TextFont(desc), proportional_(proportional), record_(std::move(record)) {
    ++record_->alive;
    ++record_->made;
  }

  int CellHeight() const override { return Height(); }
  int MarkOffset() const override { return 0; }
  bool Proportional() const override { return proportional_; }
  int Width(std::string_view text) override {
    record_->measured += text.size();
    int w = 0;
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] == '[') {
        const std::size_t close = text.find(']', i);
        if (close != std::string_view::npos) {
          i = close + 1;
          continue;
        }
      }
      const std::size_t n = host::text::char_length(text, i);
      const std::string_view c = text.substr(i, n);
      const bool narrow = n == 1 || (proportional_ && (c == "\x81\x41" || c == "\x81\x42" || c == "\x81\x75" ||
                                                       c == "\x81\x76"));
      w += narrow ? Height() / 2 : Height();
      i += n;
    }
    return w;
  }
  HRESULT Draw(float x, float y, std::string_view text, D3DCOLOR colour, DWORD mode, D3DCOLOR tagIn,
               D3DCOLOR* tagOut) override {
    D3DCOLOR current = tagIn ? tagIn : colour;
    // The last tag of the line decides the colour in force at its end.
    for (std::size_t at = text.find('['); at != std::string_view::npos; at = text.find('[', at + 1)) {
      const std::size_t close = text.find(']', at);
      if (close == std::string_view::npos) break;
      const unsigned long value = std::strtoul(std::string(text.substr(at + 1, close - at - 1)).c_str(), nullptr, 16);
      current = value == 0 ? colour : ((value < 0x1000000 ? value | 0xFF000000u : value) & 0x00FFFFFFu) | (colour & 0xFF000000u);
    }
    if (mode == Script::kShapePass) current = colour;
    char head[64];
    std::snprintf(head, sizeof head, "%s %d,%d %08X ", mode == Script::kShapePass ? "shape" : "colour",
                  static_cast<int>(x), static_cast<int>(y), static_cast<unsigned>(mode == Script::kShapePass ? colour : (tagIn ? tagIn : colour)));
    record_->draws.push_back(head + host::text::cp932_to_utf8(std::string(text)));
    if (record_->fill && g_D3DApplication) {
      const float box[4] = {x, y, x + static_cast<float>(Width(text)), y + static_cast<float>(Height())};
      g_D3DApplication->ColorFill(box, colour);
    }
    if (tagOut) *tagOut = current;
    return S_OK;
  }

 private:
  ~recording_font_t() override { --record_->alive; }
  bool proportional_;
  std::shared_ptr<font_record_t> record_;
};

// Installs the recording maker for the test (the test main puts the
// device's fonts back afterwards).
inline std::shared_ptr<font_record_t> install_recording_fonts(bool proportional = false) {
  auto record = std::make_shared<font_record_t>();
  Script::SetTextFontMaker([record, proportional](const Script::MessageFontDesc& desc) -> Script::TextFont* {
    return new recording_font_t(desc, proportional, record);
  });
  return record;
}

}  // namespace test_support
