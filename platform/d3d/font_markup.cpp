#include "platform/d3d/font_markup.h"

#include <cctype>

#include "host/text/text.h"

namespace {

bool IsTagDigit(unsigned char c, FontMarkupMode mode) {
  return mode == FontMarkupMode::Draw ? std::isxdigit(c) != 0 : std::isalnum(c) != 0;
}

DWORD HexDigit(unsigned char c) {
  return static_cast<DWORD>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
}

// A number of a transform tag as the C library's atoi reads it (blanks, a
// sign, digits), kept inside the text.
int ReadInt(const char* p, const char* end) {
  while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  unsigned value = 0;
  for (; p < end && std::isdigit(static_cast<unsigned char>(*p)); ++p)
    value = value * 10 + static_cast<unsigned>(*p - '0');
  return static_cast<int>(negative ? 0u - value : value);
}

// The position after the separator at p and the sign and digits that follow it
// (blanks are not skipped here, so "< 5>" keeps " 5>" as text).
const char* SkipNumber(const char* p, const char* end) {
  if (p < end) ++p;
  if (p < end && (*p == '+' || *p == '-')) ++p;
  while (p < end && std::isdigit(static_cast<unsigned char>(*p))) ++p;
  return p;
}

}  // namespace

FontMarkupReader::FontMarkupReader(const char* begin, const char* end, FontMarkupMode mode, bool transforms)
    : m_cursor(begin), m_end(end), m_mode(mode), m_transforms(transforms) {}

const char* FontMarkupReader::CharacterEnd(const char* p) const {
  const bool pair = host::text::is_lead_byte(static_cast<unsigned char>(*p)) && p + 1 < m_end && p[1] != 0;
  return p + (pair ? 2 : 1);
}

bool FontMarkupReader::ReadTag(const char* p, FontToken& token) const {
  if (*p != '[' && *p != '{') return false;
  const char close = *p == '[' ? ']' : '}';
  DWORD value = 0;
  const char* q = p + 1;
  for (; q < m_end && IsTagDigit(static_cast<unsigned char>(*q), m_mode); ++q)
    if (m_mode == FontMarkupMode::Draw) value = value * 16 + HexDigit(static_cast<unsigned char>(*q));
  if (q >= m_end || *q != close) return false;
  // An icon number wider than 32 bits would wrap to another icon: such a
  // tag is shown as the text it is.
  if (close == '}' && m_mode == FontMarkupMode::Draw && q - (p + 1) > 8) return false;
  token.kind = close == ']' ? FontToken::Colour : FontToken::Icon;
  token.end = q + 1;
  token.value = value;
  return true;
}

void FontMarkupReader::ReadTransform(const char* p, FontToken& token) const {
  token.kind = FontToken::Transform;
  if (p + 1 < m_end && p[1] == '>') {
    token.end = p + 2;
    return;
  }
  token.angle = ReadInt(p + 1, m_end);
  p = SkipNumber(p, m_end);
  if (p < m_end && *p == ':') {
    const int first = ReadInt(p + 1, m_end);
    p = SkipNumber(p, m_end);
    if (p < m_end && *p == ',') {
      token.shiftX = first;
      token.shiftY = ReadInt(p + 1, m_end);
      p = SkipNumber(p, m_end);
    } else {
      token.shiftY = first;
    }
  }
  // The closing character goes with the tag, whatever it is; a whole one, so
  // that a malformed tag cannot leave half a double-byte character behind.
  token.end = p < m_end ? CharacterEnd(p) : p;
}

bool FontMarkupReader::Next(FontToken& token) {
  while (m_cursor < m_end && *m_cursor == 0) ++m_cursor;
  if (m_cursor >= m_end) return false;
  token = FontToken{};
  const char* p = m_cursor;
  token.begin = p;
  const char c = *p;
  if (c == '\n' || (c == '\r' && p + 1 < m_end && p[1] == '\n')) {
    token.kind = FontToken::LineBreak;
    token.end = p + (c == '\r' ? 2 : 1);
  } else if (c == '\\' && p + 1 < m_end) {
    token.begin = p + 1;
    token.end = CharacterEnd(p + 1);
  } else if (c == '<' && m_transforms) {
    ReadTransform(p, token);
  } else if (!ReadTag(p, token)) {
    token.end = CharacterEnd(p);
  }
  if (token.kind == FontToken::Glyph) {
    const auto lead = static_cast<unsigned char>(token.begin[0]);
    token.code = token.end - token.begin == 2 ? static_cast<std::uint32_t>(lead) << 8 |
                                                    static_cast<unsigned char>(token.begin[1])
                                              : lead;
  }
  m_cursor = token.end;
  return true;
}
