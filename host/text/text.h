// Code-page conversion and CP932 byte helpers. Text inside the program is
// CP932 (Shift-JIS) bytes; it becomes UTF-8 for file names, the log and SDL,
// and UTF-32 for glyph look-up, only at those edges. wchar_t is 32 bits here,
// so "wide" text is UTF-32 too.
//
// A CP932 double-byte character may have 0x5C ('\') or an ASCII letter as its
// trail byte, so nothing here walks CP932 text byte by byte without skipping
// trail bytes.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "host/base/win_types.h"

namespace host::text {

// True for the first byte of a CP932 double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool is_lead_byte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The start of the character after the one at p; a lead byte followed by the
// terminating zero counts as one byte, so the walk never passes the end.
const char* next_char(const char* p);
// Length in bytes of the character starting at text[pos] within text.
std::size_t char_length(std::string_view text, std::size_t pos);

// The largest length <= max_bytes that does not split a double-byte character.
std::size_t cut_at_boundary(std::string_view text, std::size_t max_bytes);

// Compares two CP932 texts ignoring ASCII case; trail bytes are compared as
// they are, never folded. Result <0, 0, >0 like strcmp.
int compare_no_case(std::string_view a, std::string_view b);
inline bool equal_no_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compare_no_case(a, b) == 0;
}

// The case folding of file names, one rule for archive entries and loose
// files alike: the small letters of ASCII, full-width Latin, Greek (final
// sigma too) and Cyrillic become capitals; every other character stays.
wchar_t upper_case_name(wchar_t c);
std::wstring upper_case_name(std::wstring_view text);
// The same rule on UTF-8 text (names on disk); bytes that are not valid UTF-8
// stay as they are.
std::string upper_case_name_utf8(std::string_view text);
// The same rule on CP932 text (names inside the game's tables). Every letter
// it changes keeps its two bytes, so the result has the text's length; a
// trail byte is never folded on its own.
std::string upper_case_name_cp932(std::string_view text);

// Strict conversions: false (and out left empty) on any byte sequence that
// does not convert.
bool cp932_to_utf8(std::string_view in, std::string& out);
bool utf8_to_cp932(std::string_view in, std::string& out);
bool cp932_to_utf32(std::string_view in, std::u32string& out);
bool cp932_to_wide(std::string_view in, std::wstring& out);
bool wide_to_cp932(std::wstring_view in, std::string& out);

// Lenient conversions for display and the log: a sequence that does not
// convert becomes '?' (U+003F) and the rest of the text goes on.
std::string cp932_to_utf8(std::string_view in);
std::string utf8_to_cp932(std::string_view in);
std::u32string cp932_to_utf32(std::string_view in);
std::wstring cp932_to_wide(std::string_view in);
std::string wide_to_cp932(std::wstring_view in);
std::string wide_to_utf8(std::wstring_view in);
std::wstring utf8_to_wide(std::string_view in);

// A local time in the user's default short date and time formats, as Windows
// formats them for the user's locale: here the environment's LC_TIME locale
// (the C locale's formats when that cannot be opened), as CP932 text.
std::string user_date_text(const std::tm& local);
std::string user_time_text(const std::tm& local);

// Windows' wide printf reads %s and %c as wide text and %hs/%hc as narrow;
// the C library reads %s and %c as narrow. Returns the format rewritten so
// the C library's wide printf reads each argument as the caller meant.
std::wstring c_wide_format(const wchar_t* windows_format);
// Formats as Windows' wide printf does. Narrow arguments (%hs, %hc, %S, %C)
// are CP932 and converted here: the C library would convert them through
// the C locale and stop at the first byte it cannot read.
std::wstring format_wide(const wchar_t* windows_format, std::va_list args);

}  // namespace host::text

// The Windows conversion calls, for code pages 932 (CP_ACP, CP_THREAD_ACP and
// 932 are all CP932 here) and CP_UTF8. Lengths of -1 mean "up to and including
// the terminating zero"; an output size of 0 asks for the needed length.
// Failures return 0; an unknown code page is ERROR_INVALID_PARAMETER through
// host::text::last_error().
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR out,
                        int out_size);
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, LPSTR out,
                        int out_size, LPCSTR default_char, BOOL* used_default);

namespace host::text {
// The error of the calling thread's last failed conversion call above.
DWORD last_error();
}  // namespace host::text
