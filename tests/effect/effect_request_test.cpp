#include "effect/effect_request.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/effect/effect_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using effect_test::EffectTest;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(EffectTest, RequestsMakeNothingYetAndSaySoOnce) {
  test_support::log_capture_t log;
  EffectRequest request;
  request.id = 12;
  request.param1.f = 2.5f;
  EXPECT_EQ(nullptr, CreateEffectById(request));
  const D3DXVECTOR3 at(1, 2, 3);
  EXPECT_EQ(nullptr, PlayEffectAt(686, at, 2.0f, &at));
  EXPECT_EQ(nullptr, PlayEffectSimple(690, at));
  EXPECT_FALSE(AnyEffectAlive());
  // Once per program run: an earlier test may already have said it.
  EXPECT_LE(Count(log.text(), "CreateEffectById"), 1u);
}

}  // namespace
