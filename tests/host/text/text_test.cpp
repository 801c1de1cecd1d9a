/*
 * Checks the conversions between CP932, UTF-8, UTF-32 and wide text, the byte helpers that must
 * step over two-byte characters whole, the case folding of file names, and the wide and date
 * formatting. Conversions come in two forms: a strict one fills an output string and returns false
 * on bad input, a lenient one returns the text with question marks. Most tests walk a table of
 * rows, and the trace names the row that fails. The two constants below feed several tests,
 * because code looking at single bytes would take their trail byte for a path separator.
 */
#include "host/text/text.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using namespace host::text;

// "表" is 0x95 0x5C and "ソ" is 0x83 0x5C in CP932: their trail byte is '\'.
const std::string hyou = "\x95\x5C";
const std::string so = "\x83\x5C";

TEST(Text, Cp932RoundTripsThroughUtf8Utf32AndWide) {
  struct case_t {
    const char* name;
    std::string cp932;
    std::string utf8;
  } cases[] = {
      {"ascii with backslash", "a\\b.txt", "a\\b.txt"},
      {"trail byte 0x5C", hyou + "\\" + so, "\xE8\xA1\xA8\\\xE3\x82\xBD"},
      {"half-width katakana", "\xB1", "\xEF\xBD\xB1"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string utf8;
    ASSERT_TRUE(cp932_to_utf8(c.cp932, utf8));
    EXPECT_EQ(utf8, c.utf8);
    std::string back;
    ASSERT_TRUE(utf8_to_cp932(utf8, back));
    EXPECT_EQ(back, c.cp932);
    std::wstring wide = cp932_to_wide(c.cp932);
    EXPECT_EQ(wide_to_utf8(wide), c.utf8);
    EXPECT_EQ(wide_to_cp932(wide), c.cp932);
    // One element stands for one character in both forms: the second row's five bytes become three
    // elements.
    EXPECT_EQ(cp932_to_utf32(c.cp932).size(), wide.size());
  }
  EXPECT_EQ(cp932_to_utf32(hyou), U"\u8868");
}

// What follows a bad lead byte decides how much the mark swallows. 0x40 can be a trail byte, so
// 0x85 0x40 goes as a pair and leaves "?b"; a blank, a line break and a digit lie below 0x40, so
// they stay in the text after the mark.
TEST(Text, BadSequencesFailStrictlyAndBecomeQuestionMarksLeniently) {
  struct case_t {
    const char* name;
    std::string cp932;
    std::string lenient_utf8;
  } cases[] = {
      {"lead byte at the end", "ab\x82", "ab?"},
      {"undefined lead", "a\xFD" "b", "a?b"},
      {"unassigned pair", "\x85\x40" "b", "?b"},
      {"lead before a blank", "\x82 a", "? a"},
      {"lead before a line break", "a\x88\r\nb", "a?\r\nb"},
      {"lead before a digit", "\x81" "9", "?9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts non-empty, so the check below proves that a failed strict call clears its output.
    std::string out = "x";
    EXPECT_FALSE(cp932_to_utf8(c.cp932, out));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(cp932_to_utf8(c.cp932), c.lenient_utf8);
  }
  EXPECT_EQ(cp932_to_wide("\x82 a"), L"? a");
  std::string out;
  EXPECT_FALSE(utf8_to_cp932("\xE2\x82", out));  // cut UTF-8 sequence
  EXPECT_FALSE(wide_to_cp932(L"\U0001F600", out));  // no CP932 form
  // The character becomes one mark, however many bytes or units encode it.
  EXPECT_EQ(wide_to_cp932(L"a\U0001F600b"), "a?b");
}

TEST(Text, ByteHelpersSkipTrailBytes) {
  // The bytes are A, 0x95, 0x5C, b, so characters begin at 0, 1 and 3 and the text ends at 4.
  const std::string text = "A" + hyou + "b";
  EXPECT_EQ(next_char(text.c_str()), text.c_str() + 1);
  EXPECT_EQ(next_char(text.c_str() + 1), text.c_str() + 3);
  const char lone_lead[] = "\x95";
  EXPECT_EQ(next_char(lone_lead), lone_lead + 1);  // never walks past the zero

  struct cut_t {
    std::size_t max;
    std::size_t expected;
  } cuts[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 4}, {9, 4}};
  // A limit of 2 falls between lead and trail byte and backs up to 1; a limit of 9 is past the end
  // and gives the length, 4.
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.max);
    EXPECT_EQ(cut_at_boundary(text, c.max), c.expected);
  }
}

