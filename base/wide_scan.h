// Character classes for the program's hand-written scans of wide texts (texts
// from scripts and data are scanned in one pass, never through a recursive
// matcher): a line end as "." in an expression stops at it, and a blank as
// "\s" reads it in the classic locale.
#pragma once

#include <locale>

namespace ostrel {

inline bool is_line_end(wchar_t c) { return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029; }

inline bool is_blank(wchar_t c) {
  static const std::ctype<wchar_t>& classic = std::use_facet<std::ctype<wchar_t>>(std::locale::classic());
  return classic.is(std::ctype_base::space, c);
}

}  // namespace ostrel
