// The SHA-256 digest of a text as 64 lower-case hex digits, for goldens
// that keep a long journal's fingerprint instead of the journal.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

std::string sha256_hex(std::string_view text);

}  // namespace test_support
