// The radar without a device: its modes and scales, where its symbols and
// rings go on the map's grid, how often kinds ping, the blinking player,
// hidden actors, and the radar operations of the battle screen. A fake floor
// answers the radar's questions (cells are 5 world units, world z is the
// row) and counts what it was asked to do.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <memory>
#include <numbers>
#include <vector>

#include "interface/cockpit.h"
#include "interface/radar.h"
#include "tests/interface/actor_ops_fixture.h"
#include "tests/interface/config_file.h"
#include "tests/support/log_capture.h"

namespace {

using actor_ops_test::ActorOps;
namespace I = ostrel::Interface;

class Radar : public ActorOps {
 protected:
  void SetUp() override {
    ActorOps::SetUp();
    make_screen([this](I::battle_screen_t::setup_t& setup) {
      setup.minimap.draw = [this](float size, bool full) {
        drawn.push_back({size, full});
        return I::minimap_placement_t{true, size, 40.0f * size, 30.0f * size, full};
      };
      setup.minimap.redraw = [this] { ++redraws; };
      setup.minimap.touch_cells = [this](const std::vector<std::int32_t>& cells) { touched.push_back(cells); };
      setup.minimap.grid_size = [this] { return grid; };
      setup.minimap.world_to_cell = [](float x, float z) { return D3DXVECTOR2(x / 5.0f, z / 5.0f); };
    });
  }
  I::radar_t& radar() {
    if (!screen->cockpit().radar()) screen->set_radar_mode(1);
    return *screen->cockpit().radar();
  }
  // The quads of the last build: centre, half width, alpha and picture u0.
  struct quad_t {
    float cx, cy, half;
    std::uint32_t alpha;
    float u0, v0;
  };
  std::vector<quad_t> quads() {
    std::vector<quad_t> out;
    const auto& v = radar().vertices();
    for (std::size_t i = 0; i + 3 < v.size(); i += 4)
      out.push_back({(v[i].x + v[i + 3].x) / 2, (v[i].y + v[i + 3].y) / 2, (v[i + 3].x - v[i].x) / 2,
                     v[i].colour >> 24, v[i].u, v[i].v});
    return out;
  }

