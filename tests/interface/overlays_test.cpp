// The screen overlays on a battle screen stepped by hand: the range scope's
// sharing, fading and window sizes; the HUD loss on every panel; darkness
// by source with its light and ambient; the alert's blinking and its sound
// every twelve seconds; the fader that takes the sound away; the miasma's
// stages; and the battle screen's operations that reach them.
#include "interface/overlays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/main_window.h"
#include "core/graphic.h"
#include "core/has_3d.h"
#include "core/sound/sound.h"
#include "data/btConfig.h"
#include "interface/battle_screen.h"
#include "interface/hud_status.h"
#include "interface/hud_valets.h"
#include "interface/sound_fader.h"
#include "platform/d3d/d3d_application.h"
#include "platform/sound/DirectSound.h"
#include "scenario/voice/ListedSound.h"
#include "tests/interface/config_file.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/field_double.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"
#include "ui/widget/image_box.h"

namespace ostrel::Interface {
namespace {

using interface_test::write_config;

// Fixture for the battle screen's overlays. Tests ask for an effect through a command, let time
// pass in fixed steps, then read the overlay through the cockpit. They mostly hold overlays by
// weak_ptr, so that an overlay which has ended shows up as an expired pointer.
class Overlays : public ::testing::Test {
 protected:
  // The configuration is one instance shared by the whole process. Without this reset, the stage
  // values one miasma test writes would reach the next test.
  void TearDown() override { data::config_t::instance().reset(); }
  battle_screen_t& screen() { return rig.screen(); }
  cockpit_t& cockpit() { return rig.screen().cockpit(); }
  core::core_t& core() { return *cockpit().core(); }
  // The scene of the 3D holder, where darkness leaves its lights and ambient, so tests can read
  // what was set there.
  core::scene_t& scene() { return *core().holder_3d()->impl->scene; }
  // Pushes a command and runs the rig until nothing is pending. The ASSERT returns from this
  // helper alone, so a test body goes on after a failure here.
  void run(handle_t command) {
    screen().container()->push(std::move(command));
    ASSERT_TRUE(rig.run_until_idle());
  }
  // Steps of dt until `seconds` have passed (rounded to whole steps).
  void advance(double seconds, double dt = 1.0 / 60.0) {
    // Rounding matters because the quotient can land a hair below a whole number, and truncation
    // would then drop a step. At the default dt, 0.25 s is 15 steps and 0.35 s is 21.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) rig.step(dt);
  }

