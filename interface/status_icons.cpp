/*
 * Shows a set of icon images one at a time above an actor and keeps them placed as the camera
 * moves. The make functions build the object, join it to the core's advance and draw containers
 * and flip to the first image. After that advance counts down to the next flip, and draw projects
 * the actor's position to the screen and rebuilds the transform when something changed. The two
 * derived classes differ only in the scale and offset they supply.
 */
#include "interface/status_icons.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/core.h"
#include "interface/actor.h"
#include "interface/screen_point.h"
#include "puppet/puppet.h"
#include "ui/widget/image_box.h"

namespace ostrel::Interface {

namespace {

constexpr double flip_seconds = 0.5;
// Infinity stays infinity when time is subtracted, so a lone image never flips by itself.
constexpr double icon_never = std::numeric_limits<double>::infinity();
constexpr std::int32_t icon_priority = 0x7FFF8000;

// The search for the next image and the membership test in set_ids both need ascending ids: {7, 3,
// 7} becomes {3, 7}.
void sort_unique(std::vector<std::int32_t>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// The core's containers hold the images weakly: the owner keeps them.
template <class T>
std::shared_ptr<T> join_core(core::core_t* core, std::shared_ptr<T> made) {
  // Without a core the images are not registered anywhere, but the first one is still set up.
  if (core) {
    core->advance_nodes().push(std::static_pointer_cast<advancer::node_t>(made));
    core->draw_nodes().push(std::static_pointer_cast<draw::node_t>(made));
  }
  made->flip();
  return made;
}

}  // namespace

// countdown_ is declared before ids_ and so is initialised first; it reads the parameter before
// the list is moved out of it.
patapata_images_t::patapata_images_t(core::core_t* core, const std::shared_ptr<actor_t>& actor,
                                     std::vector<std::int32_t> ids)
    : advancer::node_t(0), actor_(actor), countdown_(ids.empty() ? icon_never : -1.0), core_(core), ids_(std::move(ids)) {
  sort_unique(ids_);
}

void patapata_images_t::flip() {
  if (ids_.empty()) return;
  std::int32_t next = ids_.front();
  if (ids_.size() > 1) {
    // Searching by value also works when the current id has left the list: with {3, 9} and 7
    // showing, 9 comes next, and after 9 the list wraps to 3.
    auto later = std::upper_bound(ids_.begin(), ids_.end(), current_);
    if (later != ids_.end()) next = *later;
  }
  current_ = next;
  countdown_ = ids_.size() == 1 ? icon_never : flip_seconds;
  if (image_) image_.reset();
  image_ = add(std::make_shared<widget::image_box_t>(current_, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f));
}

void patapata_images_t::set_ids(std::vector<std::int32_t> ids) {
  sort_unique(ids);
  ids_ = std::move(ids);
  // A running countdown is at most half a second, so a value above 1.0 can only be the infinite
  // one. Going from {3} to {3, 5} therefore shows 5 at once, while going from {3, 5} to {3} with 3
  // showing lets its time run out first.
  const bool single_was_shown = countdown_ > 1.0;
  if (single_was_shown || !std::binary_search(ids_.begin(), ids_.end(), current_)) flip();
}

void patapata_images_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  countdown_ -= state.dt;
  if (countdown_ <= 0.0) flip();
}

void patapata_images_t::draw(draw::state_t& state) {
  if (std::shared_ptr<actor_t> a = actor_.lock(); a && a->puppet) {
    const puppet::implement_t& figure = **a->puppet;
    const float h = a->height();
    const D3DXVECTOR3 p = figure.base_position;
    // The width is measured over five world units along x, at a height that grows with the actor's
    // size: 0 for size 1, 5 for size 2.
    const float k = static_cast<float>(a->size - 1) * 5.0f;
    D3DXVECTOR3 sa, sb, sc, sd;
    const bool projected = project_to_screen(p, sa) && project_to_screen(p + D3DXVECTOR3(0, h, 0), sb) &&
                           project_to_screen(p + D3DXVECTOR3(0, k, 0), sc) &&
                           project_to_screen(p + D3DXVECTOR3(5, k, 0), sd);
    // A head point outside the depth range hides the images through alpha; the next successful
    // draw restores it from the figure.
    if (!projected || !(sb.z > 0.0f && sb.z < 1.0f)) {
      alpha = 0.0;
    } else {
      if (draw::node_t::priority != icon_priority || depth != sb.z) set_order(icon_priority, sb.z);
      // pixel_scale has to run before offset, because manpu_t stores the unit there that its
      // offset divides by.
      const float s = pixel_scale(std::fabs(sd.x - sc.x));
      const std::int32_t x = round_even(sa.x);
      const std::int32_t y = round_even(sa.y);
      // Position is compared in whole pixels, so movement below a pixel does not build a new
      // matrix.
      if (s != last_scale_ || h != last_height_ || x != last_x_ || y != last_y_) {
        last_scale_ = s;
        last_height_ = h;
        last_x_ = x;
        last_y_ = y;
        const D3DXVECTOR2 o = offset(s, h);
        auto m = std::make_shared<D3DXMATRIX>();
        D3DXMatrixScaling(m.get(), s, s, 1.0f);
        m->_41 = virtual_x(static_cast<float>(x)) + o.x;
        m->_42 = virtual_y(static_cast<float>(y)) + o.y;
        transform = std::move(m);
      }
      alpha = figure.alpha;
    }
  }
  has_children_t::draw(state);
}

std::shared_ptr<conditions_t> conditions_t::make(core::core_t* core, const std::shared_ptr<actor_t>& actor,
                                                 std::vector<std::int32_t> ids) {
  return join_core(core, std::make_shared<conditions_t>(core, actor, std::move(ids)));
}

conditions_t::conditions_t(core::core_t* core, const std::shared_ptr<actor_t>& actor, std::vector<std::int32_t> ids)
    : patapata_images_t(core, actor, std::move(ids)) {}

// The factor is 1/128: a width of 128 at a ui_scale of 1 gives 1 / 1.25 = 0.8.
float conditions_t::pixel_scale(float width) { return width * 0.0078125f / (ui_scale() * 125.0f / 100.0f); }

D3DXVECTOR2 conditions_t::offset(float scale, float height) {
  return {scale * 5.0f * 10.0f, -height * scale * 22.5f};
}

std::shared_ptr<manpu_t> manpu_t::make(core::core_t* core, const std::shared_ptr<actor_t>& actor,
                                       std::vector<std::int32_t> ids, float size) {
  return join_core(core, std::make_shared<manpu_t>(core, actor, std::move(ids), size));
}

manpu_t::manpu_t(core::core_t* core, const std::shared_ptr<actor_t>& actor, std::vector<std::int32_t> ids,
                 float size)
    : patapata_images_t(core, actor, std::move(ids)), size(size) {}

float manpu_t::pixel_scale(float width) {
  unit_ = size / 80.0f;
  return unit_ * width / (ui_scale() * 125.0f / 100.0f);
}

// Dividing by the unit cancels the mark's size, so a larger mark keeps the same anchor. A width of
// 96 at a ui_scale of 1 gives t = 0.8, which is 28 to the left and 18 up per unit of height.
D3DXVECTOR2 manpu_t::offset(float scale, float height) {
  const float t = scale / (unit_ * 96.0f);
  return {t * -5.0f * 7.0f, -height * t * 22.5f};
}

}  // namespace ostrel::Interface
