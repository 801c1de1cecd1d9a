// Text of the message tests, written in UTF-8 and used as the program's CP932.
#pragma once

#include <string>

#include "host/text/text.h"

namespace message_test {

inline std::string Sjis(const std::string& utf8) { return host::text::utf8_to_cp932(utf8); }
inline std::string Utf8(const std::string& sjis) { return host::text::cp932_to_utf8(sjis); }
inline std::string Repeat(const std::string& utf8, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += utf8;
  return out;
}

}  // namespace message_test