  // Declared before the rig, so the roots are built first and destroyed after it.
  test_support::temp_roots_t roots;
  test_support::presentation_rig_t rig;
};

// ---- the range scope -----------------------------------------------------------------

TEST(ScopeWindow, SizeClassesPickTheirRowAndTheWideOnesScaleInSinglePrecision) {
  // Classes below the first row or past the last take the nearest one: -2 gives the 80-pixel row
  // at scale 1, 0 gives the same row times 1.5, and 7 equals 4. For the wide classes the scale
  // comes first and the stretch second: class 3 at 0.75 is 195, then times 1.2 and 0.933.
  const struct {
    std::int32_t size_class;
    float s;
    scope_window_t window;
  } cases[] = {
      {-2, 1.0f, {80.0f, 80.0f, 0.43f}},
      {0, 1.5f, {120.0f, 120.0f, 0.43f}},
      {1, 1.0f, {140.0f, 140.0f, 0.4475f}},
      {2, 1.0f, {200.0f * 1.1f, 200.0f * 0.966f, 0.465f}},
      {3, 0.75f, {195.0f * 1.2f, 195.0f * 0.933f, 0.4825f}},
      {4, 1.0f, {320.0f * 1.3f, 320.0f * 0.9f, 0.5f}},
      {7, 1.0f, {320.0f * 1.3f, 320.0f * 0.9f, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size_class);
    // The comparisons below are exact, so the expected products must be formed in float and in the
    // same order as in scope_window. A change to double or to the order of the factors can fail
    // them by one bit.
    const scope_window_t w = scope_window(c.size_class, c.s);
    EXPECT_EQ(w.half_width, c.window.half_width);
    EXPECT_EQ(w.half_height, c.window.half_height);
    EXPECT_EQ(w.anchor_y, c.window.anchor_y);
  }
}

TEST_F(Overlays, TheGridPutsTheWindowAtItsAnchorAndTheOuterCellsToTheScreensEdges) {
  // The expected coordinates below hold for a 1280 by 720 rectangle at scale 1 and for nothing
  // else, so the test stops here if the rig differs.
  const RECT r = graphic::screen_rect();
  ASSERT_EQ(r.right - r.left, 1280);
  ASSERT_EQ(graphic::display_scale(), 1.0);
  // Four column and four row positions describe the 16 vertices, each moved half a pixel up and
  // left so that texels fall on pixels in Direct3D 9. Class -2: 640 - 80 = 560 becomes 559.5.
  // Class 7: half the width is 320 x 1.3 = 416, so the columns are 224 and 1056 less a half; half
  // the height is 288, so the rows are 72 and 648 less a half.
  const struct {
    std::int32_t size_class;
    float xs[4], ys[4];
  } cases[] = {
      // 0.43 of 720 is 309.6: the window's rows round from 229.6 and 389.6.
      {-2, {-0.5f, 559.5f, 719.5f, 1279.5f}, {-0.5f, 229.5f, 389.5f, 719.5f}},
      // Wider than the screen: the outer columns are the window's.
      {7, {-0.5f, 223.5f, 1055.5f, 1279.5f}, {-0.5f, 71.5f, 647.5f, 719.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size_class);
    auto overlay = scope_t::create(core(), &screen(), c.size_class, true);
    const scope_t::vertices_t& v = overlay->base_vertices();
    // Vertices run row by row: i % 4 is the column, i / 4 the row. Since u is 0 in the two left
    // columns and 1 in the two right ones, and v does the same by rows, the picture spans the
    // middle cell alone and the outer cells repeat its edge texels.
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(v[i].x, c.xs[i % 4]) << i;
      EXPECT_EQ(v[i].y, c.ys[i / 4]) << i;
      EXPECT_EQ(v[i].u, (i % 4) >= 2 ? 1.0f : 0.0f) << i;
      EXPECT_EQ(v[i].v, (i / 4) >= 2 ? 1.0f : 0.0f) << i;
    }
    overlay->suicide();
  }
  {
    // A window taller than the game's rectangle: the window keeps its place
    // in the rectangle, and the outer rows reach the back buffer's edges.
    D3DPRESENT_PARAMETERS& buffer = g_D3DApplication->presentParameters;
    // The present parameters are global, so the old height is kept and put back as soon as the
    // overlay exists. The grid is worked out in create, which is why the checks after that still
    // see the tall buffer.
    const UINT height = buffer.BackBufferHeight;
    buffer.BackBufferHeight = 960;
    ASSERT_EQ(graphic::screen_rect().top, 120);
    auto overlay = scope_t::create(core(), &screen(), -2, true);
    buffer.BackBufferHeight = height;
    // The game's rectangle starts at 120, so the anchor is 120 + 309.6 = 429.6. The window's rows
    // 349.6 and 509.6 round to 350 and 510, less the half pixel. The outer rows use the buffer's 0
    // and 960.
    const float ys[4] = {-0.5f, 349.5f, 509.5f, 959.5f};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(overlay->base_vertices()[i].y, ys[i / 4]) << i;
    overlay->suicide();
  }
  // Two triangles make a cell: top left, top right, bottom right, then bottom right, bottom left,
  // top left. With four vertices to a row, the first cell has corners 0, 1, 4 and 5, and the last
  // has 10, 11, 14 and 15.
  const auto& indices = scope_t::indices();
  EXPECT_EQ((std::vector<std::uint16_t>(indices.begin(), indices.begin() + 6)),
            (std::vector<std::uint16_t>{0, 1, 5, 5, 4, 0}));
  EXPECT_EQ((std::vector<std::uint16_t>(indices.end() - 6, indices.end())),
            (std::vector<std::uint16_t>{10, 11, 15, 15, 14, 10}));
}

TEST_F(Overlays, TwoScopesOfOneClassShareAnOverlayThatFadesAThirdOfASecondAfterTheLastHolder) {
  // The tokens stand for whoever asked for the scope. The overlay watches them without owning
  // them, so resetting a token here is what ends that request.
  auto first = std::make_shared<int>(0);
  auto second = std::make_shared<int>(0);
  run(screen().scope(2, first, false));
  const std::weak_ptr<scope_t> shared = cockpit().scope_overlay();
  ASSERT_FALSE(shared.expired());
  run(screen().scope(2, second, false));
  EXPECT_EQ(cockpit().scope_overlay(), shared.lock());
  EXPECT_EQ(shared.lock()->holder_count(), 2u);
  EXPECT_EQ(shared.lock()->alpha(), 0.0) << "not immediate: it fades in";
  // Alpha moves by 3 a second, or 0.05 a step: 12 steps give 0.6. Another 12 would give 1.2, which
  // is held at exactly 1.
  advance(0.2);
  EXPECT_NEAR(shared.lock()->alpha(), 0.6, 1e-9);
  advance(0.2);
  EXPECT_EQ(shared.lock()->alpha(), 1.0);

  second.reset();  // the last in the list goes first: the first still holds
  advance(0.5);
  EXPECT_EQ(shared.lock()->alpha(), 1.0);
  first.reset();
  // 18 steps take 0.9 away and leave 0.1. Two more steps reach zero, so the three steps of the
  // next advance are enough for the overlay to be gone.
  advance(0.3);
  ASSERT_FALSE(shared.expired());
  EXPECT_NEAR(shared.lock()->alpha(), 0.1, 1e-9);
  advance(0.05);
  EXPECT_TRUE(shared.expired()) << "gone a third of a second after the last holder";
  EXPECT_FALSE(cockpit().scope_overlay());
}

TEST_F(Overlays, AScopeOfAnotherClassReplacesTheShownOneWhichFadesOut) {
  auto holder = std::make_shared<int>(0);
  run(screen().scope(1, holder, true));
  const std::weak_ptr<scope_t> old = cockpit().scope_overlay();
  EXPECT_EQ(old.lock()->alpha(), 1.0) << "immediate";
  // The same token asks for another class. Its hold moves to the new overlay, leaving the old one
  // with no holder, and that starts the old one's fade.
  run(screen().scope(3, holder, true));
  EXPECT_NE(cockpit().scope_overlay(), old.lock());
  EXPECT_EQ(old.lock()->holder_count(), 0u);
  // Holding the picture by shared_ptr keeps its address in use, so the comparisons below cannot
  // match a different texture that was loaded into the same place.
  const std::shared_ptr<graphic::file_texture_t> picture = old.lock()->picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(cockpit().scope_overlay()->picture(), picture) << "the hole is looked for and loaded once";
  advance(0.35);
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(cockpit().scope_overlay()->size_class(), 3);
  // The first overlay of class 1 is gone by now, so this needs a new one, and it still gets the
  // picture already loaded.
  run(screen().scope(1, holder, true));
  EXPECT_EQ(cockpit().scope_overlay()->picture(), picture);
}

TEST_F(Overlays, AScopeWithoutACameraFollowDrawsAndKeepsNoMovingCopyWithoutAnAnchor) {
  auto holder = std::make_shared<int>(0);
  run(screen().scope(1, holder, true));
  auto overlay = cockpit().scope_overlay();
  draw::state_t state;
  overlay->draw(state);
  // The camera follows nothing: the copy is made, and with no anchor the
  // base grid is drawn.
  ASSERT_TRUE(overlay->moving_vertices());
  // Vertex 5 is row 1, column 1: the window's top left corner, not a vertex pinned to the screen's
  // edge. That makes it a fitting place to see that the copy has not moved.
  EXPECT_EQ(overlay->moving_vertices()->at(5).x, overlay->base_vertices()[5].x);
}

// ---- the HUD loss --------------------------------------------------------------------

class Loss : public Overlays {
 protected:
  // Builds the four player panels and two companion panels that losses() reads. If the DP drawer
  // is missing, the ASSERT ends the setup and the test body is not run, so losses() does not
  // follow a null drawer.
  void SetUp() override {
    screen().make_status_drawers(900, 5, {40, 3, 150, 0.0f}, {50, 5, 200, 0.0f}, 3);
    run(screen().add_valet_cockpit(4, 71, 3, 10, 20, 0, false));
    run(screen().add_valet_cockpit(5, 72, 4, 15, 30, 1, false));
    rig.step(1.0 / 60.0);
    ASSERT_TRUE(cockpit().dp_drawer());
  }
  // Every panel's loss value: player, MP, TP, DP, then the companions.
  std::vector<double> losses() {
    // The order is fixed because tests index it: 0 is the player's panel and 4 the first
    // companion. The value is the share still shown, so 1 is fully visible and 0 is hidden.
    std::vector<double> out{cockpit().pc_drawer()->loss, cockpit().mp_drawer()->loss, cockpit().tp_drawer()->loss,
                            cockpit().dp_drawer()->loss};
    cockpit().for_each_valet_panel([&](vl_drawer_t& panel) { out.push_back(panel.loss); });
    return out;
  }
};

TEST_F(Loss, HidingAtOnceTakesEveryPanelToZeroInTheSameFrameAndRestoringTakesHalfASecond) {
  // The second argument asks for the change at once. All six panels must read zero before a single
  // step of time is taken, so no panel is a frame behind the others.
  run(screen().show_loss(true, 1));
  EXPECT_EQ(losses(), std::vector<double>(6, 0.0));
  EXPECT_EQ(cockpit().loss_value(), 0.0);
  // The list holds weak tokens, and the footers stay hidden while one is alive. Restoring lets the
  // token go as soon as the fade back begins, not when it ends.
  ASSERT_EQ(hud_hidden_tokens().size(), 1u);
  EXPECT_FALSE(hud_hidden_tokens()[0].expired()) << "the footers stay hidden";

  const std::weak_ptr<loss_t> overlay = cockpit().loss_overlay();
  run(screen().show_loss(false, 0));
  EXPECT_TRUE(hud_hidden_tokens()[0].expired());
  // The value moves by 2 a second: 15 steps of 1/60 give 0.5.
  advance(0.25);
  EXPECT_NEAR(cockpit().loss_value(), 0.5, 1e-9);
  EXPECT_NEAR(losses()[4], 0.5, 1e-9);
  advance(0.25);
  rig.step(1.0 / 60.0);  // the steps' sum falls a hair short of the half second
  EXPECT_TRUE(overlay.expired()) << "fully restored, it removes itself";
  EXPECT_EQ(losses(), std::vector<double>(6, 1.0));
  EXPECT_EQ(cockpit().loss_value(), 1.0);
}

TEST_F(Loss, HidingFadesOverHalfASecondAndHidingAgainWhileRestoringTurnsBack) {
  run(screen().show_loss(true, 0));
  // A change of direction goes on from the present value: 1 - 0.25 x 2 = 0.5, then 0.5 + 0.1 x 2 =
  // 0.7, then back to 0.5. A jump to either end would show in these numbers.
  advance(0.25);
  EXPECT_NEAR(cockpit().loss_value(), 0.5, 1e-9);
  run(screen().show_loss(false, 0));
  advance(0.1);
  EXPECT_NEAR(cockpit().loss_value(), 0.7, 1e-9);
  run(screen().show_loss(true, 0));
  advance(0.1);
  EXPECT_NEAR(cockpit().loss_value(), 0.5, 1e-9);
  // Compared exactly, because the panel takes the overlay's own value and does not run a fade of
  // its own.
  EXPECT_EQ(losses()[0], cockpit().loss_value());
}

TEST_F(Loss, RestoringWithoutALossOverlayDoesNothing) {
  // With nothing hidden there is nothing to restore: no overlay is made, no token is added and the
  // panels keep their full value.
  run(screen().show_loss(false, 1));
  EXPECT_FALSE(cockpit().loss_overlay());
  EXPECT_TRUE(hud_hidden_tokens().empty());
  EXPECT_EQ(losses(), std::vector<double>(6, 1.0));
}

// ---- the darkness --------------------------------------------------------------------

class Darkness : public Overlays {
 protected:
  void SetUp() override {
    // The ambient and the light slots belong to the stage and are set before a darkness is asked
    // for. With bits 0 and 1 taken, the first slot a darkness can use is 2.
    field = test::field_double_t::install();
    field->ambient = 0xFF804020u;
    field->light_slots = 0x3;  // the stage lights slots 0 and 1
  }
  std::shared_ptr<test::field_double_t> field;
};

TEST_F(Darkness, TheStrongestSourceDarkensAndClearingItFadesToTheNextWhileTheOldFadesOut) {
  // Two sources ask at once. The argument order differs: dark takes the source and then the level,
  // while the callback takes the level and then the source. So these are 0.3 from source 4 and 0.5
  // from source 1.
  run(screen().dark(4, 0.3f));
  run(screen().make_dark_callback(0.5f, 1));
  const std::weak_ptr<dark_t> strong = cockpit().dark_overlay();
  ASSERT_FALSE(strong.expired());
  EXPECT_DOUBLE_EQ(strong.lock()->target(), 0.5);
  // The fade in takes 0.75 s, so 0.8 s is enough to reach the holding state.
  advance(0.8);
  EXPECT_EQ(strong.lock()->state(), dark_t::holding);
  EXPECT_DOUBLE_EQ(strong.lock()->level(), 0.5);
  // The light takes light away in a slot the stage leaves free: the 0.3
  // darkness asked for first, though replaced before it showed, fades out
  // from its full level in slot 2.
  ASSERT_EQ(strong.lock()->light_slot(), 3);
  // The light's colour is negative, so adding it to the stage's lights lowers them by the
  // darkness's level.
  const D3DLIGHT9& light = scene().lights[3];
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.Diffuse.r, -0.5f);
  EXPECT_EQ(light.Ambient.g, -0.5f);
  EXPECT_EQ(light.Diffuse.a, 0.0f);
  // Each of red, green and blue halved, rounded: 0x80 -> 64, 0x40 -> 32,
  // 0x20 -> 16.
  EXPECT_EQ(scene().ambient, std::optional<std::uint32_t>(0xFF402010u));
  const dark_state_t state = cockpit().dark_state();
  EXPECT_TRUE(state.applied);
  EXPECT_EQ(state.light_slot, 3);
  EXPECT_EQ(state.ambient, 0xFF804020u) << "figures draw with the stage's own ambient";

  // Level zero withdraws source 1's request. Source 4's 0.3 is now the strongest and gets an
  // overlay of its own, while the old one stays alive to fade out.
  run(screen().make_dark_callback(0.0f, 1));
  const std::weak_ptr<dark_t> weak = cockpit().dark_overlay();
  ASSERT_NE(weak.lock(), strong.lock());
  // The level arrives as a float and is widened, so the expected value must be 0.3f. The double
  // 0.3 differs from it by about 1e-8, too much for EXPECT_DOUBLE_EQ.
  EXPECT_DOUBLE_EQ(weak.lock()->target(), 0.3f);
  EXPECT_FALSE(strong.lock()->active());
  // After 0.8 s the new darkness has finished its 0.75 s fade in, but the old one is only about
  // half way through its 1.5 s fade out.
  advance(0.8);
  EXPECT_EQ(strong.lock()->state(), dark_t::fading_out);
  EXPECT_EQ(weak.lock()->state(), dark_t::holding);

  run(screen().dark(4, 0.0f));
  EXPECT_FALSE(cockpit().dark_levels()) << "the last request gone, the map is freed";
  // One step to start fading and 1.5 s to fade come to 91 steps; 1.6 s is 96.
  advance(1.6);
  EXPECT_TRUE(strong.expired());
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(scene().ambient) << "the stage's own ambient again";
  // Direct3D's light types start at 1, so a type of 0 marks a slot that has been cleared.
  for (const D3DLIGHT9& slot : scene().lights) EXPECT_EQ(slot.Type, 0);
  EXPECT_FALSE(cockpit().dark_state().applied);
}

TEST_F(Darkness, SwitchedOffWhileFadingInItFadesOutFromTheFullTarget) {
  run(screen().dark(2, 0.8f));
  // 0.3 s of the 0.75 s fade in is 40 per cent, so the level is 0.8 x 0.4 = 0.32 when the request
  // is withdrawn.
  advance(0.3);
  const std::weak_ptr<dark_t> dark = cockpit().dark_overlay();
  const double target = 0.8f;
  EXPECT_NEAR(dark.lock()->level(), target * 0.3 / 0.75, 1e-9);
  run(screen().dark(2, 0.0f));
  // This step changes the state and puts the level at the full target without lowering it. The
  // next 0.75 s are half of the 1.5 s fade out, which leaves half the target.
  rig.step(1.0 / 60.0);
  EXPECT_EQ(dark.lock()->state(), dark_t::fading_out);
  EXPECT_DOUBLE_EQ(dark.lock()->level(), target);
  advance(0.75);
  EXPECT_NEAR(dark.lock()->level(), target / 2.0, 1e-9);
}

TEST_F(Darkness, TheSameStrongestLevelKeepsTheDarknessAndTheCoresEndRestoresTheStage) {
  run(screen().dark(1, 0.5f));
  const std::weak_ptr<dark_t> dark = cockpit().dark_overlay();
  // An equal level from source 3 and a lower one from source 5 leave the maximum at 0.5, so the
  // darkness already shown is kept and does not start again.
  run(screen().dark(3, 0.5f));
  run(screen().dark(5, 0.2f));
  EXPECT_EQ(cockpit().dark_overlay(), dark.lock());
  advance(1.0);
  // Without this the check after the clear would prove nothing: the ambient must have been
  // replaced before it can be seen to return.
  ASSERT_TRUE(scene().ambient);
  core().registry().clear();
  EXPECT_TRUE(dark.expired());
  EXPECT_FALSE(scene().ambient);
  for (const D3DLIGHT9& slot : scene().lights) EXPECT_EQ(slot.Type, 0);
}

// ---- the miasma ----------------------------------------------------------------------

TEST_F(Overlays, AMiasmaLevelPastTheStagesTakesTheLastAndANegativeOneTheFirst) {
  // Three stages at 10, 40 and 80 per cent.
  write_config({{55, 0.1f}, {58, 0.4f}, {61, 0.8f}}, {{53, 3}});
  // The target is the stage's share of 255 with the fraction cut off: 0.1 x 255 = 25.5 gives 25,
  // 0.4 gives 102 and 0.8 gives 204. Level 7 takes the third stage and level -1 the first.
  const struct {
    std::int32_t level;
    std::int32_t target;
  } cases[] = {{0, 25}, {1, 102}, {2, 204}, {7, 204}, {-1, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    run(screen().miasma(c.level, true));
    const auto miasma = cockpit().miasma_overlay();
    ASSERT_TRUE(miasma);
    EXPECT_EQ(miasma->opacity().target, c.target);
    EXPECT_DOUBLE_EQ(miasma->picture()->alpha(), c.target / 255.0) << "immediate: shown at once";
  }
}

TEST_F(Overlays, TheMiasmaFollowsAtAFifthOfTheDisplaysPaceAndTheWarningLevelIsItsStage) {
  write_config({{55, 0.0f}, {58, 1.0f}}, {{53, 2}});
  run(screen().warning_level(1, false));
  const auto miasma = cockpit().miasma_overlay();
  ASSERT_TRUE(miasma);
  EXPECT_EQ(miasma->opacity().target, 255);
  EXPECT_TRUE(miasma->changing());
  // A fifth of 0.1 s is 0.02 s. 255^0.75 is about 63.81, and times 0.02 x 15 that is about 19.14.
  // The picture shows the whole part, 19 / 255.
  rig.step(0.1);
  // The display's pace at a fifth of the step: 255^0.75 x 0.02 x 15.
  const double moved = std::pow(255.0, 0.75) * 0.02 * 15.0;
  EXPECT_NEAR(miasma->opacity().current, moved, 1e-9);
  EXPECT_DOUBLE_EQ(miasma->picture()->alpha(), std::trunc(moved) / 255.0);
  advance(10.0);
  EXPECT_FALSE(miasma->changing());
  EXPECT_DOUBLE_EQ(miasma->picture()->alpha(), 1.0);
  // Level 0 has an opacity of zero here, yet the overlay is kept and not removed, ready for the
  // next level.
  run(screen().warning_level(0, true));
  EXPECT_DOUBLE_EQ(miasma->picture()->alpha(), 0.0) << "silent: at once";
  EXPECT_EQ(cockpit().miasma_overlay(), miasma) << "one miasma for the battle";
}

// ---- the battle screen's other display operations -----------------------------------

TEST_F(Overlays, TheDisplayOperationsKeepTheirTraceLinesAndAct) {
  auto token = std::make_shared<int>(0);
  // Set on the cockpit directly, so it leaves no line in the trace checked below.
  cockpit().set_counter(13, 9);
  run(screen().reset_counter());
  EXPECT_EQ(cockpit().counter(13), 0);
  run(screen().set_detect_value(5));
  EXPECT_EQ(screen().detect_flags(), 5);
  run(screen().make_push_weak_callback(token));
  EXPECT_TRUE(core().state_maker().boost_blocked());
  run(screen().make_sound_callback("se001", 1.0f));
  run(screen().make_resume_music_callback(1));
  EXPECT_EQ(rig.lines(), (std::vector<std::string>{"0 reset_counter()", "0 set_detect_value(5)",
                                                   "0 make_push_weak_callback(live)",
                                                   "0 make_sound_callback(\"se001\",1)",
                                                   "0 make_resume_music_callback(1)"}));
}

TEST_F(Overlays, TheBattleScreensBoxesStayOpenWhileTheyLiveAndAnEmptyNoticeIsNone) {
  // An empty text gives no window, but the call is still traced, as the first line below shows.
  EXPECT_FALSE(screen().notice_msgbox(""));
  std::vector<bool> answers;
  const std::shared_ptr<window_t> notice = screen().notice_msgbox("The way is blocked.");
  const std::shared_ptr<window_t> query =
      screen().query_msgbox("Give up?", "", "se001", [&](bool yes) { answers.push_back(yes); });
  ASSERT_TRUE(notice && query);
  EXPECT_TRUE(notice->is_open());
  EXPECT_TRUE(query->is_open());
  EXPECT_EQ(rig.lines(), (std::vector<std::string>{"0 notice_msgbox(\"\")", "0 notice_msgbox(\"The way is blocked.\")",
                                                   "0 query_msgbox(\"Give up?\",\"\",\"se001\")"}));
  // The battle ends with both open: they close without an answer.
  core().registry().clear();
  EXPECT_FALSE(notice->is_open());
  EXPECT_FALSE(query->is_open());
  EXPECT_TRUE(answers.empty());
}

// ---- the alert and the fader ---------------------------------------------------------

// A battle screen with the sound device: the warning sound "sc700" is a
// file of the data folder.
class Alert : public sound_test::SoundDevice {
 protected:
  // The order counts: the device comes first, then the cache and volumes are cleared of what
  // earlier tests left, then the sound file is written, and the rig is built last. The rig is a
  // pointer so that it can wait for all this.
  void SetUp() override {
    SoundDevice::SetUp();
    ostrel::sound::clear_cache();
    ostrel::sound::volume_levels() = {};
    sound_test::WriteAll(Data() + "sound/sc700.wav", sound_test::WavBytes(std::vector<std::int16_t>(44100, 1000)));
    rig = std::make_unique<test_support::presentation_rig_t>();
  }
  void TearDown() override {
    // Taken down in reverse: the rig goes while the device still exists, because its overlays may
    // be holding sound buffers.
    rig.reset();
    ostrel::sound::clear_cache();
    SoundDevice::TearDown();
  }
  cockpit_t& cockpit() { return rig->screen().cockpit(); }
  void run(handle_t command) {
    rig->screen().container()->push(std::move(command));
    ASSERT_TRUE(rig->run_until_idle());
  }
  // The serial of the warning sound playing now (0: none).
  static std::uint64_t playing() {
    // Returns the first buffer's serial. A new serial tells a fresh play from the same sound still
    // going on, which the sound's name could not do.
    for (const DSSound* s : g_DirectSound->m_buffers) return s->m_serial;
    return 0;
  }

  std::unique_ptr<test_support::presentation_rig_t> rig;
};

TEST_F(Alert, TheSoundFirstPlaysAfterTwoSecondsThenEveryTwelveWhileTheAlertBlinks) {
  run(rig->screen().show_alert(true));
  const std::weak_ptr<alert_t> alert = cockpit().alert_overlay();
  ASSERT_FALSE(alert.expired());
  std::vector<double> plays;
  std::uint64_t last = 0;
  const double dt = 0.125;  // exact in binary: the times add up exactly
  // 240 steps make 30 s, enough for plays at 2, 14 and 26 s; the next would come at 38 s.
  for (int step = 1; step <= 240; ++step) {
    rig->step(dt);
    if (const std::uint64_t now = playing(); now != last && now != 0) plays.push_back(step * dt);
    last = playing();
    if (step == 4) {
      EXPECT_DOUBLE_EQ(alert.lock()->alpha(), 0.5 / 0.75) << "fading in";
    }
    if (step == 6) {
      EXPECT_EQ(alert.lock()->alpha(), 1.0);
    }
    // Step 16 is 2 s: 0.75 s fading in and 0.5 s held leave 0.75 s of the 1.5 s fade out, so alpha
    // is 0.5.
    if (step == 16) {
      EXPECT_DOUBLE_EQ(alert.lock()->alpha(), 1.0 - 0.75 / 1.5) << "fading out after half a second";
    }
  }
  EXPECT_EQ(plays, (std::vector<double>{2.0, 14.0, 26.0}));
  // Three sounds were played but one is held: the alert lets earlier ones go.
  EXPECT_EQ(alert.lock()->playing_sounds(), 1u);
  EXPECT_EQ(static_cast<const draw::node_t&>(*alert.lock()->picture()).priority, alert_picture_priority);
}

TEST_F(Alert, SwitchedOffTheSoundGoesToTheFaderAndTheAlertBlinksOutAtItsNextPause) {
  run(rig->screen().show_alert(true));
  const std::weak_ptr<alert_t> alert = cockpit().alert_overlay();
  // 17 steps are 2.125 s, just past the first play at 2 s, so there is a sound to hand over.
  for (int i = 0; i < 17; ++i) rig->step(0.125);
  ASSERT_EQ(alert.lock()->playing_sounds(), 1u);
  run(rig->screen().show_alert(false));
  EXPECT_FALSE(alert.lock()->active());
  EXPECT_EQ(alert.lock()->playing_sounds(), 0u);
  EXPECT_EQ(sound_fader_buffers(), 1u);
  EXPECT_NE(sound_fader_timer(), 0u);
  // On again while it still lives: the same alert, the sound two seconds on.
  run(rig->screen().show_alert(true));
  EXPECT_EQ(cockpit().alert_overlay(), alert.lock());
  EXPECT_EQ(alert.lock()->countdown(), 2.0);
  // The countdown has not run out since the alert came back, so it has no sound of its own to hand
  // over and the fader's count stays at one.
  run(rig->screen().show_alert(false));
  for (int i = 0; i < 60 && !alert.expired(); ++i) rig->step(0.1);
  EXPECT_TRUE(alert.expired());
  EXPECT_EQ(sound_fader_buffers(), 1u) << "the fader still holds the sound it lowers";
}

TEST_F(Alert, TheFaderLowersAFullBufferToSilenceInTenTicksThenStopsItAndItsTimer) {
  ostrel::sound::keep_list_t played;
  ASSERT_TRUE(ostrel::sound::play_se("sc700", 1.0f, 0.0f, &played));
  ASSERT_EQ(played.size(), 1u);
  // Taken before the list is moved away. The pointer is good for as long as the batch or the fader
  // holds the buffer, so it must not be used after the last tick.
  DSSound* sound = played[0].get();
  std::vector<Script::ListedSound> batch = listed_sounds(std::move(played));
  EXPECT_EQ(sound->m_volume, 0);
  ASSERT_TRUE(fade_out_sounds(batch));
  ASSERT_NE(sound_fader_timer(), 0u);
  std::vector<LONG> volumes;
  for (int tick = 0; tick < 10; ++tick) {
    Advance(100);  // the message loop runs the timer's procedure
    volumes.push_back(sound->m_volume);
  }
  // A tick turns the volume back into a gain, takes 0.1 off and cuts the result to a whole number.
  // From 0: gain 0.9 gives -151. That reads back as about 0.9006, so the next gain is 0.8006 and
  // gives -320, not the -321 of an exact 0.8. The small errors add up, and the tenth tick still
  // has a gain of about 0.002, hence -8989.
  EXPECT_EQ(volumes, (std::vector<LONG>{-151, -320, -512, -733, -995, -1315, -1727, -2307, -3292, -8989}));
  EXPECT_EQ(sound_fader_buffers(), 1u);
  // The eleventh tick would take the gain below zero, so the buffer is stopped instead. The
  // device's list being empty shows that the fader held the last reference.
  Advance(100);
  EXPECT_EQ(sound_fader_buffers(), 0u) << "stopped and let go";
  EXPECT_EQ(sound_fader_timer(), 0u);
  EXPECT_TRUE(g_DirectSound->m_buffers.empty());
}

TEST_F(Alert, TheFaderTakesNothingWhileQuittingOrOnceReleased) {
  const struct {
    const char* name;
    bool quitting;
  } cases[] = {{"quitting", true}, {"released", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::sound::keep_list_t played;
    ASSERT_TRUE(ostrel::sound::play_se("sc700", 1.0f, 0.0f, &played));
    std::vector<Script::ListedSound> batch = listed_sounds(std::move(played));
    // Cleared again at the end of the loop, so the second case tests the release alone. The checks
    // between are EXPECTs, which do not return early and skip that.
    QuittingFlag = c.quitting;
    if (!c.quitting) release_sound_fader();
    EXPECT_FALSE(fade_out_sounds(batch));
    EXPECT_EQ(batch.size(), 1u) << "the caller keeps its buffers";
    EXPECT_EQ(sound_fader_timer(), 0u);
    QuittingFlag = false;
  }
}

TEST(FaderGain, VolumesAndGainsConvertBothWaysWithinTheirRanges) {
  EXPECT_EQ(fader_gain(0), 1.0);
  EXPECT_EQ(fader_gain(500), 1.0);
  EXPECT_EQ(fader_gain(-10000), 0.0);
  EXPECT_EQ(fader_gain(-20000), 0.0);
  // The gain is 10^(volume / 3320), so -3320 is a tenth. The other way, 0.5 gives 3320 x
  // log10(0.5) = -999.4, cut to -999.
  EXPECT_NEAR(fader_gain(-3320), 0.1, 1e-12);
  EXPECT_EQ(fader_volume(1.0), 0);
  EXPECT_EQ(fader_volume(0.5), -999);
  EXPECT_EQ(fader_volume(0.0), -10000);
  // Not a number counts as full volume. A gain of 1e-9 would give -29880 and is held at the lowest
  // volume, -10000.
  EXPECT_EQ(fader_volume(std::nan("")), 0);
  EXPECT_EQ(fader_volume(1e-9), -10000);
}

}  // namespace
}  // namespace ostrel::Interface
