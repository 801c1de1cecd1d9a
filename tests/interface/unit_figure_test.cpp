// The standalone unit figure: its row, its standing loop, its opacity byte
// and its bobbing, on sprite files written here.
#include "interface/unit_figure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/has_3d.h"
#include "core/pre_shared.h"
#include "core/script_queue.h"
#include "interface/actor_table.h"
#include "scenario/sprites/ISprite.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/sprite_files.h"

namespace {

namespace I = ostrel::Interface;

class UnitFigure : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // The core is given the addresses of holder_ and queue_, so both must outlive it. They are
    // declared before core_ for that reason, and TearDown resets the core first.
    core_ = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&holder_, &queue_);
    pictures_.Png("sprite/unit/cells.png", 64, 16);
  }
  void TearDown() override {
    // Figures go before the core they were loaded into, and both before the base class takes the
    // device down.
    figures_.clear();
    core_.reset();
    test_support::forget_actor_table();
    DeviceTest::TearDown();
  }
  // An 'S' row of the number, floating or not, and its sprite file.
  void write(std::int32_t race, std::int32_t number, std::uint8_t flags,
             const std::vector<test_support::sprite_animation_t>& animations, std::int32_t kind = 'S') {
    I::actorinf_t row{};
    row.id = race;
    row.kind = kind;
    row.number = number;
    row.scale = 2.0f;
    row.camp_offset_x = 10.0f;
    row.camp_offset_y = -5.0f;
    row.flags = flags;
    // Rows pile up over a test, because each call writes the whole table again: a second write
    // keeps the first race loadable. The table is then forgotten so that the next load sees the
    // new rows.
    rows_.push_back(row);
    ASSERT_TRUE(test_support::write_btActor(rows_));
    test_support::forget_actor_table();
    char name[32];
    // The file is named by the row's number, not its race, padded to three digits: 77 gives
    // ch077.spr.
    std::snprintf(name, sizeof name, "sprite/unit/ch%03d.spr", number);
    pictures_.Raw(name, test_support::simple_sprite("SPA4", 3, 16, 16, animations).bytes());
  }
  // The figure of the race and the sprite it made.
  ISprite* load(std::int32_t race, double alpha = 1.0) {
    // The figure is held in figures_ so that it lives on after the call. Its sprite is taken to be
    // the newest in the global list, so this must be read before anything else makes a sprite.
    figures_.push_back(I::load_puppet(*core_, static_cast<gameid::RACE_ID>(race), D3DXVECTOR2(100, 200), 1.5f, 7,
                                      alpha));
    return figures_.back() && !ISprite::List().empty() ? ISprite::List().back() : nullptr;
  }
  void step(double dt) {
    ostrel::inputter::state_t state;
    state.dt = dt;
    state.process_enabled = true;
    core_->advance_nodes().advance_all(state);
  }

  d3d_test::PictureFiles pictures_;
  ostrel::core::has_3d_t holder_;
  ostrel::core::script_queue_t queue_;
  std::shared_ptr<ostrel::core::core_t> core_;
  std::vector<I::actorinf_t> rows_;
  std::vector<std::shared_ptr<I::puppet_t>> figures_;
};

TEST_F(UnitFigure, PlaysTheFirstStandingLoopItHas) {
  struct Case {
    std::vector<test_support::sprite_animation_t> animations;
    const char* plays;
  };
  // The files list the animations in the reverse of the order of preference, STAND, RUN, BASIC, so
  // picking the first one in the file would fail the first two cases.
  const Case cases[] = {
      {{{"BASIC_1", "p1"}, {"RUN_1", "p2"}, {"STAND_1", "p3"}}, "STAND_1"},
      {{{"BASIC_1", "p1"}, {"RUN_1", "p2"}}, "RUN_1"},
      {{{"BASIC_1", "p1"}}, "BASIC_1"},
  };
  std::int32_t race = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plays);
    // The race serves as the number too, which gives each case its own row and sprite file.
    write(race, race, 0, c.animations);
    ISprite* s = load(race++);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(c.plays, s->animation);
    // Placed by the row's camp offsets at the final scale (1.5 x 2).
    EXPECT_FLOAT_EQ(130.0f, s->x);
    // The offsets grow with the final scale of 3: x is 100 + 10 * 3 = 130 and y is 200 - 5 * 3 =
    // 185.
    EXPECT_FLOAT_EQ(185.0f, s->y);
    EXPECT_FLOAT_EQ(3.0f, s->scaleX);
  }
}

