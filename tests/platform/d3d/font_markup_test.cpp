/*
 * Checks how marked-up text is split into glyphs, line breaks and colour, icon and transform tags.
 * Each test runs a FontMarkupReader over a byte range until Next returns false, and compares
 * either the tokens' values or the bytes they span. Drawing and copying agree on most input but
 * accept different characters inside colour and icon tags, so the table says in which mode a case
 * holds.
 */
#include "platform/d3d/font_markup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The tokens of a text, one word each: a glyph as its hexadecimal code,
// "br" for a line break, "c" and "i" with their value for colour and icon
// tags, "t" with angle, shiftX and shiftY for a transform.
std::string Tokens(const char* begin, const char* end, FontMarkupMode mode, bool transforms) {
  FontMarkupReader reader(begin, end, mode, transforms);
  std::string out;
  // The five kinds all write this buffer before it is appended, so no word is left over from the
  // token before.
  char word[64];
  for (FontToken t; reader.Next(t);) {
    switch (t.kind) {
      case FontToken::Glyph: std::snprintf(word, sizeof word, "%x", t.code); break;
      case FontToken::LineBreak: std::snprintf(word, sizeof word, "br"); break;
      case FontToken::Colour: std::snprintf(word, sizeof word, "c%x", t.value); break;
      case FontToken::Icon: std::snprintf(word, sizeof word, "i%x", t.value); break;
      case FontToken::Transform: std::snprintf(word, sizeof word, "t%d,%d,%d", t.angle, t.shiftX, t.shiftY); break;
    }
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

// Both means that drawing and copying must give the same tokens for the case.
enum Modes { Both, DrawOnly, CopyOnly };

TEST(FontMarkup, ReadsTextIntoTokens) {
  // 0x955C is a kanji whose trail byte is the escape character.
  const std::string kFiveC = "\x95\x5C";
  struct Case {
    const char* name;
    std::string text;
    Modes modes;
    bool transforms;
    const char* expected;
  };
  // Texts with NUL bytes pass their length, or the string would stop at the first one. In a
  // transform tag a lone number after the colon is the vertical shift, so "<0:100>" gives 0,0,100;
  // with two, the first is horizontal. In "< 5>" the blank is taken as the character that ends the
  // tag, though the value 5 is still read, so "5>" follows as text. When copying, "zz" makes a tag
  // but holds no hexadecimal digit, so its value is 0.
  const Case cases[] = {
      {"ASCII and double-byte glyphs", "A\x8A\xBF", Both, false, "41 8abf"},
      {"a trail byte 0x5C is not an escape", kFiveC + "[", Both, false, "955c 5b"},
      {"an escape makes markup text", "\\[1]\\{2}\\\\", Both, false, "5b 31 5d 7b 32 7d 5c"},
      {"an escaped double-byte character stays whole", "\\" + kFiveC, Both, false, "955c"},
      {"a backslash at the end is text", "a\\", Both, false, "61 5c"},
      {"line breaks; a lone CR is text", "a\nb\r\nc\rd", Both, false, "61 br 62 br 63 d 64"},
      {"an escaped line feed is a glyph", "\\\n", Both, false, "a"},
      {"NUL bytes are skipped", std::string("a\0b", 3), Both, false, "61 62"},
      {"a lead byte at the end or before NUL is one byte", std::string("\x88\0\x88", 3), Both, false, "88 88"},
      {"unclosed tags are text", "[ff{1", Both, false, "5b 66 66 7b 31"},
      {"tags of other characters are text", "[a-b]{!}", Both, false, "5b 61 2d 62 5d 7b 21 7d"},
      {"a double-byte character ends a tag", "[1" + kFiveC + "]", Both, false, "5b 31 955c 5d"},
      {"colour tags", "[80ff0000][][0]", DrawOnly, false, "c80ff0000 c0 c0"},
      {"icon tags", "{1f}{A}", DrawOnly, false, "i1f ia"},
      {"drawing: only hexadecimal digits make a tag", "[zz]{g}", DrawOnly, false, "5b 7a 7a 5d 7b 67 7d"},
      {"copying: letters and digits make a tag", "[zz]{g1}", CopyOnly, false, "c0 i0"},
      {"transform tags", "<30:5,-10><45><0:100><+7:-2>", Both, true, "t30,5,-10 t45,0,0 t0,0,100 t7,0,-2"},
      {"a reset tag", "<>a", Both, true, "t0,0,0 61"},
      {"transform tags are text when off", "<1>", Both, false, "3c 31 3e"},
      {"a transform tag takes the character after its numbers", "<5x" + kFiveC, Both, true, "t5,0,0 955c"},
      {"and takes a double-byte one whole", "<5" + kFiveC + "[1]", DrawOnly, true, "t5,0,0 c1"},
      {"blanks count for the number but end the tag", "< 5>", Both, true, "t5,0,0 35 3e"},
      {"a transform tag at the end", "<", Both, true, "t0,0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* begin = c.text.data();
    // Takes the end from the size, so embedded NUL bytes stay inside the range.
    const char* end = begin + c.text.size();
    if (c.modes != CopyOnly) {
      EXPECT_EQ(c.expected, Tokens(begin, end, FontMarkupMode::Draw, c.transforms)) << "drawing";
    }
    if (c.modes != DrawOnly) {
      EXPECT_EQ(c.expected, Tokens(begin, end, FontMarkupMode::Copy, c.transforms)) << "copying";
    }
  }
}

TEST(FontMarkup, ReadsNothingBeyondTheEnd) {
  const std::string text = "<12:34>[ff]";
  const char* begin = text.data();
  // The string goes on past each end given here, so reading too far would change the result: 12
  // instead of 1, 34 instead of 3, or a colour tag instead of three glyphs.
  EXPECT_EQ("t1,0,0", Tokens(begin, begin + 2, FontMarkupMode::Draw, true));
  EXPECT_EQ("t12,0,3", Tokens(begin, begin + 5, FontMarkupMode::Draw, true));
  EXPECT_EQ("5b 66 66", Tokens(begin + 7, begin + 10, FontMarkupMode::Draw, true));
}

TEST(FontMarkup, TokensSpanTheirBytes) {
  const std::string text = "\\[[ff]\r\n<1>";
  FontMarkupReader reader(text.data(), text.data() + text.size(), FontMarkupMode::Draw, true);
  std::string spans;
  for (FontToken t; reader.Next(t);) {
    spans += '|';
    spans.append(t.begin, t.end);
  }
  // An escaped glyph spans the character without its backslash, while a tag keeps its brackets and
  // CR LF counts as one token of two bytes.
  EXPECT_EQ("|[|[ff]|\r\n|<1>", spans);
}

}  // namespace
