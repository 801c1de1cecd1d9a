// The operation guide as the scripts drive it: shown and asked after,
// hidden at once by a show of false without a fade, and argument errors.
#include <gtest/gtest.h>

#include <string>

#include "interface/operation_guide.h"
#include "tests/script_api/data_api_fixture.h"

namespace script_test {
namespace {

namespace I = ostrel::Interface;

using OperationGuideFunctions = DataApi;

TEST_F(OperationGuideFunctions, ShownAskedAfterAndHiddenAtOnce) {
  Expect({
      {"return tostring(BTL_IsOperationGuide())", "false"},
      {"_BTL_SetOperationGuide(true, 0.3, 0.5) return tostring(BTL_IsOperationGuide())", "true"},
      {"_BTL_SetOperationGuide(true, 0/0, 0.5) return tostring(BTL_IsOperationGuide())", "true"},
  });
  ASSERT_EQ(I::operation_guides().size(), 2u);
  const auto first = I::operation_guides().front();
  EXPECT_EQ(first->layout().top, 84.0f);  // round(280 x 0.3)
  EXPECT_TRUE(!first->showing() && first->fading()) << "the first fades out over the second call's time";
  const auto second = I::operation_guides().back();
  EXPECT_EQ(second->layout().top, 154.0f);  // no factor given: 0.55

  // Hidden at once: every guide, none added, and the question lets them go.
  Expect({{"_BTL_SetOperationGuide(false, 0, 0) return tostring(BTL_IsOperationGuide())", "false"}});
  EXPECT_TRUE(first->finished());
  EXPECT_TRUE(second->finished());
  EXPECT_TRUE(I::operation_guides().empty());
  Expect({{"_BTL_SetOperationGuide(nil, 0, 0) return tostring(BTL_IsOperationGuide())", "false"}});
}

// A share far off the screen, endless or beyond a float's range still gives a
// guide of thirteen dividers near the screen, at once.
TEST_F(OperationGuideFunctions, AFarShareGivesAGuideNearTheScreen) {
  const char* shares[] = {"5e6", "-5e6", "4e6", "7e6", "1e10", "-1e10", "1/0", "-1/0", "0/0", "1e300", "-1e300"};
  for (const char* share : shares) {
    SCOPED_TRACE(share);
    Expect({{std::string("_BTL_SetOperationGuide(true, ") + share + ", 0) return tostring(BTL_IsOperationGuide())",
             "true"}});
    const auto guide = I::operation_guides().back();
    EXPECT_GE(guide->layout().top, -440.0f);
    EXPECT_LE(guide->layout().top, 720.0f);
    EXPECT_EQ(guide->vertical_points().size(), 6u);
    EXPECT_EQ(guide->horizontal_points().size(), 20u);
  }
}

TEST_F(OperationGuideFunctions, ArgumentErrors) {
  struct case_t {
    const char* code;
    const char* function;
  };
  const case_t cases[] = {
      {"_BTL_SetOperationGuide(true, 0.5)", "_BTL_SetOperationGuide"},
      {"_BTL_SetOperationGuide(1, 0.5, 0)", "_BTL_SetOperationGuide"},
      {"_BTL_SetOperationGuide(true, 'x', 0)", "_BTL_SetOperationGuide"},
      {"_BTL_SetOperationGuide(true, 0.5, 0, 1)", "_BTL_SetOperationGuide"},
      {"return BTL_IsOperationGuide(1)", "BTL_IsOperationGuide"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_NE(Eval(c.code).find(std::string("error in function '") + c.function + "'"), std::string::npos);
  }
  EXPECT_TRUE(I::operation_guides().empty());
}

}  // namespace
}  // namespace script_test
