// The pop-ups that rise over a cell: their curves over time, the shapes they
// move, and the battle screen's item, kotodama, youkon and capture pop-ups.
#include "interface/pop_any.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/core.h"
#include "interface/popups.h"
#include "platform/d3d/d3d_application.h"
#include "scenario/sprites/ISprite.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"
#include "interface/screen_point.h"
#include "ui/widget/image_box.h"

namespace ostrel::Interface {
namespace {

using namespace POP_ANY;

TEST(PopAnyCurves, RiseGrowthAndFadeOverTime) {
  struct row_t {
    const char* name;
    const param_t* param;
    double t;
    float offset;
    bool grows;
    float scale;
    double alpha;
  };
  const row_t rows[] = {
      {"image at 0: small and clear", &image_param, 0.0, -75.0f, true, 0.7578583f, 0.0},
      {"image fading in", &image_param, 0.25, -128.140258f, true, 0.8913012f, 0.8705505633},
      {"image grown, still rising", &image_param, 0.7, -140.291292f, true, 1.0f, 1.0},
      {"image risen", &image_param, 1.4, -150.0f, true, 1.0f, 1.0},
      {"image fading out", &image_param, 2.335, -150.0f, true, 1.0f, 0.5},
      {"sprite rises higher", &sprite_param, 2.0, -175.0f, true, 1.0f, 1.0},
      {"item fading out", &item_param, 1.085, -150.0f, true, 1.0f, 0.5},
      {"short item opaque at once", &short_item_param, 0.0, -75.0f, false, 0.66f, 1.0},
      {"short item risen, fading", &short_item_param, 0.535, -150.0f, false, 0.66f, 0.5},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.name);
    const frame_t f = frame_at(*r.param, r.t);
    EXPECT_NEAR(f.offset, r.offset, 1e-3);
    EXPECT_EQ(f.grows, r.grows);
    EXPECT_NEAR(f.scale, r.scale, 1e-6);
    EXPECT_NEAR(f.alpha, r.alpha, 1e-9);
  }
}

TEST(PopAnyCurves, EmptySpansFinishAtOnce) {
  // The two 1.0 values side by side are hold end and life. The rise from 0 to -10 and the growth
  // from 0.5 to 1 both take no time, so frame_at has to give the end value where a ratio would
  // divide by zero.
  const param_t still{0.0, 1.0, 1.0, 0.0, 0.0f, -10.0f, 0.0, 0.5f, 1.0f};
  const frame_t f = frame_at(still, 0.0);
  EXPECT_FLOAT_EQ(f.offset, -10.0f) << "no rise time: risen at once";
  EXPECT_FLOAT_EQ(f.scale, 1.0f) << "no growth time: grown at once";
  EXPECT_EQ(frame_at(still, 1.0).alpha, 0.0) << "hold end equal to life: gone, not a division by zero";
}

TEST(PopAnyShapes, SpriteShapeKeepsAlphaAsAByteAndScalesFromItsBase) {
  sprite_shape_t shape(new ISprite, 2.0f);
  struct row_t {
    double alpha;
    std::uint32_t byte;
  };
  // Alpha is held to 0..1 and rounded to the nearest of 255 steps: 0.5 gives 127.5 and becomes
  // 128, 0.002 gives 0.51 and becomes 1. Cutting off the fraction would give 127 and 0.
  for (const row_t r : {row_t{0.5, 128}, {0.001, 0}, {0.002, 1}, {1.2, 255}, {-0.3, 0}}) {
    shape.set_alpha(r.alpha);
    EXPECT_EQ(shape.sprite()->color >> 24, r.byte) << r.alpha;
    EXPECT_EQ(shape.sprite()->color & 0xFFFFFFu, 0xFFFFFFu) << "the colour stays";
  }
  shape.set_scale(0.75f);
  EXPECT_FLOAT_EQ(shape.sprite()->scaleX, 1.5f);
  EXPECT_FLOAT_EQ(shape.sprite()->scaleY, 1.5f);
}

class PopAny : public ::testing::Test {
 protected:
  // A camera that maps the world's unit square straight onto the screen.
  PopAny() {
    // With both matrices identity, world x and y from -1 to 1 span the viewport with y upward:
    // (0.5, 0.5) lands at x = 1.5 / 2 x 1280 = 960 and y = 0.5 / 2 x 720 = 180.
    D3DXMatrixIdentity(&g_D3DApplication->view);
    D3DXMatrixIdentity(&g_D3DApplication->projection);
    g_D3DApplication->viewport = {0, 0, 1280, 720, 0.0f, 1.0f};
  }
  core::core_t& core() { return *rig.screen().core(); }
  // ASSERT_TRUE returns from this helper only, so a test goes on after a command that did not
  // finish.
  void run(handle_t command) {
    rig.screen().container()->push(std::move(command));
    ASSERT_TRUE(rig.run_until_idle());
  }