TEST_F(UnitFigure, TheOpacityTruncatesAtFirstAndRoundsLater) {
  write(1, 1, 0, {{"STAND_1", "p1"}});
  struct Case {
    double made, set;
    std::uint32_t at_first, after;
  };
  // Half opacity is 127.5 of 255, which gives 127 when the figure is made and 128 when set later.
  // Values out of range are clamped, 2.0 to 255 and -1.0 to 0, and NaN becomes 0.
  const Case cases[] = {{1.0, 1.0, 255, 255}, {0.5, 0.5, 127, 128}, {2.0, -1.0, 255, 0}, {NAN, NAN, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made);
    ISprite* s = load(1, c.made);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(c.at_first, s->color >> 24);
    figures_.back()->set_alpha(c.set);
    EXPECT_EQ(c.after, s->color >> 24);
    // Opacity lives in the top byte alone; the colour below it stays white.
    EXPECT_EQ(0xFFFFFFu, s->color & 0xFFFFFFu);
  }
}

TEST_F(UnitFigure, OnlyAFloatingRowBobs) {
  write(1, 1, 0, {{"STAND_1", "p1"}});
  write(2, 2, I::actorinf_t::floats, {{"STAND_1", "p1"}});
  ISprite* still = load(1);
  ISprite* floating = load(2);
  ASSERT_TRUE(still && floating);
  // A quarter cycle of pi/4, about 0.785 s, means a full bob takes pi seconds. Only y moves, by 5
  // units times the display scale.
  step(std::acos(-1.0) / 4);  // a quarter cycle: the top of the bob
  EXPECT_FLOAT_EQ(185.0f, still->y);
  EXPECT_NEAR(185.0 + 5.0 * ostrel::graphic::display_scale(), floating->y, 1e-3);
  EXPECT_FLOAT_EQ(130.0f, floating->x);
  // Dropping the figure takes it out of the containers.
  figures_.clear();
  // Nothing is expected of this step but that it runs with the figures gone.
  step(0.1);
}

TEST_F(UnitFigure, NoFigureForAnUnknownRaceOrAnotherKind) {
  // Race 1 has both a row and a sprite file, so its kind alone is what refuses it; race 99 has no
  // row.
  write(1, 1, 0, {{"STAND_1", "p1"}}, 'M');
  EXPECT_EQ(nullptr, I::load_puppet(*core_, static_cast<gameid::RACE_ID>(1), D3DXVECTOR2(0, 0), 1, 0, 1));
  EXPECT_EQ(nullptr, I::load_puppet(*core_, static_cast<gameid::RACE_ID>(99), D3DXVECTOR2(0, 0), 1, 0, 1));
  // A row without its file still makes a figure; it draws nothing.
  write(3, 77, 0, {{"STAND_1", "p1"}});
  // Overwrites the good file that write has just made with an empty one.
  pictures_.Raw("sprite/unit/ch077.spr", "");
  // Called directly, since load looks for a sprite and this figure may have none. The draw and the
  // opacity change after it must simply get through.
  auto figure = I::load_puppet(*core_, static_cast<gameid::RACE_ID>(3), D3DXVECTOR2(0, 0), 1, 0, 1);
  ASSERT_NE(nullptr, figure);
  figure->draw();
  figure->set_alpha(0.5);
}

}  // namespace
