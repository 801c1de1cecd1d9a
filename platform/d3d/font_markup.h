// The markup of font text, read one token at a time, so that drawing and the
// markup-free copy agree on what is markup. Text is CP932: a double-byte
// character is always one token, so a trail byte of 0x5C is never read as
// the escape "\".
//
//   "\x"                the character x as text, whatever it is
//   "\n", "\r\n"        a line break
//   "[AARRGGBB]"        a colour ("[]" and "[0]": the call's colour)
//   "{n}"               icon n of the icon sheet
//   "<a>", "<a:d>", "<a:e,d>", "<>"
//                       with transforms on: glyphs turned by a degrees and
//                       moved by e, d hundredths of the height ("<>": reset)
//   NUL bytes           skipped
#pragma once

#include <cstdint>

#include "host/base/win_types.h"

// What makes "[...]" and "{...}" a tag.
enum class FontMarkupMode {
  // Hexadecimal digits only, since their number is used; anything else
  // between the brackets is drawn as text.
  Draw,
  // Letters and digits: the copy only removes markup, so a tag whose number
  // would not read is removed all the same.
  Copy,
};

struct FontToken {
  enum Kind { Glyph, LineBreak, Colour, Icon, Transform };

  Kind kind = Glyph;
  // The bytes of a glyph (without its escape) or a line break; the whole tag
  // otherwise.
  const char* begin = nullptr;
  const char* end = nullptr;
  // Glyph: the one- or two-byte CP932 code.
  std::uint32_t code = 0;
  // Colour, Icon: the hexadecimal number (Draw mode only).
  DWORD value = 0;
  // Transform: the angle in degrees and the shifts in hundredths of the height.
  int angle = 0;
  int shiftX = 0;
  int shiftY = 0;
};

class FontMarkupReader {
 public:
  // Transform tags are markup only when transforms is set; text otherwise.
  FontMarkupReader(const char* begin, const char* end, FontMarkupMode mode, bool transforms);

  // Reads the next token; false at the end of the text.
  bool Next(FontToken& token);

 private:
  // A colour or icon tag at p; false when p holds none.
  bool ReadTag(const char* p, FontToken& token) const;
  void ReadTransform(const char* p, FontToken& token) const;
  const char* CharacterEnd(const char* p) const;

  const char* m_cursor;
  const char* m_end;
  FontMarkupMode m_mode;
  bool m_transforms;
};
