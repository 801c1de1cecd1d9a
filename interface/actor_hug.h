// A hug: one unit holding another. The held figure is carried beside the
// holder, stays there while the holder moves, and is carried back when the
// hug ends. While the hug holds it, the hug alone places the held figure.
#pragma once

#include <cstdint>
#include <memory>

#include "core/nodes.h"
#include "core/pre_shared.h"
#include "core/suicider.h"
#include "interface/actor.h"

namespace ostrel::Interface {

class actor_t::hug_t : public pre_shared::enable_pre_shared_from_this<actor_t::hug_t>,
                       public render::node_t,
                       public advancer::node_t,
                       public suicider::node_t {
 public:
  enum state_t : std::int32_t { carrying = 0, holding = 1, carrying_back = 2, done = 3 };
  // Seconds a carry takes.
  static constexpr double carry_time = 0.3;

  hug_t(const std::shared_ptr<hug_t>& self, actor_t& holder, actor_t& held, bool skip_carry);
  // Places the held figure (once per frame, before the figures draw).
  void prepare() override;
  void render() override {}
  void advance(inputter::state_t& state) override;
  void end_hug(bool at_once);

  actor_t* holder_ptr = nullptr;
  actor_t* held_ptr = nullptr;
  std::weak_ptr<actor_t> holder;
  std::weak_ptr<actor_t> held;
  std::weak_ptr<puppet::puppet_t> held_puppet;
  std::shared_ptr<void> pose;
  std::int32_t state = carrying;
  double time = 0.0;
  D3DXVECTOR3 start{0, 0, 0};
  std::shared_ptr<D3DXVECTOR3> published;
  D3DXVECTOR3 holder_base{0, 0, 0};
  D3DXVECTOR3 holder_offset{0, 0, 0};
};

// Makes the hug and registers it with the scene's render, advance and
// self-removal lists.
std::shared_ptr<actor_t::hug_t> make_actor_hug(const actor_scene_t& scene, actor_t& holder, actor_t& held,
                                               bool skip_carry);

}  // namespace ostrel::Interface
