// Self-generated golden files under the source tree: written only when
// SOLMARCH_UPDATE_GOLDEN=1 is set (their diff is reviewed like code),
// otherwise compared with the text a test made.
#pragma once

#include <string>

namespace test_support {

// Compares text with the file at path (relative to the source tree), or
// writes the file when goldens are being updated.
void expect_golden(const std::string& relative_path, const std::string& text);

}  // namespace test_support