TEST(Text, CompareNoCaseFoldsOnlySingleByteLetters) {
  EXPECT_TRUE(equal_no_case("Main", "mAIN"));
  EXPECT_FALSE(equal_no_case("main", "mains"));
  // Full-width "Ａ" (0x82 0x60) and "ａ" (0x82 0x81) are different characters.
  EXPECT_FALSE(equal_no_case("\x82\x60", "\x82\x81"));
  // A trail byte 'A' (0x41) must not be folded to 'a'.
  EXPECT_FALSE(equal_no_case("\x83\x41", "\x83\x61"));
  EXPECT_TRUE(equal_no_case("X" + hyou, "x" + hyou));
  // Folding decides the sign here: as raw bytes 'a' (0x61) is above 'A' (0x41), but folded the
  // first difference is c against d.
  EXPECT_LT(compare_no_case("abc", "ABD"), 0);
  EXPECT_GT(compare_no_case("abcd", "ABC"), 0);
}

TEST(Text, FileNamesFoldOneWayInWideAndUtf8) {
  // One fixed distance would not do for these letters: U+0430 goes down 0x20 to U+0410, but U+0451
  // goes down 0x50 to U+0401. The final sigma shares its capital with the ordinary one, and U+00E9
  // stays although Unicode has a capital for it.
  const struct {
    const char* name;
    std::wstring text, upper;
  } cases[] = {
      {"ascii", L"Sys/title.png", L"SYS/TITLE.PNG"},
      {"full-width latin", L"\uFF41\uFF5A\uFF21", L"\uFF21\uFF3A\uFF21"},
      {"greek and final sigma", L"\u03B1\u03C9\u03C2", L"\u0391\u03A9\u03A3"},
      {"cyrillic", L"\u0430\u044F\u0451\u045F", L"\u0410\u042F\u0401\u040F"},
      {"others stay", L"\u00E9\u3042\u8868\U0001F600", L"\u00E9\u3042\u8868\U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(upper_case_name(c.text), c.upper);
    EXPECT_EQ(upper_case_name_utf8(wide_to_utf8(c.text)), wide_to_utf8(c.upper));
  }
  // Bytes that are not UTF-8 pass through; the letters around them still fold.
  EXPECT_EQ(upper_case_name_utf8("a\xFF\xD0\xB0\xD0" "b\xEF\xBD"), "A\xFF\xD0\x90\xD0" "B\xEF\xBD");
  // CP932 text folds by the same rule, for each letter CP932 has.
  const struct {
    const char* name;
    std::wstring text, upper;
  } cp932_cases[] = {
      {"ascii", L"Sys/title.png", L"SYS/TITLE.PNG"},
      {"full-width latin", L"\uFF41\uFF5A\uFF21", L"\uFF21\uFF3A\uFF21"},
      {"greek", L"\u03B1\u03C9\u0391", L"\u0391\u03A9\u0391"},
      {"cyrillic", L"\u0430\u044F\u0451", L"\u0410\u042F\u0401"},
      {"others stay", L"\u3042\u8868\u30E3", L"\u3042\u8868\u30E3"},
  };
  for (const auto& c : cp932_cases) {
    SCOPED_TRACE(c.name);
    std::string text, upper;
    // The strict form makes a row with a letter CP932 lacks fail here, instead of comparing
    // question marks with each other.
    ASSERT_TRUE(wide_to_cp932(c.text, text));
    ASSERT_TRUE(wide_to_cp932(c.upper, upper));
    EXPECT_EQ(upper_case_name_cp932(text), upper);
  }
  // A trail byte that is a small ASCII letter stays; a cut lead byte too.
  EXPECT_EQ(upper_case_name_cp932("\x83\x61z\x83"), "\x83\x61Z\x83");
}

TEST(Text, WindowsConversionCallsMeasureAndConvert) {
  const std::string text = "a" + hyou;
  // A length of -1 reads up to the terminating zero and counts it; a buffer size of 0 asks for the
  // needed size without writing.
  int n = MultiByteToWideChar(932, 0, text.c_str(), -1, nullptr, 0);
  EXPECT_EQ(n, 3);  // a, the kanji, the terminating zero
  wchar_t wide[8] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 8), 3);
  EXPECT_EQ(std::wstring(wide), L"a\u8868");
  char narrow[8] = {};
  // Four bytes: one for a, two for the kanji, one for the zero.
  EXPECT_EQ(WideCharToMultiByte(932, 0, wide, -1, narrow, 8, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(narrow), text);
  // A code page other than the Japanese one is refused, even when only the size is asked for.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 1, nullptr, 0), 0);
  EXPECT_EQ(last_error(), ERROR_INVALID_PARAMETER);
}

}  // namespace

