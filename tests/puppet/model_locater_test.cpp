/*
 * Checks an anchor that reads position, direction, scale and rotation out of a frame's combined
 * matrix each time it is asked. The anchor is built from a shared owner and a plain frame pointer;
 * once the owner is gone, or the matrix cannot be split, it answers with neutral values.
 */
#include "puppet/model_locater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/d3d/d3d_mesh.h"

namespace {

using ostrel::puppet::model_locater_t;

void ExpectNear(const D3DXVECTOR3& a, float x, float y, float z) {
  EXPECT_NEAR(a.x, x, 1e-5f);
  EXPECT_NEAR(a.y, y, 1e-5f);
  EXPECT_NEAR(a.z, z, 1e-5f);
}

// A frame scaled by 2, turned a quarter about y and moved to (1, 2, 3).
std::unique_ptr<D3DFrame> TurnedFrame() {
  auto frame = std::make_unique<D3DFrame>();
  D3DXMATRIX scale, turn, move;
  D3DXMatrixScaling(&scale, 2, 2, 2);
  D3DXMatrixRotationY(&turn, D3DX_PI / 2);
  D3DXMatrixTranslation(&move, 1, 2, 3);
  // Row vectors take the factors left to right, so the move comes last and is neither scaled nor
  // turned.
  frame->combined = scale * turn * move;
  return frame;
}

TEST(ModelLocater, FollowsTheFrameWhileTheOwnerLives) {
  auto owner = std::make_shared<int>(0);
  auto frame = TurnedFrame();
  model_locater_t anchor(owner, frame.get());

  ExpectNear(anchor.position(), 1, 2, 3);
  // Forward (0, 0, -1) turned a quarter about y points along -x, scaled by 2.
  ExpectNear(anchor.direction(), -2, 0, 0);
  ExpectNear(anchor.scale(), 2, 2, 2);
  ExpectNear(anchor.translation(), 1, 2, 3);
  const D3DXQUATERNION& q = anchor.rotation();
  // A quaternion and its negative are the same rotation, so the test leaves the sign open: y and w
  // are both sin 45 degrees in size.
  EXPECT_NEAR(q.y * q.y + q.w * q.w, 1.0f, 1e-5f);
  EXPECT_NEAR(std::abs(q.y), std::sqrt(0.5f), 1e-5f);

  // The values follow the frame as it moves.
  frame->combined._42 = 7;
  ExpectNear(anchor.position(), 1, 7, 3);
}

TEST(ModelLocater, GivesTheNeutralAnchorOnceTheOwnerIsGoneOrTheMatrixDoesNotSplit) {
  auto frame = TurnedFrame();
  auto owner = std::make_shared<int>(0);
  model_locater_t gone(owner, frame.get());
  // The frame itself stays alive here; the owner's end alone makes the anchor neutral.
  owner.reset();

  auto flat = std::make_unique<D3DFrame>();
  D3DXMatrixScaling(&flat->combined, 0, 0, 0);
  auto keeper = std::make_shared<int>(0);
  model_locater_t degenerate(keeper, flat.get());

  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(gone.matrix(), identity);
  ExpectNear(gone.position(), 0, 0, 0);
  ExpectNear(gone.direction(), 0, 0, -1);

  for (model_locater_t* anchor : {&gone, &degenerate}) {
    // The fives show that a failed split still writes all three outputs.
    D3DXVECTOR3 scale(5, 5, 5), translation(5, 5, 5);
    D3DXQUATERNION rotation(5, 5, 5, 5);
    EXPECT_FALSE(anchor->decompose(scale, rotation, translation));
    ExpectNear(scale, 1, 1, 1);
    ExpectNear(translation, 0, 0, 0);
    EXPECT_EQ(rotation, D3DXQUATERNION(0, 0, 0, 1));
    ExpectNear(anchor->scale(), 1, 1, 1);
  }
}

}  // namespace
