/*
 * Turns a Windows logical font record into a FreeType face at a fixed size, measures characters
 * with it and blends their coverage into 8-bit buffers. Opening a face first asks the kept answers
 * and then fontconfig for a file, loads it, and only then settles the synthetic styles and the
 * metrics, which later measuring and drawing rely on. Measuring and drawing share the face's
 * single glyph slot, so each load replaces the glyph before it. The two functions that query
 * installed families list exact fonts instead of taking the nearest match. One mutex covers both
 * the fontconfig calls and the kept answers.
 */
#include "host/text/font_raster.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "host/base/host_log.h"
#include "host/text/font_answers.h"
#include "host/text/text.h"

namespace host::text {

namespace {

// One FreeType library for the process; faces are per font object.
FT_Library library() {
  // Initialised once, even when threads race here; a failed start is kept too, so every later open
  // returns null without a new try.
  static FT_Library lib = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) {
      host::log("FreeType: cannot start");
      return static_cast<FT_Library>(nullptr);
    }
    return made;
  }();
  return lib;
}

std::mutex& fontconfig_lock() {
  static std::mutex lock;
  return lock;
}

std::string face_name_utf8(const char* name, std::size_t capacity) {
  // A name that fills all 32 bytes has no terminator, so the scan must stop at the capacity.
  const std::size_t length = strnlen(name, capacity);
  return cp932_to_utf8(std::string_view(name, length));
}

// The installed face for the record: the answer kept from an earlier run
// while it still stands, else fontconfig's.
bool match_face(const LOGFONTA& font, face_match_t& out) {
  face_request_t request;
  request.family = face_name_utf8(font.lfFaceName, LF_FACESIZE);
  // Windows picks a face that covers the character set asked for; a Japanese
  // name that is not installed here must still end on a Japanese face.
  request.japanese = font.lfCharSet == SHIFTJIS_CHARSET;
  // A weight of 0 or less states no preference and is asked for as 400, the regular weight.
  request.weight = font.lfWeight > 0 ? static_cast<int>(font.lfWeight) : 400;
  request.italic = font.lfItalic != 0;
  // Held until return, so the lookup, the query and the remembering of its result happen as one
  // step.
  std::lock_guard<std::mutex> lock(fontconfig_lock());
  if (std::optional<face_match_t> kept = font_answers::match(request)) {
    out = std::move(*kept);
    return true;
  }
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  if (!request.family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
  if (request.japanese) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  // Fontconfig has its own weight scale, so the 400 or 700 of the record must be converted before
  // it can be compared with installed faces.
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(request.weight));
  FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // FcFontMatch expects both substitutions to have run on the pattern: the user's rules and
  // aliases first, then defaults for whatever is still unset.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // This gives the nearest face, not an exact one, so a family that is not installed normally
  // still yields a file.
  FcPattern* found = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!found) return false;
  FcChar8* file = nullptr;
  bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    // The string belongs to the found pattern, so it must be taken before that pattern is
    // destroyed.
    out.file = reinterpret_cast<const char*>(file);
    // Defaults come first because a property missing from the pattern leaves its variable
    // untouched.
    out.index = 0;
    out.weight = FC_WEIGHT_REGULAR;
    out.slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(found, FC_INDEX, 0, &out.index);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &out.weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &out.slant);
    font_answers::remember_match(request, out);
  }
  FcPatternDestroy(found);
  return ok;
}

// Rounds a 26.6 fixed-point value (64 units to the pixel) up to whole pixels: 64 gives 1, 65 gives
// 2.
int ceil26_6(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

}  // namespace

struct font_face_t::impl_t {
  FT_Face face = nullptr;
  bool mono = false;
  bool embolden = false;  // the face has no bold style of its own
  bool oblique = false;   // the face has no italic style of its own
  FT_Pos embolden_strength = 0;
  // Filled by advance() and never cleared, which holds because size and styles do not change once
  // open() has set them.
  std::unordered_map<char32_t, float> advances;

  ~impl_t() {
    if (face) FT_Done_Face(face);
  }

  FT_Int32 load_flags() const { return mono ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : FT_LOAD_TARGET_LIGHT; }

