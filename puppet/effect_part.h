// The effect part: a figure shown as one numbered visual effect, made when
// the figure becomes visible and removed when it fades out.
#pragma once

#include <cstdint>
#include <memory>

#include "puppet/holder.h"

class CEffect;
struct EffectRequest;

namespace ostrel::puppet {

class effect_t : public empty_part_t {
 public:
  // keep_group false makes the effect in the battle's effect group.
  effect_t(std::int32_t number, bool keep_group, std::int32_t variant, float first, float second);
  ~effect_t() override;

  // Lengths are 0 and plays refused, as for the empty part. Runs the effect's life: made at the first visible placement, moved and
  // scaled while it lives, removed below the visible opacity.
  void place(implement_t& view, const D3DXVECTOR3& position, float scale_x, float scale_y, D3DXVECTOR3 rotation,
             std::uint32_t colour) override;

  CEffect* effect() const { return effect_; }
  // The number waiting to be made (0: none).
  std::int32_t pending() const;

 private:
  void remove();

  std::unique_ptr<EffectRequest> request_;
  std::int32_t effect_number_ = 0;
  CEffect* effect_ = nullptr;
  bool keep_group_ = false;
};

}  // namespace ostrel::puppet
