// The scene objects' base: directions, rotations, user values, tags, the
// scene list and the keys that move an object over time.
#include "field/objects/scene_object.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using pashen::CObject;
using pashen::ObjectKeyTarget;

// Checks the state a plain CObject keeps by itself, with no device, files or picture. Direction,
// yaw and rotation are views of one stored vector, and keys write to the same position, scale,
// rotation and colour that the getters return. AnimateKeys moves the object's own clock, so
// results depend on the steps taken before. The scene list is global and is emptied after each
// test.
constexpr float kPi = 3.1415927f;

class SceneObjectTest : public ::testing::Test {
 protected:
  void TearDown() override { pashen::SceneObjects().clear(); }
};

// Direction d stands for a yaw of d * 45 degrees, and indexes past 7 wrap: 9 becomes 1, a yaw of
// pi/4.
TEST_F(SceneObjectTest, DirectionsAreEightSectorsOfTheYaw) {
  CObject a, b;
  a.SetDirection(9);
  b.SetDirection(1);
  EXPECT_EQ(b.GetYaw(), a.GetYaw());
  EXPECT_FLOAT_EQ(kPi / 4, b.GetYaw());
  // A negative index is refused.
  a.SetDirection(-1);
  EXPECT_EQ(b.GetYaw(), a.GetYaw());

  // Sectors are centred on their direction, so the edge between 0 and 1 is at pi/8, about 0.393:
  // 0.39 is still 0 and 0.40 is 1. Yaws outside one turn are wrapped first, so -2 pi - 0.1 counts
  // as -0.1 and falls in sector 0.
  const struct {
    float yaw;
    int direction;
  } cases[] = {{-kPi / 4, 7}, {0.39f, 0}, {0.40f, 1}, {0, 0}, {kPi, 4}, {2 * kPi, 0}, {-2 * kPi - 0.1f, 0},
               {5.0f, 6}};
  for (const auto& c : cases) {
    CObject o;
    o.SetYaw(c.yaw);
    EXPECT_EQ(c.direction, o.GetDirection()) << c.yaw;
    EXPECT_EQ(c.direction, pashen::AngleToDirection(c.yaw)) << c.yaw;
  }
  for (int d = 0; d < 8; ++d) {
    CObject o;
    o.SetDirection(d);
    EXPECT_EQ(d, o.GetDirection());
  }
}

TEST_F(SceneObjectTest, RotationsAreStoredPitchYawRoll) {
  CObject o;
  // Arguments come as yaw, pitch, roll but are stored as x = pitch, y = yaw, z = roll, so the
  // first two swap places. SetRotation takes the stored order, and SetYaw touches y alone.
  o.SetRotationYawPitchRoll(1, 2, 3);
  EXPECT_EQ(D3DXVECTOR3(2, 1, 3), o.GetRotation());
  o.SetRotation(1, 2, 3);
  EXPECT_EQ(D3DXVECTOR3(1, 2, 3), o.GetRotation());
  o.SetYaw(5);
  EXPECT_EQ(D3DXVECTOR3(1, 5, 3), o.GetRotation());
}

TEST_F(SceneObjectTest, UserValuesGrowWithZeros) {
  CObject o;
  EXPECT_TRUE(o.SetUserValue(3, 7));
  EXPECT_EQ((std::vector<std::int32_t>{0, 0, 0, 7}), o.UserValues());
  EXPECT_EQ(0, o.GetUserValue(1));
  // Reading past the end gives 0, the same as a slot that was filled in while growing.
  EXPECT_EQ(0, o.GetUserValue(40));
  // Valid indexes run from 0 to 255. Writing the last one grows the list to its full 256 entries.
  EXPECT_FALSE(o.SetUserValue(256, 1));
  EXPECT_FALSE(o.SetUserValue(-1, 1));
  EXPECT_TRUE(o.SetUserValue(255, 1));
  EXPECT_EQ(256u, o.UserValues().size());
}

TEST_F(SceneObjectTest, FreshObjectsAndTheirExtent) {
  CObject o(pashen::kModelObjectKind);
  EXPECT_EQ(pashen::kModelObjectKind, o.GetDesc().kind);
  EXPECT_FLOAT_EQ(1.0f, o.GetDesc().scale);
  EXPECT_EQ(CObject::kActive | CObject::kVisible, o.Flags());
  EXPECT_EQ(0, o.GetTag());
  EXPECT_EQ(D3DXVECTOR3(1, 1, 1), o.GetScale());
  EXPECT_EQ(D3DXVECTOR4(1, 1, 1, 1), o.GetColor());
  EXPECT_EQ(1.0, o.GetSpeed());
  EXPECT_EQ(0.0, o.GetMotionLength("STAND"));
  // The base object has nothing to load and accepts any name; likewise it reports length 0 for a
  // motion.
  EXPECT_TRUE(o.Load("anything"));
  pashen::SObjectDesc desc;
  desc.scale = 2;
  desc.shadowRadius = 3;
  desc.extentHeight = 4;
  desc.heightOffset = 0.5f;
  o.SetDesc(desc);
  // Width is 2 * 3 = 6 and height is 2 * 4 + 0.5 = 8.5: the scale applies to radius and height but
  // not to the height offset.
  EXPECT_EQ(D3DXVECTOR3(6, 8.5f, 0), o.GetExtent());
}

