// The frame set file's bytes: only exactly 64 of them count.
#include "ui/main_frame_metrics.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/ui_fixture.h"

namespace {

TEST(MainFrameMetrics, OnlyExactly64BytesCount) {
  struct Case {
    std::string bytes;
    bool ok;
    std::int32_t first;
  } cases[] = {{ui_test::FrameMetricsBytes(12, -3), true, 12},
               {ui_test::FrameMetricsBytes(12, -3) + "x", false, 0},
               {ui_test::FrameMetricsBytes(12, -3).substr(0, 63), false, 0},
               {"", false, 0}};
  for (const Case& c : cases) {
    MainFrameMetrics m;
    m.values[0] = 99;
    EXPECT_EQ(c.ok, ParseMainFrameMetrics(c.bytes.data(), c.bytes.size(), &m)) << c.bytes.size();
    EXPECT_EQ(c.first, m.values[0]);
    if (c.ok) EXPECT_EQ(-3, m.values[15]);
  }
  MainFrameMetrics m;
  EXPECT_FALSE(ParseMainFrameMetrics(nullptr, 64, &m));
}

}  // namespace
