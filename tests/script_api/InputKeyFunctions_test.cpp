#include <gtest/gtest.h>

#include "core/frame_input.h"
#include "data/keycfg.h"
#include "tests/script_api/data_api_fixture.h"
#include "tests/support/bt_texts.h"

namespace script_test {
namespace {

using ostrel::data::KEYCFG::keycfg_t;

class InputKeyFunctions : public DataApi {
 protected:
  void SetUp() override {
    DataApi::SetUp();
    test_support::put_texts({
        {0, 376, {"Control", "Info", "Keyboard", "Pad"}},
        {0, 377, {"Decide"}},
        {0, 876, {"a", "b", "X / Y", "d"}},
        {5, 0xCD, {"Right"}}, {5, 0x1D, {"Ctrl"}}, {5, 0x1C, {"Enter"}}, {5, 0x39, {"Space"}},
        {6, 0, {"P0"}}, {6, 1, {"P1"}}, {6, 2, {"P2"}},
    });
    keycfg_t::instance().assign(keycfg_t{});
  }
  void TearDown() override {
    keycfg_t::instance().assign(keycfg_t{});
    DataApi::TearDown();
  }
};

TEST_F(InputKeyFunctions, KeyNamesAndGuideTexts) {
  Expect({
      // Below 1000: the key of an action; script device 2 the keyboard, 3 the pad.
      {"return tostring(_BTL_GetInputKeyText(52, 2))", "Right"},
      {"return tostring(_BTL_GetInputKeyText(52, 3))", "nil"},  // the pad has no direction keys
      {"return tostring(_BTL_GetInputKeyText(10, 3))", "nil"},  // no button
      {"return tostring(_BTL_GetInputKeyText(3, 3))", "P2"},
      {"return tostring(_BTL_GetInputKeyText(3, 1))", "nil"},   // no such device
      // From 1000: a guide row (action - 624), the device as the column.
      {"return _BTL_GetInputKeyText(1000, 2)", "Keyboard"},
      {"return _BTL_GetInputKeyText(1500, 2, true, false)", "X / Y"},
      {"return _BTL_GetInputKeyText(1500, 2, true, true)", "X"},
      {"return _BTL_GetInputKeyText(1002, 2)", "Ctrl / Space + Enter"},  // combine 2
      {"return _BTL_GetInputKeyText(1002, 2, true)", "Space"},           // combine 0
      {"return _BTL_GetInputKeyText(1002, 3, nil, nil)", "P1 / P2 + P0"},
      // From 2000: a guide row (action - 1624), combine 2, all alternatives.
      {"return _BTL_GetInputKeyText(2500, 2, true, true)", "X / Y"},
      {"return _BTL_GetInputKeyText(2002, 2, true, true)", "Ctrl / Space + Enter"},
      // Numbers saturate before the range tests: a huge one stays a guide row.
      {"return _BTL_GetInputKeyText(1e12, 2)", "-"},
      {"return tostring(_BTL_GetInputKeyText(-1e12, 2))", "nil"},
      {"return tostring(_BTL_GetInputKeyText(0/0, 2))", "nil"},
  });
}

TEST_F(InputKeyFunctions, ArgumentErrors) {
  for (const char* code : {"return _BTL_GetInputKeyText('x', 2)", "return _BTL_GetInputKeyText(52)",
                           "return _BTL_GetInputKeyText(52, 2, 1)", "return _BTL_GetInputKeyText(52, 2, true, false, 1)"}) {
    SCOPED_TRACE(code);
    EXPECT_NE(Eval(code).find("error in function '_BTL_GetInputKeyText'"), std::string::npos);
  }
}

}  // namespace
}  // namespace script_test
