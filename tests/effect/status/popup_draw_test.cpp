// Damage and healing numbers drawn on GL: every digit of a number shows the
// cell of its own digit, in the row of its effect number, of the number
// picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/numbers/effect_init.h"
#include "effect/status/popup.h"
#include "tests/effect/effect_fixture.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace {

// The colour of a cell of the test's number picture: its digit in red, its
// row in green.
D3DCOLOR CellColor(int digit, int row) {
  return 0xFF000080u | static_cast<D3DCOLOR>(25 * digit + 10) << 16 | static_cast<D3DCOLOR>(50 * row + 20) << 8;
}

::testing::AssertionResult Near(D3DCOLOR a, D3DCOLOR b) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > 1) return ::testing::AssertionFailure() << std::hex << a << " is not near " << b;
  }
  return ::testing::AssertionSuccess();
}

class PopupDrawTest : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    effect_test::ResetEffectState();
    files_ = std::make_unique<d3d_test::PictureFiles>();
    // The number picture of 320 x 192: ten 32-pixel columns, five rows 40
    // pixels apart, each cell one colour.
    host::image::picture_t sheet = d3d_test::PictureFiles::Solid(320, 192, 0xFF000000u);
    for (int y = 0; y < 192; ++y)
      for (int x = 0; x < 320; ++x) {
        const D3DCOLOR c = CellColor(x / 32, std::min(4, y / 40));
        std::memcpy(&sheet.bgra[(static_cast<std::size_t>(y) * 320 + x) * 4], &c, 4);
      }
    files_->Png("bmp\\effect\\bt_number.png", sheet);
    StartDevice(256, 128);
    if (!app_) return;
    InitEffectSystem();
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device()->EndScene();
  }
  void TearDown() override {
    effect_test::ResetEffectState();
    GlDeviceTest::TearDown();
    files_.reset();
  }
  std::unique_ptr<d3d_test::PictureFiles> files_;
};

TEST_F(PopupDrawTest, EachDigitShowsItsOwnCellOfItsRow) {
  if (!app_) return;
  struct number_case_t {
    int effect, row;
    std::int32_t number;
  } const cases[] = {{690, 0, 98765}, {691, 1, 43210}, {691, 1, 1}, {690, 0, 65}};
  for (const number_case_t& c : cases) {
    SCOPED_TRACE(c.number);
    effect_test::ResetEffectState();
    // 25.6 pixels a unit at the point the numbers pop at.
    effect_test::LookAtTheOrigin(*app_, 40);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    EffectRequest request;
    request.id = c.effect;
    request.param1.i = c.number;
    CreateEffectById(request);
    // The pop-up spawns its digits in its one update; their batcher, made
    // then, draws from the next.
    UpdateEffects(0);
    UpdateEffects(0);
    device()->BeginScene();
    DrawEffectLayer(8, 0xFFFFFFFF);
    device()->EndScene();
    const d3d_test::SurfacePixels frame = BackBufferPixels();
    const std::string digits = std::to_string(c.number);
    const int count = static_cast<int>(digits.size());
    for (int i = 0; i < count; ++i) {
      // Digit i counts from the least significant, at the right; neighbours
      // stand 1.12 units apart around the popped point.
      const int digit = digits[static_cast<std::size_t>(count - 1 - i)] - '0';
      const float x = 128.0f + 25.6f * ((count - 1) * 0.56f - i * 1.12f);
      SCOPED_TRACE(i);
      EXPECT_TRUE(Near(frame(static_cast<UINT>(x), 64), CellColor(digit, c.row)));
    }
  }
}

}  // namespace
