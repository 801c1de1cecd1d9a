// The frame set file's bytes: only exactly 64 of them count.
#include "ui/main_frame_metrics.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/ui_fixture.h"

namespace {

// Feeds the parser byte strings of right and wrong length and extreme numbers, with no device or
// file involved. A parse either fills all 16 values, each held within the limit, or fails and
// leaves zeros.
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
    // Not a number from any case, so a failed parse that left the output alone would show.
    m.values[0] = 99;
    EXPECT_EQ(c.ok, ParseMainFrameMetrics(c.bytes.data(), c.bytes.size(), &m)) << c.bytes.size();
    EXPECT_EQ(c.first, m.values[0]);
    if (c.ok) {
      EXPECT_EQ(-3, m.values[15]);
    }
  }
  MainFrameMetrics m;
  // The length is right here, so the null pointer alone must cause the refusal.
  EXPECT_FALSE(ParseMainFrameMetrics(nullptr, 64, &m));
}

TEST(MainFrameMetrics, NumbersAreBoundedWhenRead) {
  const struct {
    std::int32_t stored, read;
  } cases[] = {{INT32_MAX, kMainFrameMetricLimit},
               {INT32_MIN, -kMainFrameMetricLimit},
               {kMainFrameMetricLimit, kMainFrameMetricLimit},
               {-40, -40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    MainFrameMetrics m;
    // The temporary string lives until the call has returned, so its data pointer stays good while
    // it is parsed.
    ASSERT_TRUE(ParseMainFrameMetrics(ui_test::FrameMetricsBytes(c.stored, c.stored).data(), 64, &m));
    EXPECT_EQ(m.values[0], c.read);
    EXPECT_EQ(m.values[15], c.read);
  }
}

}  // namespace
