// The message font: the record the message window draws its text with (a
// logical font, the vertical position of the glyphs as a fraction of the
// font height, and the rendering mode), the default record and the five GUI
// font sets start-up builds, and the loader of the stored choice.
#pragma once

#include <array>
#include <cstdint>

#include "host/text/font_raster.h"

namespace ostrel::settings {

struct message_font_t {
  LOGFONTA font{};
  float vertical_position = 0;
  std::int32_t rendering_mode = 0;  // 0, 3 or 4, for the message window
};

// Regular anti-aliased, bold anti-aliased, regular and bold without
// anti-aliasing.
using font_set_t = std::array<message_font_t, 4>;

// Fills the record; a face name longer than the record's field is cut at a
// whole character and always ends in NUL.
message_font_t& MakeFontRecord(message_font_t& record, LONG weight, BYTE char_set, BYTE quality,
                               BYTE pitch_and_family, const char* face, float vertical_position,
                               std::int32_t rendering_mode);
// The four records of a set; face 2 is face 1 when null.
font_set_t& MakeFontSet(font_set_t& set, BYTE char_set, BYTE pitch_and_family, float vertical_position,
                        std::int32_t rendering_mode, const char* face1, const char* face2 = nullptr);

// Start-up: the five GUI font sets and the default message font.
void BuildFontSets();
// Set 1 to 5 (any other number gives set 1).
const font_set_t& FontSet(int number);
const message_font_t& DefaultMessageFont();
const message_font_t& CurrentMessageFont();

// Rebuilds the current record from "MessageFont" and hands it to the message
// window.
void LoadMessageFontSetting();

}  // namespace ostrel::settings
