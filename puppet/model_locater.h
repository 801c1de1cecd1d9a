// An anchor on a named frame of a model part: follows the frame's combined
// matrix while the part's owner lives.
#pragma once

#include <memory>

#include "puppet/holder.h"

struct D3DFrame;

namespace ostrel::puppet {

class model_locater_t final : public locater_t {
 public:
  model_locater_t(std::weak_ptr<void> owner, D3DFrame* frame);

  // The frame's combined matrix; the identity once the owner is gone.
  const D3DXMATRIX& matrix() override;
  // The frame's origin as a point.
  const D3DXVECTOR3& position() override;
  // The frame's forward (0, 0, -1) as a normal.
  const D3DXVECTOR3& direction() override;
  const D3DXVECTOR3& scale() override;
  const D3DXQUATERNION& rotation() override;
  const D3DXVECTOR3& translation() override;
  // The matrix split into scale, rotation and translation; false (with the
  // neutral three) when the owner is gone or the matrix does not split.
  bool decompose(D3DXVECTOR3& scale, D3DXQUATERNION& rotation, D3DXVECTOR3& translation) override;

 private:
  std::weak_ptr<void> owner_;
  D3DFrame* frame_;
  // Each value stays valid until the next call of the same operation.
  D3DXVECTOR3 position_{0, 0, 0};
  D3DXVECTOR3 direction_{0, 0, 0};
  D3DXVECTOR3 scale_{1, 1, 1};
  D3DXQUATERNION rotation_{0, 0, 0, 1};
  D3DXVECTOR3 translation_{0, 0, 0};
};

}  // namespace ostrel::puppet
