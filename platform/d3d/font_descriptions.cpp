/*
 * Builds four Shift-JIS font descriptions on the first call and returns the same set from then on,
 * so the face is chosen only once per run.
 */
#include "platform/d3d/font_descriptions.h"

#include <cstring>
#include <string>

#include "host/text/text.h"

namespace {

void SetVariant(D3DFontDesc& d, const std::string& face, LONG weight, BYTE quality) {
  D3DFont::DescInit(&d);
  d.logFont.lfCharSet = SHIFTJIS_CHARSET;
  d.logFont.lfWeight = weight;
  d.logFont.lfQuality = quality;
  // Copies at most 31 bytes, so the array's last byte stays as DescInit left it; the longer name
  // used here takes 14 in CP932.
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
    SetVariant(s.variants[0], face, FW_NORMAL, ANTIALIASED_QUALITY);
    SetVariant(s.variants[1], face, FW_BOLD, ANTIALIASED_QUALITY);
    // The variants without anti-aliasing name the second face outright, whichever face was chosen
    // above.
    SetVariant(s.variants[2], fallback, FW_NORMAL, NONANTIALIASED_QUALITY);
    SetVariant(s.variants[3], fallback, FW_BOLD, NONANTIALIASED_QUALITY);
    return s;
  }();
  return set;
}