  // Loads the glyph of c into the face's slot with the synthetic styles applied.
  bool load(char32_t c) {
    // A character the face lacks gives index 0, which loads the face's missing-glyph shape instead
    // of failing.
    const FT_UInt index = FT_Get_Char_Index(face, c);
    // Embedded bitmaps are refused because the shear and the emboldening below work only on
    // outlines.
    if (FT_Load_Glyph(face, index, load_flags() | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (oblique) {
        // Each point moves right by 0x366A/0x10000, about 0.21, of its height: one 100 units up
        // shifts 21, and the baseline stays put.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
        FT_Outline_Transform(&slot->outline, &shear);
      }
      // Only the horizontal strength is set, so strokes widen while the glyph's height still fits
      // the line metrics.
      if (embolden) FT_Outline_EmboldenXY(&slot->outline, embolden_strength, 0);
    }
    return true;
  }
};

// Defined here because unique_ptr can delete impl_t only where that type is complete.
font_face_t::~font_face_t() = default;

std::shared_ptr<font_face_t> font_face_t::open(const LOGFONTA& font) {
  FT_Library lib = library();
  if (!lib) return nullptr;
  face_match_t match;
  const std::string name = face_name_utf8(font.lfFaceName, LF_FACESIZE);
  if (!match_face(font, match)) {
    host::log("font_face_t::open: no installed face \"%s\"", name.c_str());
    return nullptr;
  }
  // The constructor is private, which rules out make_shared. From here on an early return also
  // closes the face, through impl_t's destructor.
  std::shared_ptr<font_face_t> made(new font_face_t());
  made->impl_ = std::make_unique<impl_t>();
  impl_t& im = *made->impl_;
  if (FT_New_Face(lib, match.file.c_str(), match.index, &im.face) != 0) {
    host::log("font_face_t::open: cannot load \"%s\"", match.file.c_str());
    return nullptr;
  }
  made->file_ = match.file;
  // A height comes from data or a script: its size (INT32_MIN included) is
  // taken without overflow and bounded to what a glyph sheet holds.
  const LONG height = font.lfHeight == 0 ? 16
                                         : static_cast<LONG>(std::min<std::int64_t>(
                                               std::abs(static_cast<std::int64_t>(font.lfHeight)), max_face_pixels));
  // The height is now between 1 and 1024: -24 has become 24, and 5000 has become 1024. A width of
  // 0 tells FreeType to use the height for both.
  if (FT_Set_Pixel_Sizes(im.face, 0, static_cast<FT_UInt>(height)) != 0) {
    host::log("font_face_t::open: size %d refused by \"%s\"", static_cast<int>(height), match.file.c_str());
    return nullptr;
  }
  im.mono = font.lfQuality == NONANTIALIASED_QUALITY;
  // The two weights are on different scales: lfWeight is the Windows one, match.weight is
  // fontconfig's. A 700 request answered by a regular face is thickened; one answered by a bold
  // face is left alone.
  im.embolden = font.lfWeight >= 600 && match.weight < FC_WEIGHT_DEMIBOLD;
  // One 24th of the height in 26.6 units, at least half a pixel: 48 pixels give 128 (two pixels),
  // and 12 or fewer give 32.
  im.embolden_strength = std::max<FT_Pos>(height * 64 / 24, 32);
  im.oblique = font.lfItalic && match.slant == FC_SLANT_ROMAN;

  const FT_Size_Metrics& sm = im.face->size->metrics;
  text_metrics_t& m = made->metrics_;
  m.em = static_cast<float>(height);
  // Pixels per font unit. At height 24 with 1000 units to the em it is 0.024, so a descent of 300
  // units is 7.2 and scaled_up makes it 8.
  const float scale = static_cast<float>(height) / static_cast<float>(im.face->units_per_EM ? im.face->units_per_EM : 1000);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(im.face, FT_SFNT_OS2));
  // A cell must hold every glyph's ink below its baseline: the typographic
  // descender line can sit inside the glyphs' box ("g" and "y" reach below
  // it), so the face's clipping extent (the OS/2 window descent, else the
  // face's bounding box) deepens it where it is larger. The ascent, which
  // places every glyph in its cell, stays the typographic one.
  const auto scaled_up = [scale](long units) { return static_cast<int>(std::ceil(static_cast<float>(units) * scale)); };
  const int ascent = ceil26_6(sm.ascender);
  // FreeType's descender is negative below the baseline, hence the sign change.
  int descent = ceil26_6(-sm.descender);
  // FreeType marks an absent OS/2 table with version 0xFFFF.
  if (os2 && os2->version != 0xFFFF && os2->usWinDescent > 0)
    descent = std::max(descent, scaled_up(os2->usWinDescent));
  else if (FT_IS_SCALABLE(im.face))
    descent = std::max(descent, scaled_up(-im.face->bbox.yMin));
  m.ascent = ascent;
  m.descent = descent;
  m.height = m.ascent + m.descent;
  m.line_spacing = static_cast<float>(sm.height) / 64.0f;
  m.maximum_width = static_cast<int>(std::lround(im.face->max_advance_width * scale));
  // The fallback measures a real glyph, so the style fields of impl_t must be set before this
  // point.
  m.average_width = os2 && os2->xAvgCharWidth > 0 ? static_cast<int>(std::lround(os2->xAvgCharWidth * scale))
                                                   : static_cast<int>(std::lround(made->advance(U'x')));
  if (!FT_IS_FIXED_WIDTH(im.face)) m.pitch_and_family |= TMPF_FIXED_PITCH;
  return made;
}