TEST_F(SceneObjectTest, TheFirstOfTwoTagsIsFound) {
  auto& list = pashen::SceneObjects();
  auto first = std::make_shared<CObject>(), second = std::make_shared<CObject>(), other = std::make_shared<CObject>();
  first->SetTag(pashen::kTagPlayer);
  second->SetTag(pashen::kTagPlayer);
  other->SetTag(pashen::kTagMap);
  // List order decides which of two equal tags is found, not the order in which the objects were
  // made or tagged.
  list = {other, first, second};
  EXPECT_EQ(first, pashen::FindObjectByTag(pashen::kTagPlayer));
  EXPECT_EQ(other, pashen::FindObjectByTag(pashen::kTagMap));
  EXPECT_EQ(nullptr, pashen::FindObjectByTag(pashen::kTagCamera));
  EXPECT_EQ(second, pashen::FindObjectShared(second.get()));
  // An object on the stack has no shared owner, so the lookup must give null instead of wrapping
  // the raw pointer.
  CObject unlisted;
  EXPECT_EQ(nullptr, pashen::FindObjectShared(&unlisted));
}

TEST_F(SceneObjectTest, PositionKeysFollowOneAnother) {
  CObject o;
  ASSERT_TRUE(o.AddKey(ObjectKeyTarget::kPosition, D3DXVECTOR4(10, 0, 0, 0), 0, 2));
  // Starts at 2, just as the first key ends, and moves on from where that one left the object. At
  // clock 3 it is half done, so x stays 10 and y is 5.
  ASSERT_TRUE(o.AddKey(ObjectKeyTarget::kPosition, D3DXVECTOR4(10, 10, 0, 0), 2, 2));
  const struct {
    double step;
    D3DXVECTOR3 at;
  } steps[] = {{0.5, {2.5f, 0, 0}}, {1.5, {10, 0, 0}}, {1.0, {10, 5, 0}}, {5.0, {10, 10, 0}}};
  for (const auto& s : steps) {
    o.AnimateKeys(s.step);
    EXPECT_NEAR(s.at.x, o.GetPosition().x, 1e-5f) << o.KeyTime();
    EXPECT_NEAR(s.at.y, o.GetPosition().y, 1e-5f) << o.KeyTime();
  }
  // Finished keys are removed, here once the clock has reached 8, well past the last end at 4.
  EXPECT_FALSE(o.HasKeys());
}

TEST_F(SceneObjectTest, KeysOfOtherValuesEasingsAndSpeeds) {
  CObject o;
  o.SetSpeed(2);
  // A key of no duration jumps to its end when its start comes.
  ASSERT_TRUE(o.AddKey(ObjectKeyTarget::kScale, D3DXVECTOR4(3, 3, 3, 0), 1, 0));
  ASSERT_TRUE(o.AddKey(ObjectKeyTarget::kColor, D3DXVECTOR4(0, 0, 0, 0), 0, 4, [](float t) { return t * t; }));
  // A negative duration acts like none: the rotation is at its end value after the first step. A
  // start time that isn't a number is refused outright.
  ASSERT_TRUE(o.AddKey(ObjectKeyTarget::kRotation, D3DXVECTOR4(0, 1, 0, 0), 0, -1));
  EXPECT_FALSE(o.AddKey(ObjectKeyTarget::kPivot, D3DXVECTOR4(0, 0, 0, 0), NAN, 1));
  o.AnimateKeys(0.25);  // 0.5 s of the object's clock
  EXPECT_EQ(D3DXVECTOR3(1, 1, 1), o.GetScale());
  EXPECT_FLOAT_EQ(1.0f, o.GetRotation().y);
  // The easing gets the fraction done, 0.5 / 4 = 0.125, and its square is how far the colour has
  // gone from 1 towards 0.
  EXPECT_NEAR(1.0f - 0.125f * 0.125f, o.GetColor().x, 1e-6f);
  // The clock reaches exactly 1, the start of the scale key, and that is enough for it to jump.
  o.AnimateKeys(0.25);
  EXPECT_EQ(D3DXVECTOR3(3, 3, 3), o.GetScale());
}

TEST_F(SceneObjectTest, AnglesAndColours) {
  EXPECT_NEAR(1.0f, pashen::WrapAngle(1.0f + 4 * kPi, 2 * kPi), 1e-5f);
  EXPECT_NEAR(2 * kPi - 1.0f, pashen::WrapAngle(-1.0f, 2 * kPi), 1e-5f);
  const struct {
    float c;
    std::uint32_t byte;
  } channels[] = {{1.0f, 255}, {2.0f, 255}, {0.0f, 0}, {-1.0f, 0}, {0.5f, 128}, {0.2f, 51}, {NAN, 0}};
  // Channels are clamped to 0..1 and rounded to the nearest byte: 0.5 * 255 = 127.5 becomes 128.
  // NaN becomes 0, so it can't reach the integer conversion.
  for (const auto& c : channels) EXPECT_EQ(c.byte, pashen::ColorChannelByte(c.c)) << c.c;
  EXPECT_EQ(0xFFFF8000u, pashen::PackObjectColor(D3DXVECTOR4(1, 0.5f, 0, 1)));
}

}  // namespace
