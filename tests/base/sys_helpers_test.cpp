/*
 * Checks the small system helpers: result codes and byte counts as text, wide text clean-up, code
 * page conversion, a checksum, and version and DPI queries. Two of the text helpers return
 * pointers into rotating buffers, so their tests pin how many later calls a returned text
 * survives. A caller that needs the text for longer must copy it.
 */
#include "base/sys_helpers.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/text/text.h"

namespace {

TEST(SysHelpers, HResultNames) {
  // Success codes can have names too, as the row with severity 0 shows. A code without a name is
  // printed as 0x and eight lowercase hex digits.
  struct case_t {
    HRESULT hr;
    const char* text;
  } cases[] = {
      {0, "success"},
      {E_FAIL, "E_FAIL"},
      {MAKE_HRESULT(1, 0x876, 2152), "D3DERR_DEVICELOST"},
      {MAKE_HRESULT(1, 0x876, 2908), "D3DXERR_CANNOTREMOVELASTITEM"},
      {MAKE_HRESULT(0, 0x876, 2168), "S_PRESENT_OCCLUDED"},
      {0x00000abc, "0x00000abc"},
      {static_cast<HRESULT>(0x8badf00d), "0x8badf00d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(HResultToText(c.hr), c.text);
  }
}

TEST(SysHelpers, HResultTextsLastSixteenCallsPerThread) {
  const char* first = HResultToText(1);
  // A copy, since comparing the pointer with itself later would prove nothing about the characters
  // behind it.
  std::string first_text = first;
  std::thread other([] {
    for (int i = 0; i < 100; ++i) HResultToText(E_FAIL);
  });
  other.join();
  EXPECT_EQ(std::string(first), first_text) << "another thread overwrote this thread's text";
  // With the first call this makes sixteen, which fills every slot once and leaves the first text
  // intact.
  for (int i = 2; i <= 16; ++i) HResultToText(i);
  EXPECT_EQ(std::string(first), first_text);
  const char* seventeenth = HResultToText(17);
  EXPECT_EQ(seventeenth, first);  // the 17th result reuses the first slot
}

}  // namespace

namespace {

TEST(SysHelpers, ByteSizes) {
  // Sizes are cut, not rounded: 1536 bytes are 1.5 KB but read 1KB, and the largest 64-bit value,
  // one byte short of 16 EB, reads 15.99EB. Two decimals appear from MB up.
  struct case_t {
    std::uint64_t value;
    const char* text;
  } cases[] = {
      {0, "0byte"},           {1023, "1023byte"},      {1024, "1KB"},
      {1536, "1KB"},          {1048575, "1023KB"},     {1048576, "1.00MB"},
      {1572864, "1.50MB"},    {1ull << 40, "1.00TB"},  {~0ull, "15.99EB"},
  };
  char buffer[32];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FormatByteSize(buffer, sizeof buffer, c.value);
    EXPECT_STREQ(buffer, c.text);
  }
  EXPECT_STREQ(FormatByteSizeText(-2048), "-2KB");
  // The lowest value has no positive counterpart in 64 bits, so plain negation would overflow; the
  // expected text stays just under 8 EB.
  EXPECT_STREQ(FormatByteSizeText(INT64_MIN), "-7.99EB");
  const char* a = FormatByteSizeText(1);
  FormatByteSizeText(2);
  FormatByteSizeText(3);
  FormatByteSizeText(4);
  EXPECT_STREQ(a, "1byte");  // four buffers rotate
}

TEST(SysHelpers, WideTextCleanUp) {
  // A length of -1 means up to the terminating zero. The pair \r\n becomes one blank, and the
  // control character at the end leaves none.
  EXPECT_EQ(ControlCharsToBlanks(L"a\r\nb\tc\a", -1), L"a b c");
  // A lone \n and a lone \r each become a pair, while an existing pair is not doubled.
  EXPECT_EQ(NormalizeLineBreaksW(L"x\ny\rz\r\n", -1), L"x\r\ny\r\nz\r\n");
  EXPECT_EQ(TrimBlanksW(L" \t\u3000a b\r\n", -1), L"a b");
  EXPECT_EQ(TrimBlanksW(nullptr, -1), L"");
  // The length applies before the trimming: the first 3 characters are two blanks and "a".
  EXPECT_EQ(TrimBlanksW(L"  ab  ", 3), L"a");
}

// An empty tail always matches and a tail longer than the text never does. In the last row the
// second bytes differ and are not ASCII letters, so they must not be folded.
TEST(SysHelpers, EndsWithNoCaseFoldsOnlyAsciiLetters) {
  const struct {
    const char* text;
    const char* tail;
    bool ends;
  } cases[] = {
      {"xxCheckVar", "checkvar", true}, {"a.TXT", ".txt", true},   {"checkvar", "CHECKVAR", true},
      {"checkva", "checkvar", false},   {"checkvarx", "checkvar", false}, {"abc", "", true},
      {"", "", true},                   {"a_ENV.txt", "_env.txt", true},  {"\x82\x60", "\x82\x81", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.tail);
    EXPECT_EQ(EndsWithNoCase(c.text, c.tail), c.ends);
  }
}

TEST(SysHelpers, CodePagesAndChecksums) {
  // The second byte, 0x5C, is a backslash on its own; here it must be read together with 0x95 as
  // one character.
  std::wstring wide = MultiByteToWide(CP_THREAD_ACP, "a\x95\x5C", -1, &MultiByteToWideChar);
  EXPECT_EQ(wide, L"a\u8868");  // no terminating zero inside
  EXPECT_EQ(WideToMultiByte(CP_THREAD_ACP, L"a\u8868", -1), "a\x95\x5C");
  // An unsupported code page gives empty text, even for plain ASCII.
  EXPECT_EQ(MultiByteToWide(1252, "abc", -1, &MultiByteToWideChar), L"");

  unsigned char block[128] = {};
  EXPECT_EQ(Crc32Of128(block), 0xC2A8FA9Du);  // zlib's crc32 of 128 zero bytes
  // Distinct bytes make the checksum depend on their order, which the zero block cannot show.
  for (int i = 0; i < 128; ++i) block[i] = static_cast<unsigned char>(i);
  EXPECT_EQ(Crc32Of128(block), 0x24650D57u);
}

TEST(SysHelpers, VersionAndDpi) {
  const VS_FIXEDFILEINFO* version = GetProgramVersion();
  ASSERT_NE(version, nullptr);
  DWORD packed = GetPackedProgramVersion();
  // The top byte holds the major number and the next one the minor, each cut to 8 bits.
  EXPECT_EQ(packed >> 24, HIWORD(version->dwProductVersionMS) & 0xFFu);
  EXPECT_EQ((packed >> 16) & 0xFF, LOWORD(version->dwProductVersionMS) & 0xFFu);
  // Revision 1 gives 'a', 2 gives 'b', and 0 gives a blank.
  EXPECT_EQ(GetRevisionLetter(), HIWORD(version->dwProductVersionLS) ? 'a' - 1 + HIWORD(version->dwProductVersionLS) : ' ');
  EXPECT_STREQ(GetCompanyName(), "VorleskWorks");
  const std::string module = GetModuleName();
  EXPECT_FALSE(module.empty());
  EXPECT_EQ(module.find_first_of("\\/."), std::string::npos) << module;
  EXPECT_NE(std::string(GetModulePath()).find(module), std::string::npos);
  EXPECT_EQ(GetVersionText().find(L"solmarch Ver."), 0u);
  DpiScale scale = GetWindowDpiScale(nullptr);
  EXPECT_EQ(scale.x, 1.0f);
  EXPECT_EQ(scale.y, 1.0f);
}

}  // namespace