// Answers from the cache, else loads the glyph, which overwrites the slot. A failed load is cached
// as 0 and not tried again.
float font_face_t::advance(char32_t c) {
  impl_t& im = *impl_;
  const auto it = im.advances.find(c);
  if (it != im.advances.end()) return it->second;
  float value = 0;
  if (im.load(c)) {
    value = static_cast<float>(im.face->glyph->advance.x) / 64.0f;
    // Emboldening changed only the outline, so the advance is widened here by the same strength.
    if (im.embolden) value += static_cast<float>(im.embolden_strength) / 64.0f;
  }
  im.advances.emplace(c, value);
  return value;
}

box_t font_face_t::measure_range(char32_t c) {
  box_t box;
  box.left = static_cast<int>(std::floor(padding()));
  box.top = 0;
  // The right edge is rounded up before the left is taken off, so the box encloses the whole
  // range: at em 16 with an advance of 8, it runs from 2 to 11 and is 9 wide.
  box.width = static_cast<int>(std::ceil(padding() + advance(c))) - box.left;
  // The descent may have been deepened past the face's own line spacing, so the larger of the two
  // is used.
  box.height = std::max(metrics_.height, static_cast<int>(std::ceil(metrics_.line_spacing)));
  return box;
}

float font_face_t::measure_string(char32_t c) { return advance(c) + 2.0f * padding(); }

void font_face_t::draw(char32_t c, int x, int y, std::uint8_t* target, int width, int height, int stride) {
  impl_t& im = *impl_;
  if (!im.load(c)) return;
  FT_GlyphSlot slot = im.face->glyph;
  // Rendering replaces the slot's outline with a bitmap, so each draw starts from a fresh load.
  if (FT_Render_Glyph(slot, im.mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& bm = slot->bitmap;
  const int left = x + static_cast<int>(std::lround(padding())) + slot->bitmap_left;
  // bitmap_top counts up from the baseline while rows count down: with y 0, ascent 20 and
  // bitmap_top 15, the first row lands on 5.
  const int top = y + metrics_.ascent - slot->bitmap_top;
  for (unsigned row = 0; row < bm.rows; ++row) {
    const int ty = top + static_cast<int>(row);
    if (ty < 0 || ty >= height) continue;
    const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
    std::uint8_t* dst = target + static_cast<std::ptrdiff_t>(ty) * stride;
    for (unsigned col = 0; col < bm.width; ++col) {
      const int tx = left + static_cast<int>(col);
      if (tx < 0 || tx >= width) continue;
      std::uint8_t v;
      // One-bit rows pack eight pixels to a byte, leftmost in the highest bit: column 10 is byte
      // 1, mask 0x20.
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        v = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
      else
        v = src[col];
      // Taking the maximum keeps what neighbouring glyphs have already drawn where boxes overlap.
      dst[tx] = std::max(dst[tx], v);
    }
  }
}

bool face_installed(std::string_view face_name) {
  const std::string family = cp932_to_utf8(face_name);
  if (family.empty()) return false;
  std::lock_guard<std::mutex> lock(fontconfig_lock());
  // A kept "not installed" is an answer too and returns false here without asking fontconfig.
  if (std::optional<bool> kept = font_answers::installed(family)) return *kept;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  // FcFontList returns only fonts that fit the pattern, where FcFontMatch would offer a
  // substitute.
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  const bool found = set && set->nfont > 0;
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  font_answers::remember_installed(family, found);
  return found;
}

std::vector<face_family_t> scalable_faces() {
  std::vector<face_family_t> out;
  std::lock_guard<std::mutex> lock(fontconfig_lock());
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return out;
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  // The ordered map gathers faces by family and also gives the result its order by name.
  std::map<std::string, std::vector<face_style_t>> families;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) continue;
    // A family CP932 cannot hold could not be stored or found again.
    std::string name;
    // This form fails on a character CP932 lacks; the one for the style name below puts '?' in its
    // place.
    if (!utf8_to_cp932(reinterpret_cast<const char*>(family), name) || name.empty()) continue;
    face_style_t style;
    FcChar8* style_name = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style_name) == FcResultMatch && style_name)
      style.name = utf8_to_cp932(reinterpret_cast<const char*>(style_name));
    int weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight) == FcResultMatch)
      style.weight = static_cast<LONG>(std::clamp(FcWeightToOpenType(weight), 1, 1000));
    int slant = FC_SLANT_ROMAN;
    // Oblique faces count as italic as well.
    if (FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant) == FcResultMatch) style.italic = slant != FC_SLANT_ROMAN;
    auto& styles = families[name];
    // Several files can hold the same style of a family; the first one listed is kept.
    const bool known = std::any_of(styles.begin(), styles.end(),
                                   [&](const face_style_t& s) { return s.name == style.name; });
    if (!known) styles.push_back(std::move(style));
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  for (auto& [family, styles] : families) {
    std::sort(styles.begin(), styles.end(), [](const face_style_t& a, const face_style_t& b) {
      return a.weight != b.weight ? a.weight < b.weight : a.name < b.name;
    });
    out.push_back({family, std::move(styles)});
  }
  return out;
}

}  // namespace host::text
