// The round shadow of a puppet: a textured square lying 0.2 units above the
// floor under the puppet, or under the centre of chosen parts of its figure.
// Every shadow of the program adds its quad to one shared batch, which draws
// them all in one call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/round_shadow.h"
#include "puppet/holder.h"
#include "puppet/puppet.h"

namespace ostrel::puppet {

class implement_t::shadow_t {
 public:
  using anchors_t = std::vector<std::unique_ptr<locater_t>>;

  // Joins the program's batch, making it (and registering it with the layer)
  // when none is alive.
  shadow_t(core::has_3d_t::implement_t* layer, const D3DXVECTOR3& offset, anchors_t anchors, float density,
           float size);

  void set_alpha(std::int32_t a);
  void draw(const D3DXVECTOR3& position, float scale);

  // The batch of the program while a shadow holds it.
  static std::shared_ptr<core::ROUND_SHADOW::shadow_t> live_batch();

  std::shared_ptr<core::ROUND_SHADOW::shadow_t> batch;
  anchors_t anchors;
  float density = 100.0f;
  std::int32_t last_alpha = 0;
  float alpha_factor = 1.0f;
  std::uint32_t colour = 0x00FFFFFFu;
  std::int32_t layers = 1;
  D3DXVECTOR3 last_centre{0, 0, 0};
  D3DXVECTOR3 offset{0, 0, 0};
  bool has_offset = false;
  float last_scale = 0.0f;
  float size = 0.0f;
  D3DXMATRIX transform{};
  std::uint32_t batch_frame = 0xFFFFFFFFu;
  core::ROUND_SHADOW::vertex_t quad[4] = {};
  D3DXVECTOR3 puppet_position{0, 0, 0};
  float puppet_scale_x = 1.0f;
};

}  // namespace ostrel::puppet