namespace {

std::wstring Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring out = host::text::format_wide(format, args);
  va_end(args);
  return out;
}

// In Windows wide formats %s and %c take wide arguments, %S and %C narrow ones. "%5.1s" cuts xyz
// to x, then pads it to five columns; "%*d" takes 3 as the width and 7 as the value; 2.25 is an
// exact tie and rounds to the even digit, 2.2.
TEST(Text, WideFormatTakesEachArgumentAsWindowsDoes) {
  const struct {
    const char* name;
    std::wstring got;
    std::wstring expected;
  } cases[] = {
      {"narrow text is CP932", Format(L"[%hs|%S]", hyou.c_str(), "a\xB1"), L"[\u8868|a\uFF71]"},
      {"wide text", Format(L"[%s|%ls|%ws]", L"\u8868", L"b", L"c"), L"[\u8868|b|c]"},
      {"characters", Format(L"[%c|%hc|%C|%lc]", L'\u8868', 'x', 'y', L'z'), L"[\u8868|x|y|z]"},
      {"widths and precisions", Format(L"[%-4hs|%*d|%.*f|%5.1s]", "ab", 3, 7, 2, 1.5, L"xyz"),
       L"[ab  |  7|1.50|    x]"},
      {"numbers", Format(L"%d %ld %lld %u %x %zu %05.1f %%", -1, 2L, 3LL, 4u, 255u, std::size_t{6}, 2.25),
       L"-1 2 3 4 ff 6 002.2 %"},
      {"null text", Format(L"%hs|%s", static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr)),
       L"(null)|(null)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.expected);
  }
}

// The user's date and time formats come from the environment's LC_TIME
// locale; one that cannot be opened gives the C locale's.
TEST(Text, DatesAndTimesTakeTheUsersFormats) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so month 4 is May and prints as 05.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 4;
  t.tm_mday = 1;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  const char* saved = std::getenv("LC_ALL");
  // Copied, because setenv may invalidate the pointer getenv returned.
  const std::string before = saved ? saved : "";
  for (const char* locale : {"C", "xx_XX.no-such-locale"}) {
    SCOPED_TRACE(locale);
    ::setenv("LC_ALL", locale, 1);
    EXPECT_EQ(host::text::user_date_text(t), "05/01/24");
    EXPECT_EQ(host::text::user_time_text(t), "09:05:07");
  }
  // A variable that was unset is removed again, not left empty. The checks above are EXPECT, so a
  // failing one does not skip this.
  saved ? ::setenv("LC_ALL", before.c_str(), 1) : ::unsetenv("LC_ALL");
}

// The C library reads a bare %s or %c as narrow even in a wide format, so wide ones gain an l, %hs
// and %hc lose their h, and %S becomes %s. Flags, width and precision are kept, and the s after %%
// is plain text.
TEST(Text, WindowsWideFormatsReadArgumentsAsOnWindows) {
  EXPECT_EQ(host::text::c_wide_format(L"%s|%-5.2s|%hs|%ls|%S|%c|%hc|%d|%%s|%lld"),
            L"%ls|%-5.2ls|%s|%ls|%s|%lc|%c|%d|%%s|%lld");
}

}  // namespace
