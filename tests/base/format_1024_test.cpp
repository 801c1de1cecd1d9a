/*
 * A 2000-character text is cut to 1023 characters, leaving room for the terminating null.
 */
#include "base/format_1024.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Format1024, CutsLongTexts) {
  char buffer[1024];
  ostrel::format_1024(buffer, "%s", std::string(2000, 'x').c_str());
  EXPECT_EQ(std::string(buffer), std::string(1023, 'x'));
}

}  // namespace