  test_support::temp_roots_t roots;
  test_support::presentation_rig_t rig;
};

TEST_F(PopAny, APictureRisesFadesAndLeavesWithItsPopUp) {
  auto made = std::make_unique<image_shape_t>(core(), 1014);
  // Weak, and taken before the shape is moved into the pop-up, so the test can watch the picture
  // without keeping it alive.
  std::weak_ptr<widget::image_box_t> picture = made->picture();
  std::weak_ptr<pop_any_t> pop = pop_image(core(), D3DXVECTOR3(0.5f, 0.5f, 0.0f), std::move(made));
  ASSERT_FALSE(pop.expired()) << "the registry keeps it";
  EXPECT_EQ(picture.lock()->priority, 0x7FFF8005);
  EXPECT_EQ(picture.lock()->alpha(), 0.0) << "updated once at time 0";
  EXPECT_FLOAT_EQ(picture.lock()->scale().x, 0.7578583f);
  // At time 0 the picture stands 75 above its anchor; adding 75 gives the anchor's own height for
  // the later checks.
  const float ground_y = picture.lock()->position().y + 75.0f;
  EXPECT_NEAR(ground_y, virtual_y(180.0f), 1e-3) << "the anchor projected onto the screen";

  rig.step(0.25, false);
  EXPECT_EQ(pop.lock()->elapsed(), 0.0) << "a paused step does not count";
  rig.step(0.25);
  EXPECT_NEAR(picture.lock()->alpha(), 0.8705505633, 1e-9);
  EXPECT_NEAR(picture.lock()->position().y - ground_y, -128.140258f, 1e-2);
  // Eight more steps bring the counted time from 0.25 to 2.25 s. The step after them reaches 2.5
  // s, the whole life, and the pop-up goes in that very step.
  for (int i = 0; i < 8; ++i) rig.step(0.25);
  EXPECT_FALSE(pop.expired()) << "2.25 s of 2.5";
  rig.step(0.25);
  EXPECT_TRUE(pop.expired());
  EXPECT_TRUE(picture.expired()) << "the draw container held it weakly";
}

TEST_F(PopAny, AShortItemShowsItsFixedScaleWithoutTheCurve) {
  auto made = std::make_unique<image_shape_t>(core(), 0);
  std::weak_ptr<widget::image_box_t> picture = made->picture();
  pop_image_with(core(), D3DXVECTOR3(0.0f, 0.0f, 0.0f), short_item_param, std::move(made));
  EXPECT_FLOAT_EQ(picture.lock()->scale().x, 0.66f);
  EXPECT_EQ(picture.lock()->alpha(), 1.0);
  rig.step(0.3);
  EXPECT_FLOAT_EQ(picture.lock()->scale().y, 0.66f);
  rig.step(0.41);
  EXPECT_TRUE(picture.expired()) << "gone after 0.7 s";
}

TEST(PopExclamation, BouncesAndFadesWithinItsSecond) {
  struct row_t {
    double t;
    double alpha;
    float stretch;
  };
  // The stretch grows from 0.05 to 1 in 0.15 s (at 0.05 s: 0.05 + 0.95 / 3 = 0.3667), dips to 0.95
  // at 0.25 s and is back at 1 by 0.35 s.
  const row_t rows[] = {
      {0.0, 0.0, 0.05f},  {0.05, 0.5, 0.3666667f}, {0.15, 1.0, 1.0f}, {0.2, 1.0, 0.975f},
      {0.25, 1.0, 0.95f}, {0.35, 1.0, 1.0f},       {0.6, 1.0, 1.0f},  {0.95, 0.5, 1.0f},
  };
  for (const row_t& r : rows) {
    const exclamation_frame_t f = exclamation_at(r.t);
    EXPECT_NEAR(f.alpha, r.alpha, 1e-9) << r.t;
    EXPECT_NEAR(f.stretch, r.stretch, 1e-6) << r.t;
  }
}

TEST(PopImages, KotodamaAndItemPictures) {
  struct row_t {
    std::int32_t id;
    std::int32_t image;
  };
  // Bits 20 to 23 of the id pick the picture, counted from 1015: 3 << 20 gives 1018. 0xF03FFFFF
  // has the same 3 there, so the bits above and below, the sign included, must not count.
  for (const row_t r : {row_t{0, 1015}, {3 << 20, 1018}, {static_cast<std::int32_t>(0xF03FFFFFu), 1018},
                        {15 << 20, 1030}}) {
    EXPECT_EQ(kotodama_image(r.id), r.image) << std::hex << r.id;
  }
  EXPECT_EQ(item_image(0), 0);
  EXPECT_EQ(item_image(0x21000005), 0x21200005);
}

TEST_F(PopAny, TheScreenPopsOverACellAndSkipsWhatHasNoRecord) {
  const std::size_t before = core().registry().size();
  run(rig.screen().pop_exclamation({1, 1}));
  EXPECT_EQ(core().registry().size(), before + 1);
  for (int i = 0; i < 60; ++i) rig.step(1.0 / 60.0);
  EXPECT_EQ(core().registry().size(), before) << "the exclamation lasts one second";

  run(rig.screen().pop_youkon({2, 3}));
  // The cell's x is the lowest 32-bit integer; the kotodama still has to pop.
  run(rig.screen().pop_kotodama(3 << 20, {static_cast<std::int32_t>(0x80000000u), 3}));
  EXPECT_EQ(core().registry().size(), before + 2);
  run(rig.screen().pop_item(123456, {2, 3}, false));
  run(rig.screen().pop_capture(123456, {2, 3}));
  EXPECT_EQ(core().registry().size(), before + 2) << "no item row, no actor record: nothing pops";
  // 160 steps are about 2.67 s, enough for both pop-ups to end.
  for (int i = 0; i < 160; ++i) rig.step(1.0 / 60.0);
  EXPECT_EQ(core().registry().size(), before);
}

}  // namespace
}  // namespace ostrel::Interface
