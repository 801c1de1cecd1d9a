// Glyph rasterisation for the font layer: Windows face names are matched to
// installed faces through fontconfig and drawn with FreeType into coverage
// buffers. The layout of a line box follows the Windows text layout the
// game was built around: a line is ascent + descent high, and a laid-out
// string carries a padding of one sixth of the em on each side, which the
// font layer's own placement rules compensate for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/win_types.h"

// The GDI logical font record, with the same field order and sizes.
constexpr int LF_FACESIZE = 32;
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
// Set in a text metric's pitch-and-family byte for a variable-pitch face.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

namespace host::text {

// The tallest face the layer rasterises, in pixels: one glyph cell of it
// still fits a glyph sheet (at most 2048 pixels square) a few times over.
// Taller sizes are drawn at this one.
inline constexpr LONG max_face_pixels = 1024;

// The metrics of a face at one size, in pixels.
struct text_metrics_t {
  int ascent = 0;
  int descent = 0;
  int height = 0;           // ascent + descent
  float em = 0;             // character height (the em square)
  float line_spacing = 0;   // distance between baselines
  int average_width = 0;    // average character width
  int maximum_width = 0;    // widest advance of the face
  BYTE pitch_and_family = 0;  // TMPF_FIXED_PITCH set for a variable-pitch face
};

// A rectangle in whole pixels.
struct box_t {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// One face at one size, ready to measure and draw. Made and used on the main
// thread (measurements on other threads need their own object).
class font_face_t {
 public:
  // The installed face that best answers the record: the face name (CP932)
  // through fontconfig, Japanese coverage for SHIFTJIS_CHARSET, the weight
  // and slant (synthesised when the face has no such style), the character
  // height |lfHeight| (0: 16), and one bit per pixel for
  // NONANTIALIASED_QUALITY. Null, logged, when no face can be loaded.
  static std::shared_ptr<font_face_t> open(const LOGFONTA& font);
  ~font_face_t();

  const text_metrics_t& metrics() const { return metrics_; }
  // The file the face was loaded from (for the log and tests).
  const std::string& file() const { return file_; }

  // Advance of a character in pixels (0 for one the face lacks and cannot
  // substitute).
  float advance(char32_t c);
  // Padding that string layout adds on each side (one sixth of the em).
  float padding() const { return metrics_.em / 6.0f; }
  // The box of a one-character range laid out at (0, 0): starts after the
  // padding, as wide as the advance, as high as the line.
  box_t measure_range(char32_t c);
  // Width of a one-character string laid out at (0, 0): advance plus padding
  // on both sides, as a string measurement reports it.
  float measure_string(char32_t c);
  // Draws the character as a one-character string laid out at (x, y): the
  // top of the line box at y, the padding before the glyph. Coverage (0 to
  // 255) is written by maximum into the 8-bit target, clipped to it.
  void draw(char32_t c, int x, int y, std::uint8_t* target, int width, int height, int stride);

  struct impl_t;

 private:
  font_face_t() = default;
  std::unique_ptr<impl_t> impl_;
  text_metrics_t metrics_;
  std::string file_;
};

// True when an installed face has exactly this family name (CP932, any case).
bool face_installed(std::string_view face_name);

// One style of an installed scalable face.
struct face_style_t {
  std::string name;  // CP932 ("Regular", "Bold", ...)
  LONG weight = FW_NORMAL;
  bool italic = false;
};
// An installed scalable (outline) family with its styles.
struct face_family_t {
  std::string family;  // CP932
  std::vector<face_style_t> styles;
};
// Every installed scalable family whose name CP932 can hold, sorted by
// name, each with its styles sorted by weight and then name.
std::vector<face_family_t> scalable_faces();

}  // namespace host::text
