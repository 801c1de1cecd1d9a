/*
 * Moves a held figure through carrying, holding, carrying back and done. On each prepare the
 * puppet's place is worked out from the two actors and written to both the puppet and the
 * published point; advance counts the time and, once the state is done, returns the puppet to its
 * actor's values and removes the node. The held actor keeps only a weak reference to its hug, and
 * an old hug is ended before a new one is made.
 */
#include "interface/actor_hug.h"

#include <cmath>
#include <numbers>

#include "core/core.h"
#include "interface/actor_table.h"
#include "interface/geometry.h"
#include "puppet/holder.h"
#include "puppet/puppet.h"

namespace ostrel::Interface {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float near_side = 1.7453293f;  // 100 degrees

// The point on the way from a to b at k, raised into an arc 3 units high.
D3DXVECTOR3 arc_point(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float k) {
  D3DXVECTOR3 p = a + (b - a) * k;
  p.y += 12.0f * k * (1.0f - k);
  return p;
}

}  // namespace

actor_t::hug_t::hug_t(const std::shared_ptr<hug_t>& self, actor_t& holder_actor, actor_t& held_actor,
                      bool skip_carry)
    : render::node_t(1.0f), advancer::node_t(0) {
  weak_this_ = self;
  holder_ptr = &holder_actor;
  held_ptr = &held_actor;
  holder = holder_actor.weak_from_this();
  held = held_actor.weak_from_this();
  held_puppet = held_actor.puppet;
  // 10 seconds is already past carry_time, so the first prepare takes k = 1 and goes straight to
  // holding.
  time = skip_carry ? 10.0 : 0.0;
  if (std::shared_ptr<puppet::puppet_t> p = held_puppet.lock()) {
    pose = (*p)->request_motion(basic_string_t("NONE"), {}, 0, true);
    start = (*p)->base_position;
    start.y = 0.0f;
    holder_actor.current_holds.clear();
    published = std::make_shared<D3DXVECTOR3>(held_actor.position);
    // Readers take the newest live place from the back, so this one must be pushed last.
    auto& list = held_actor.position_publishers;
    while (!list.empty() && list.back().expired()) list.pop_back();
    list.push_back(published);
  }
}

std::shared_ptr<actor_t::hug_t> make_actor_hug(const actor_scene_t& scene, actor_t& holder, actor_t& held,
                                               bool skip_carry) {
  auto made = pre_shared::make_pre_shared<actor_t::hug_t>(holder, held, skip_carry);
  if (scene.layer) scene.layer->render_nodes.push(std::static_pointer_cast<render::node_t>(made));
  if (scene.core) scene.core->add_advancer(made);
  return made;
}

void actor_t::hug_t::prepare() {
  std::shared_ptr<actor_t> held_actor = held.lock();
  if (!held_actor) return;
  std::shared_ptr<puppet::puppet_t> p = held_puppet.lock();
  if (state == carrying || state == holding) {
    if (std::shared_ptr<actor_t> h = holder.lock()) {
      // Copied while the holder lives; once it is gone, the last copy keeps the held figure in
      // place.
      holder_base = h->base_position;
      holder_offset = h->offset;
    }
    const float dx = held_actor->base_position.x - holder_base.x;
    const float dz = held_actor->base_position.z - holder_base.z;
    const float c = std::atan2(dz, dx);
    // Turns the direction from holder to held into an angle from the +z axis, wrapped to -pi up to
    // pi. A held unit on the +x side has c = 0 and e = pi/2; on the +z side c = pi/2 and e = 0.
    float e = std::fmod(pi / 2.0f - c + pi, 2.0f * pi);
    if (e < 0.0f) e += 2.0f * pi;
    e -= pi;
    const float r = std::fabs(holder_offset.x) + 1.5f;
    const D3DXVECTOR3 q = direction_point({e, 0.0f, r});
    D3DXVECTOR3 target = holder_base + holder_offset + q;
    // The lift grows with the angle: 0.05 at e = 0, 1.025 at pi/2 and 2.0 at pi.
    target.y += std::fabs(e) / pi * 1.95f + 0.05f;
    target.z += std::fabs(e) < near_side ? 0.75f : -0.75f;
    D3DXVECTOR3 place = target;
    if (state == carrying) {
      // The target is recomputed on each call, so the carry follows a moving holder. At 0.15
      // seconds k is 0.5, the top of the arc.
      float k = static_cast<float>(time / carry_time);
      if (time >= carry_time) {
        k = 1.0f;
        state = holding;
      }
      place = arc_point(start, target, k);
    }
    if (p) {
      (*p)->set_depth(0.0f, 0.0f);
      (*p)->base_position = place;
      if ((*p)->holder) (*p)->holder->facing = e + pi;
    }
    if (published) *published = place;
    return;
  }
  if (state == carrying_back) {
    float k = static_cast<float>(time / carry_time);
    if (time >= carry_time) {
      k = 1.0f;
      state = done;
      published.reset();
    }
    const D3DXVECTOR3 place = arc_point(start, held_actor->position, k);
    if (p) (*p)->base_position = place;
    if (published) *published = place;
  }
}

void actor_t::hug_t::advance(inputter::state_t& step) {
  // Time stands still while processing is off, but a finished hug is still cleaned up below.
  if (step.process_enabled) time += step.dt;
  if (state != done) return;
  std::shared_ptr<actor_t> held_actor = held.lock();
  std::shared_ptr<puppet::puppet_t> p = held_puppet.lock();
  if (held_actor && p) {
    (*p)->base_position = held_actor->position;
    if ((*p)->holder) (*p)->holder->facing = held_actor->facing;
    (*p)->angle = 0.01f;
    (*p)->set_depth(held_actor->definition ? held_actor->definition->depth_pull : NAN, 1.0f);
  }
  held_puppet.reset();
  pose.reset();
  held.reset();
  std::shared_ptr<hug_t> keep = weak_this_.lock();  // the registry may hold the last reference
  suicide();
}

void actor_t::hug_t::end_hug(bool at_once) {
  // Ending at once leaves the puppet where it stands, so a hug made next starts its carry from
  // there.
  if (at_once) {
    published.reset();
    held_puppet.reset();
    pose.reset();
    state = done;
    std::shared_ptr<hug_t> keep = weak_this_.lock();
    suicide();
    return;
  }
  // A hug already on its way back is left alone; otherwise a second call would restart its clock.
  if (state != carrying && state != holding) return;
  state = carrying_back;
  time = 0.0;
  // The way back starts from the puppet's present place, even when the carry was cut short.
  if (std::shared_ptr<puppet::puppet_t> p = held_puppet.lock()) start = (*p)->base_position;
  pose.reset();
}

void actor_t::begin_hug(actor_t& holder_actor, bool skip_carry) {
  std::shared_ptr<hug_t> live = hug.lock();
  if (live && live->holder_ptr == &holder_actor) return;
  if (live) live->end_hug(live->held_ptr == this);
  hug.reset();
  hug = make_actor_hug(scene_, holder_actor, *this, skip_carry);
}

void actor_t::rehug(actor_t& holder_actor) {
  // Unlike begin_hug, this replaces even a hug with the same holder, and the new one skips the
  // carry.
  if (std::shared_ptr<hug_t> live = hug.lock()) live->end_hug(true);
  hug.reset();
  hug = make_actor_hug(scene_, holder_actor, *this, true);
}

}  // namespace ostrel::Interface
