/*
 * Answers where a frame of a model is by reading its combined matrix anew on each call. The vector
 * and rotation accessors store their result in a member and return a reference to it, so the next
 * call of the same accessor overwrites it. Without a frame or a living owner they answer as for an
 * identity matrix.
 */
#include "puppet/model_locater.h"

#include <utility>

#include "platform/d3d/d3d_mesh.h"

namespace ostrel::puppet {

namespace {

const D3DXMATRIX& identity() {
  static const D3DXMATRIX m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return m;
}

}  // namespace

model_locater_t::model_locater_t(std::weak_ptr<void> owner, D3DFrame* frame) : owner_(std::move(owner)), frame_(frame) {}

const D3DXMATRIX& model_locater_t::matrix() {
  // frame_ is a raw pointer, so the owner is checked before it is read.
  if (!frame_ || owner_.expired()) return identity();
  return frame_->combined;
}

const D3DXVECTOR3& model_locater_t::position() {
  const D3DXVECTOR3 origin(0, 0, 0);
  D3DXVec3TransformCoord(&position_, &origin, &matrix());
  return position_;
}

const D3DXVECTOR3& model_locater_t::direction() {
  // A normal transform ignores translation but keeps scale: a uniform scale of 2 gives a vector of
  // length 2.
  const D3DXVECTOR3 forward(0, 0, -1);
  D3DXVec3TransformNormal(&direction_, &forward, &matrix());
  return direction_;
}

const D3DXVECTOR3& model_locater_t::scale() {
  D3DXQUATERNION rotation;
  D3DXVECTOR3 translation;
  decompose(scale_, rotation, translation);
  return scale_;
}

const D3DXQUATERNION& model_locater_t::rotation() {
  D3DXVECTOR3 scale, translation;
  decompose(scale, rotation_, translation);
  return rotation_;
}

const D3DXVECTOR3& model_locater_t::translation() {
  D3DXVECTOR3 scale;
  D3DXQUATERNION rotation;
  decompose(scale, rotation, translation_);
  return translation_;
}

bool model_locater_t::decompose(D3DXVECTOR3& scale, D3DXQUATERNION& rotation, D3DXVECTOR3& translation) {
  if (frame_ && !owner_.expired() && SUCCEEDED(D3DXMatrixDecompose(&scale, &rotation, &translation, &frame_->combined)))
    return true;
  // All outputs are set on failure too, which lets scale(), rotation() and translation() ignore
  // the result.
  scale = D3DXVECTOR3(1, 1, 1);
  rotation = D3DXQUATERNION(0, 0, 0, 1);
  translation = D3DXVECTOR3(0, 0, 0);
  return false;
}

}  // namespace ostrel::puppet
