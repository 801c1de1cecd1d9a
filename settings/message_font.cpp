/*
 * Builds the GUI font sets and the default message font, and keeps the message font in use. One
 * static block of records is shared by the functions: BuildFontSets fills it, the getters hand out
 * references into it, and LoadMessageFontSetting rewrites the current record from the registry and
 * passes it to the message window. BuildFontSets has to run before the loader, which compares the
 * stored weight with the default record and falls back to that record when no usable value is
 * stored.
 */
#include "settings/message_font.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/registry_store.h"
#include "host/text/text.h"
#include "scenario/text/WindowFont.h"

namespace ostrel::settings {

namespace {

struct fonts_t {
  std::array<font_set_t, 5> sets{};
  message_font_t default_font;
  message_font_t current;
};

// Created on first use and kept until the program ends, so references from the getters stay valid,
// but the current record behind them changes with each load.
fonts_t& fonts() {
  static fonts_t f;
  return f;
}

std::string face_text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

// The first installed of the faces, else the last one.
std::string first_installed(std::initializer_list<const char*> faces) {
  std::string face;
  for (const char* f : faces) {
    face = face_text(f);
    if (host::text::face_installed(face)) break;
  }
  return face;
}

// Faces drawn well by the message window's own rasterising with the default
// weight.
bool keeps_mode_zero(const char* face) {
  // The list is converted to CP932 once, since the face names it is compared with are CP932 bytes;
  // the match is exact, byte for byte.
  static const std::vector<std::string> faces = [] {
    std::vector<std::string> out;
    for (const char* f : {"BIZ UDゴシック", "BIZ UD明朝", "ＭＳ ゴシック", "ＭＳ 明朝", "UD デジタル 教科書体 N-R",
                          "UD デジタル 教科書体 N-B", "HGｺﾞｼｯｸM", "HGｺﾞｼｯｸE", "HG明朝B", "HG明朝E", "HG教科書体",
                          "HG行書体", "HG創英角ｺﾞｼｯｸUB", "HG創英ﾌﾟﾚｾﾞﾝｽEB", "HG創英角ﾎﾟｯﾌﾟ体"})
      out.push_back(face_text(f));
    return out;
  }();
  for (const std::string& f : faces)
    if (f == face) return true;
  return false;
}

}  // namespace

message_font_t& MakeFontRecord(message_font_t& record, LONG weight, BYTE char_set, BYTE quality,
                               BYTE pitch_and_family, const char* face, float vertical_position,
                               std::int32_t rendering_mode) {
  record.font = LOGFONTA{};
  record.font.lfWeight = weight;
  record.font.lfCharSet = char_set;
  record.font.lfQuality = quality;
  record.font.lfPitchAndFamily = pitch_and_family;
  const std::string name = face ? face : "";
  // At most 31 bytes are copied, and a double-byte character is not split. The terminating NUL
  // comes from the record having been cleared above.
  const size_t n = host::text::cut_at_boundary(name, LF_FACESIZE - 1);
  std::memcpy(record.font.lfFaceName, name.data(), n);
  record.vertical_position = vertical_position;
  record.rendering_mode = rendering_mode;
  return record;
}

font_set_t& MakeFontSet(font_set_t& set, BYTE char_set, BYTE pitch_and_family, float vertical_position,
                        std::int32_t rendering_mode, const char* face1, const char* face2) {
  if (!face2) face2 = face1;
  MakeFontRecord(set[0], FW_NORMAL, char_set, ANTIALIASED_QUALITY, pitch_and_family, face1, vertical_position,
                 rendering_mode);
  MakeFontRecord(set[1], FW_BOLD, char_set, ANTIALIASED_QUALITY, pitch_and_family, face1, vertical_position,
                 rendering_mode);
  MakeFontRecord(set[2], FW_NORMAL, char_set, NONANTIALIASED_QUALITY, pitch_and_family, face2, vertical_position,
                 rendering_mode);
  MakeFontRecord(set[3], FW_BOLD, char_set, NONANTIALIASED_QUALITY, pitch_and_family, face2, vertical_position,
                 rendering_mode);
  return set;
}

void BuildFontSets() {
  fonts_t& f = fonts();
  const std::string gothic = face_text("ＭＳ ゴシック");
  const std::string ud_gothic = first_installed({"BIZ UDゴシック", "ＭＳ ゴシック"});
  MakeFontSet(f.sets[0], ANSI_CHARSET, 0, 0, 0, "Arial");
  MakeFontSet(f.sets[1], SHIFTJIS_CHARSET, 0, 0, 0, ud_gothic.c_str(), gothic.c_str());
  MakeFontSet(f.sets[2], SHIFTJIS_CHARSET, FIXED_PITCH, 0, 0, gothic.c_str());
  MakeFontSet(f.sets[3], SHIFTJIS_CHARSET, VARIABLE_PITCH, 0, 3, face_text("メイリオ").c_str());
  const std::string brush = first_installed({"UD デジタル 教科書体 NK-R", "HGP行書体", "游明朝", "ＭＳ Ｐ明朝"});
  MakeFontSet(f.sets[4], SHIFTJIS_CHARSET, VARIABLE_PITCH, 0, 3, brush.c_str());
  // Unlike the GUI sets, which use position 0, the default message font takes its vertical
  // position from GetFontScale for the face that was found.
  MakeFontRecord(f.default_font, FW_NORMAL, SHIFTJIS_CHARSET, ANTIALIASED_QUALITY, 0, ud_gothic.c_str(),
                 GetFontScale(ud_gothic.c_str(), true), 0);
  // Gives the current record a usable font even before a stored choice is loaded.
  f.current = f.default_font;
}

// Numbers count from 1, so 3 gives index 2; 0 or 6 gives index 0.
const font_set_t& FontSet(int number) {
  return fonts().sets[number >= 1 && number <= 5 ? static_cast<size_t>(number - 1) : 0];
}
const message_font_t& DefaultMessageFont() { return fonts().default_font; }
const message_font_t& CurrentMessageFont() { return fonts().current; }

void LoadMessageFontSetting() {
  fonts_t& f = fonts();
  message_font_t& current = f.current;
  LOGFONTA stored{};
  DWORD size = 0;
  // The value is a raw LOGFONTA, so any other size is treated like a missing value.
  if (RegReadDword("main", "MessageFont", &stored, sizeof stored, &size) && size == sizeof stored) {
    current.font = stored;
    // A stored face without its end counts as cut at the field's end.
    current.font.lfFaceName[LF_FACESIZE - 1] = '\0';
    current.font.lfHeight = 0;  // the message window sizes the font itself
    current.font.lfWidth = 0;
    current.vertical_position = GetFontScale(current.font.lfFaceName, true);
    // A weight other than the default's gives mode 3: a stored 700 against the default 400, for
    // example.
    if (current.font.lfWeight != f.default_font.font.lfWeight) {
      current.rendering_mode = 3;
    } else if (keeps_mode_zero(current.font.lfFaceName)) {
      current.rendering_mode = 0;
    } else {
      // With the default record's mode 0, as BuildFontSets sets it, this gives 4.
      current.rendering_mode = (f.default_font.rendering_mode & 3) != 0 ? 3 : 4;
    }
  } else {
    current = f.default_font;
    // The default face's position may have been set since start-up.
    current.vertical_position = GetFontScale(current.font.lfFaceName, true);
  }
  // The rebuilt record is handed over before the reload is asked for.
  Script::SetDefaultMessageFont({current.font, current.vertical_position, current.rendering_mode});
  Script::ReloadWindowFont();
}

}  // namespace ostrel::settings
