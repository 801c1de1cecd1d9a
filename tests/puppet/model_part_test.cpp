// The model part over the two-set model of the X-file fixtures ("Walk",
// "Jump", one second each), loaded from a mesh folder written here: turning,
// cross-fades and the resume of a set cut short, placement and visibility.
#include "puppet/model_part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "field/field_map.h"
#include "field/model.h"
#include "platform/d3d/d3d_object.h"
#include "puppet/puppet.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/x_files.h"

namespace {

using ostrel::basic_string_t;
using ostrel::puppet::model_t;
using ostrel::puppet::puppet_t;

constexpr float kOneDegree = std::numbers::pi_v<float> / 180.0f;

class ModelPart : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    app_->caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    app_->caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    files_.Raw("mesh\\walker.x", test_support::kSkinnedModelText);
    files_.Png("mesh\\body.png", 2, 2);
  }
  void TearDown() override {
    puppets_.clear();
    FieldClock = 0;
    EXPECT_TRUE(ModelList().empty());
    EXPECT_TRUE(FieldMapList().empty());
    DeviceTest::TearDown();
  }
  // The model part of a puppet of kind 'M' on the walker.
  model_t& make(bool fast_turn = false) {
    puppets_.push_back(puppet_t::make(nullptr, nullptr, 'M', 1.0f, basic_string_t("walker"), fast_turn, true));
    auto* part = dynamic_cast<model_t*>(puppets_.back()->impl->holder.get());
    EXPECT_NE(nullptr, part);
    return *part;
  }
  void place(model_t& part, const D3DXVECTOR3& at = D3DXVECTOR3(0, 0, 0), std::uint32_t colour = 0xFFFFFFFF) {
    part.place(**puppets_.back(), at, 1.0f, 1.0f, D3DXVECTOR3(0, 0, 0), colour);
  }
  static D3DXTRACK_DESC track(const model_t& part, UINT t) {
    D3DXTRACK_DESC desc{};
    part.model()->Object()->controller->GetTrackDesc(t, &desc);
    return desc;
  }

  d3d_test::PictureFiles files_;
  std::vector<std::shared_ptr<puppet_t>> puppets_;
};

