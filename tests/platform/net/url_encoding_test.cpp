// The encoders of the network requests: Base64 in both forms, and
// percent-encoding with its decoding, with their bounds.
#include "platform/net/url_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Three bytes make four characters, and a short last group is filled up with "=". For "f" (0x66)
// the six-bit values are 25 and 32, "Zg", plus two signs. No case yields a plus or a slash, so
// both forms agree.
TEST(UrlEncoding, Base64FollowsTheStandardWithinEachLine) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
               {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(EncodeBase64(c.in, std::strlen(c.in), false), c.out);
    EXPECT_EQ(EncodeBase64(c.in, std::strlen(c.in), true), c.out);
  }
}

// 57 bytes make exactly 76 characters, and the break follows a full line even when the text ends
// there: 78 in all. The 58th byte starts a second line, "YQ==", which is short and gets no break.
TEST(UrlEncoding, PlainBase64BreaksLinesAfterSeventySixCharacters) {
  const std::string bytes57(57, 'a');
  const std::string one = EncodeBase64(bytes57.data(), 57, false);
  EXPECT_EQ(one.size(), 78u);
  EXPECT_EQ(one.substr(76), "\r\n");
  const std::string bytes58(58, 'a');
  EXPECT_EQ(EncodeBase64(bytes58.data(), 58, false), one + "YQ==");
}

TEST(UrlEncoding, UrlSafeBase64EscapesAndNeverBreaksLines) {
  // 0xFB 0xFF 0xBF encodes as "+/+/".
  const unsigned char bytes[] = {0xFB, 0xEF, 0xBE, 0xFB, 0xEF, 0xBE};
  EXPECT_EQ(EncodeBase64(bytes, sizeof bytes, false), "++++++++");
  const unsigned char slashes[] = {0xFF, 0xFF, 0xFF};
  EXPECT_EQ(EncodeBase64(slashes, 3, true), "%2f%2f%2f%2f");
  EXPECT_EQ(EncodeBase64(bytes, sizeof bytes, true), "%2b%2b%2b%2b%2b%2b%2b%2b");
  // Escapes count as one character for the padding.
  const unsigned char pad[] = {0xFF};
  // 0xFF gives the values 63 and 48, "/w". If the three characters of "%2f" were counted singly,
  // the padding would come out wrong.
  EXPECT_EQ(EncodeBase64(pad, 1, true), "%2fw==");
  // 300 bytes make 400 Base64 characters before escaping, far past the 76 at which the plain form
  // breaks.
  const std::string long_text(300, '\xFF');
  const std::string safe = EncodeBase64(long_text.data(), long_text.size(), true);
  EXPECT_EQ(safe.find('\r'), std::string::npos);
  EXPECT_EQ(safe.find('\n'), std::string::npos);
  EXPECT_EQ(safe.find('/'), std::string::npos);
}

// Escapes use capital hex digits here, unlike the URL-safe Base64. Bytes from 0x80 up are escaped
// one by one, so a double-byte character becomes two escapes. 0x7F passes unchanged.
TEST(UrlEncoding, PercentEncodingAndDecoding) {
  const struct {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"a b&c", "a%20b%26c"},
      {"~x-y_z.", "~x-y_z."},
      {";/?:@&=+,$#%<>\"", "%3B%2F%3F%3A%40%26%3D%2B%2C%24%23%25%3C%3E%22"},
      // A double-byte character whose second byte is '\' and a half-width
      // katakana byte.
      {"\x95\x5C\xB1", "%95%5C%B1"},
      {"\t\x7F", "%09\x7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(UrlEncode(c.text), c.encoded);
    EXPECT_EQ(UrlDecode(c.encoded), c.text);
  }
}

TEST(UrlEncoding, BoundsAndLoneEscapes) {
  // At most maximum length - 1 characters, and never half an escape.
  EXPECT_EQ(UrlEncode("abcdef", 4), "abc");
  // A limit of 5 leaves room for 4 characters. "ab" and "%20" need 5, so the escape is left out
  // whole and encoding ends there.
  EXPECT_EQ(UrlEncode("ab cd", 5), "ab");
  EXPECT_EQ(UrlEncode("ab cd", 6), "ab%20");
  const struct {
    const char* in;
    // A percent sign without two hex digits after it is kept as it stands. "%41%" shows that a
    // good escape before it is still decoded.
    const char* out;
  } lone[] = {{"a%", "a%"}, {"a%4", "a%4"}, {"%zz", "%zz"}, {"%4g1", "%4g1"}, {"%41%", "A%"}};
  for (const auto& c : lone) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(UrlDecode(c.in), c.out);
  }
  // Here the bound is the full number of characters, not one less as in UrlEncode.
  EXPECT_EQ(UrlDecode("abcdef", 3), "abc");
}

}  // namespace
