/*
 * Compares a test's text with a stored file byte for byte, or rewrites that file and compares
 * nothing when the update variable is exactly "1".
 */
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/build_paths.h"

namespace test_support {

void expect_golden(const std::string& relative_path, const std::string& text) {
  const std::string path = std::string(source_dir) + "/" + relative_path;
  const char* update = std::getenv("SOLMARCH_UPDATE_GOLDEN");
  if (update && std::strcmp(update, "1") == 0) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // A failed ASSERT returns from this function only; the calling test goes on.
  ASSERT_TRUE(in) << "missing " << path << " (write it with SOLMARCH_UPDATE_GOLDEN=1)";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(text, expected.str());
}

}  // namespace test_support