  struct draw_call_t {
    float size;
    bool full;
  };
  std::vector<draw_call_t> drawn;
  int redraws = 0;
  std::vector<std::vector<std::int32_t>> touched;
  std::pair<std::int32_t, std::int32_t> grid{40, 30};
};

TEST_F(Radar, ModesSetTheScaleAndLeavingOffRepaintsTheMap) {
  struct case_t {
    const char* name;
    std::vector<std::int32_t> requests;
    std::int32_t mode;
    float scale;
    int redraws;
  };
  const case_t cases[] = {
      {"mode 0 is the small map", {0}, 2, 5.0f, 1},
      {"the full map fits the grid", {3}, 3, 8.0f, 1},
      {"the same mode again changes nothing", {2, 2}, 2, 5.0f, 1},
      {"off keeps the scale, on again repaints", {2, 1, 3}, 3, 8.0f, 2},
      {"other values are ignored", {9, -1}, 1, 0.0f, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    screen->cockpit().set_radar(nullptr);
    redraws = 0;
    for (std::int32_t mode : c.requests) screen->set_radar_mode(mode);
    EXPECT_EQ(screen->radar_mode(), c.mode);
    EXPECT_FLOAT_EQ(radar().scale(), c.scale);
    EXPECT_EQ(redraws, c.redraws);
  }
  // The run's start restores the kept mode through the command.
  screen->cockpit().set_radar(nullptr);
  run(screen->radar(0));
  EXPECT_EQ(screen->radar_mode(), 2);
}

TEST_F(Radar, TheScalesComeFromTheBattleConstantsAndZeroKeepsTheDefault) {
  struct case_t {
    const char* name;
    std::map<int, float> floats;
    std::map<int, int> ints;
    float small, full;  // scales of modes 2 and 3 on the 40 x 30 grid
    std::size_t complaints;
  };
  const case_t cases[] = {
      {"the table's values", {{73, 3.0f}, {74, 0.5f}, {75, 6.0f}}, {}, 3.0f, 6.0f, 0},
      {"the fraction decides; the zeros complain", {{74, 0.25f}}, {}, 5.0f, 6.0f, 2},  // min(8, 6, 8)
      {"zero and below keep the defaults", {{75, -1.0f}}, {{73, 0}, {74, 0}}, 5.0f, 8.0f, 3},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    interface_test::write_config(c.floats, c.ints);
    test_support::log_capture_t log;
    screen->cockpit().set_radar(nullptr);
    screen->set_radar_mode(2);
    EXPECT_FLOAT_EQ(radar().scale(), c.small);
    screen->set_radar_mode(3);
    EXPECT_FLOAT_EQ(radar().scale(), c.full);
    std::size_t complaints = 0;
    for (std::size_t at = log.text().find("radar: btConfig"); at != std::string::npos;
         at = log.text().find("radar: btConfig", at + 1))
      ++complaints;
    EXPECT_EQ(complaints, c.complaints) << log.text();
  }
  ostrel::data::config_t::instance().reset();
}

TEST_F(Radar, TheFullMapScaleFitsTheScreenFractionUpToTheCap) {
  struct case_t {
    std::int32_t width, height;
    float scale;
  };
  // 1280 / w x 0.75 and 720 / h x 0.75, the smaller, at most 8, half to even.
  const case_t cases[] = {{40, 30, 8.0f}, {200, 100, 5.0f}, {384, 40, 2.0f}, {128, 216, 2.0f}, {0, 0, 8.0f}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_FLOAT_EQ(I::radar_full_scale(c.width, c.height, 0.75f, 8.0f), c.scale);
  }
}

TEST_F(Radar, SymbolsSitOnTheirCellsWithHigherKindsOnTop) {
  auto player = add_kind(1, 13, 1, 2);
  auto enemy = add_kind(2, 8, 3, 4);
  auto quiet = add_kind(3, 5, 5, 5);
  auto unmarked = add_kind(4, 10, 6, 6);
  run(screen->marker({2, 3}));
  ASSERT_TRUE(player->marker_on && enemy->marker_on && quiet->marker_on);
  ASSERT_FALSE(unmarked->marker_on);
  // Cells of 10 pixels from (100, 50); the first build is a ping frame.
  radar().build(100.0f, 50.0f, 10.0f, false);
  const std::vector<quad_t> q = quads();
  ASSERT_EQ(q.size(), 4u) << "two symbols and the rings of both";
  // Kind 8 first: round(0.75 x 0.725 x 10) = 5; kind 13: round(9.0625) = 9.
  EXPECT_FLOAT_EQ(q[0].cx, 135.0f);
  EXPECT_FLOAT_EQ(q[0].cy, 95.0f);
  EXPECT_FLOAT_EQ(q[0].half, 5.0f);
  EXPECT_FLOAT_EQ(q[1].cx, 115.0f);
  EXPECT_FLOAT_EQ(q[1].cy, 75.0f);
  EXPECT_FLOAT_EQ(q[1].half, 9.0f);
  EXPECT_EQ(q[1].alpha, 255u);
  EXPECT_FLOAT_EQ(q[1].u0, 0.5f) << "the top-right quarter";
  // The rings start at 1.1 times the style size with alpha 192, on the
  // top-left quarter: half = 1.1 x 0.75 x 0.5 x 10 = 4.125 for kind 8.
  EXPECT_EQ(q[2].alpha, 192u);
  EXPECT_FLOAT_EQ(q[2].u0, 0.0f);
  EXPECT_FLOAT_EQ(q[2].v0, 0.0f);
  EXPECT_FLOAT_EQ(q[2].cx - q[2].half, std::floor(135.0f - 4.125f) - 0.5f);
  const auto& indices = radar().indices();
  ASSERT_GE(indices.size(), 6u);
  EXPECT_EQ(std::vector<std::uint16_t>(indices.begin(), indices.begin() + 6),
            (std::vector<std::uint16_t>{0, 1, 3, 0, 2, 3}));
}

TEST_F(Radar, KindsPingUpToTheirLimitUntilTheCounterIsReset) {
  add_kind(1, 13, 1, 2);
  add_kind(2, 8, 3, 4);
  run(screen->marker({2}));
  for (int second = 0; second < 6; ++second) {
    radar().build(0.0f, 0.0f, 10.0f, false);
    step(1.0);
  }
  EXPECT_EQ(radar().ping_count(13), 4) << "the player's rings stop after four";
  EXPECT_EQ(radar().ping_count(8), 0) << "kind 8 has no limit and no count";
  radar().build(0.0f, 0.0f, 10.0f, false);
  // A ring lives one second: only this frame's ring of kind 8 is left.
  ASSERT_EQ(radar().pings().size(), 1u);
  run(screen->reset_radar_pings(13));
  EXPECT_EQ(radar().ping_count(13), 0);
  step(1.0);
  radar().build(0.0f, 0.0f, 10.0f, false);
  EXPECT_EQ(radar().pings().size(), 2u) << "the player pings again";
  // Half a second on, a ring is alpha 192 - 80 and 1.1 + 1.7 styles wide.
  step(0.5);
  radar().build(0.0f, 0.0f, 10.0f, false);
  const quad_t ring = quads().back();
  EXPECT_EQ(ring.alpha, 112u);
  EXPECT_NEAR(ring.half * 2.0f, 2.8f * 1.25f * 10.0f, 1.0f);
}

TEST_F(Radar, ThePlayerBlinksAndAHiddenActorLeavesItsRingsFollowing) {
  auto player = add_kind(1, 13, 1, 2);
  run(screen->marker({}));
  radar().build(0.0f, 0.0f, 10.0f, false);
  EXPECT_EQ(quads().front().alpha, 255u) << "full at blink time 0";
  step(std::numbers::pi / 6.0);
  radar().build(0.0f, 0.0f, 10.0f, false);
  EXPECT_EQ(quads().front().alpha, 0u) << "gone at pi / 6 s";
  auto hider = std::make_shared<int>(0);
  player->marker_hiders.push_back(hider);
  player->position = D3DXVECTOR3(35.0f, 0.0f, 45.0f);
  radar().build(0.0f, 0.0f, 10.0f, false);
  const std::vector<quad_t> q = quads();
  ASSERT_EQ(q.size(), 1u) << "only the ring";
  EXPECT_NEAR(q[0].cx, 75.0f, 1.5f) << "the ring follows the actor to (7, 9)";
  hider.reset();
  radar().build(0.0f, 0.0f, 10.0f, false);
  EXPECT_EQ(quads().size(), 2u);
}

TEST_F(Radar, DrawsOverTheMapItPlacedAndTheOperationsReachTheFloor) {
  run(screen->reset_radar_pings(13));  // before the radar exists: nothing
  add_kind(1, 13, 1, 2);
  run(screen->marker({}));
  ostrel::draw::state_t state;
  radar().draw(state);
  EXPECT_TRUE(drawn.empty()) << "mode 1 draws nothing";
  screen->set_radar_mode(2);
  radar().draw(state);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_FLOAT_EQ(drawn[0].size, 5.0f);
  EXPECT_FALSE(drawn[0].full);
  // The 200 x 150 map in the bottom-right corner of the 1280 x 720 screen.
  EXPECT_FLOAT_EQ(quads().front().cx, 1080.0f + 1.5f * 5.0f);
  EXPECT_FLOAT_EQ(quads().front().cy, 570.0f + 2.5f * 5.0f);
  screen->set_radar_mode(3);
  radar().draw(state);
  EXPECT_TRUE(drawn.back().full);
  EXPECT_FLOAT_EQ(quads().front().cx, (1280.0f - 320.0f) / 2 + 1.5f * 8.0f);
  run(screen->touch_radar({}));
  run(screen->touch_radar({12, -1, 13}));
  EXPECT_EQ(touched, (std::vector<std::vector<std::int32_t>>{{12, -1, 13}}));
  run(screen->reset_radar_pings(13));
  EXPECT_EQ(radar().ping_count(13), 0);
}

}  // namespace