TEST_F(ModelPart, TurnsTheShortWayAtItsSpeed) {
  struct Case {
    const char* name;
    bool fast;
    float start, facing;  // degrees
    double dt;
    float after;  // degrees
  };
  const Case cases[] = {
      {"the first placement faces at once", false, 120, 120, 0.0, 120},
      {"across 0 the short way", false, 350, 10, 0.1, 360},
      {"backwards the short way", false, 10, 350, 0.1, 0},
      {"fast: a sixth a frame", true, 0, 60, 1.0 / 60.0, 10},
      {"slow: a twelfth a frame", false, 0, 60, 1.0 / 60.0, 5},
      {"the last tenth of a degree snaps", false, 0, 0.15f, 0.1, 0.15f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model_t& part = make(c.fast);
    ASSERT_NE(nullptr, part.model());
    EXPECT_FLOAT_EQ(c.fast ? 10.0f : 5.0f, part.turn_speed());
    part.facing = c.start * kOneDegree;
    place(part);
    EXPECT_FLOAT_EQ(c.start * kOneDegree, part.yaw());
    part.facing = c.facing * kOneDegree;
    part.advance(c.dt);
    EXPECT_NEAR(c.after * kOneDegree, part.yaw(), 1e-4);
  }
  model_t& part = make();
  part.facing = 1.0f;
  part.advance(0.1);  // no yaw yet: it takes the facing
  EXPECT_FLOAT_EQ(1.0f, part.yaw());
  part.reset_turn();
  part.facing = 2.0f;
  part.advance(0.1);
  EXPECT_FLOAT_EQ(2.0f, part.yaw());
}

TEST_F(ModelPart, ASetCutShortResumesTheOneBeforeAndFadesFromThere) {
  model_t& part = make();
  ASSERT_NE(nullptr, part.model());
  D3DObject& object = *part.model()->Object();
  EXPECT_DOUBLE_EQ(1.0, part.motion_length(basic_string_t("walk")));
  EXPECT_EQ(0.0, part.motion_length(basic_string_t("Fly")));
  EXPECT_FALSE(part.play_loop(basic_string_t("Fly"), false));

  // The first play has no set to fade from.
  ASSERT_TRUE(part.play_loop(basic_string_t("Walk"), false));
  EXPECT_FALSE(track(part, object.track ^ 1u).Enable);
  part.advance(0.5);

  // Half a second in, the next set fades over a quarter second.
  ASSERT_TRUE(part.play_loop(basic_string_t("Jump"), false));
  EXPECT_TRUE(track(part, object.track ^ 1u).Enable);
  part.advance(0.05);

  // Replaced 0.05 s later: the walk comes back at 0.5 s and fades out from
  // there while the new walk starts.
  ASSERT_TRUE(part.play_loop(basic_string_t("Walk"), false));
  const D3DXTRACK_DESC old = track(part, object.track ^ 1u);
  EXPECT_TRUE(old.Enable);
  EXPECT_NEAR(0.5, old.Position, 1e-6);
  EXPECT_NEAR(0.0, track(part, object.track).Position, 1e-6);
  EXPECT_EQ(object.FindAnimation("Walk"), part.current_set());
  part.advance(0.2);
  EXPECT_TRUE(track(part, object.track ^ 1u).Enable);
  part.advance(0.1);
  EXPECT_FALSE(track(part, object.track ^ 1u).Enable);
}

TEST_F(ModelPart, PlacementSetsTheMatrixAndTheOpacityShowsOrHides) {
  model_t& part = make();
  part.facing = 0.0f;
  place(part, D3DXVECTOR3(3, 4, 5));
  const D3DXMATRIX& world = part.model()->World();
  EXPECT_FLOAT_EQ(3.0f, world._41);
  EXPECT_FLOAT_EQ(5.0f, world._43);
  EXPECT_NEAR(-1.0f, world._11, 1e-6);  // turned half round: the model faces its back

  ostrel::render::pass_t pass;
  struct : ostrel::puppet::render_param_t {
    bool inverted() override { return false; }
    bool has_extra_height() override { return false; }
    ostrel::puppet::placement_t pulled_position() override { return {}; }
  } params;
  part.render(pass, 0, params);
  EXPECT_FALSE(part.model()->m_Flags & CModel::kDrawn);
  part.render(pass, 200, params);
  EXPECT_TRUE(part.model()->m_Flags & CModel::kDrawn);
  EXPECT_FALSE(part.model()->m_Flags & CModel::kAnimated);

  // Counted plays normalise against the period.
  EXPECT_TRUE(part.play_count(basic_string_t("Jump"), 0.25, 3));
  EXPECT_EQ(3, part.plays_left());
  EXPECT_TRUE(part.play_count(basic_string_t("Jump"), 5.0, 3));  // past every play: held at the end
  EXPECT_TRUE(part.model()->Object()->flags & D3DObject::kHoldLastFrame);
  part.stop();
  EXPECT_FALSE(part.playing);
}

TEST_F(ModelPart, AMissingModelLeavesAnInertPart) {
  puppets_.push_back(puppet_t::make(nullptr, nullptr, 'M', 1.0f, basic_string_t("nothing"), false, true));
  auto* part = dynamic_cast<model_t*>(puppets_.back()->impl->holder.get());
  ASSERT_NE(nullptr, part);
  EXPECT_EQ(nullptr, part->model());
  EXPECT_FALSE(part->play_loop(basic_string_t("Walk"), false));
  EXPECT_EQ(0.0, part->motion_length(basic_string_t("Walk")));
  part->advance(0.1);
  place(*part);
}

}  // namespace
