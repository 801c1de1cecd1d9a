// The articulated part: a puppet's figure shown by an articulated player. It
// picks the direction image of each motion among the player's animations,
// plays motions looped, from a time or a number of times, keeps the phase
// when the image changes, places the player at the puppet's 3D point with
// its mirror, keeps the figure's screen bounds for clipping, and draws it in
// the puppet's passes: mix and multiply parts in the figure's layered draw,
// subtracting parts in pass 3, adding parts in pass 5.
#pragma once

#include <cstdint>
#include <memory>

#include "puppet/articulated/articulated.h"
#include "puppet/holder.h"

namespace ostrel::puppet {

class articulated_t : public holder_t {
 public:
  // The player of the project named `name` (null player when it fails).
  articulated_t(const basic_string_t& name, int suffix_index);
  ~articulated_t() override;

  void share_drawables(drawables_t& list) override;
  bool overlay() const override { return overlay_; }
  void set_overlay(bool on) override { overlay_ = on; }
  double motion_length(const basic_string_t& name) override;
  double exact_motion_length(const basic_string_t& name) override;
  bool play_loop(const basic_string_t& name, bool random_start) override;
  bool play_loop_at(const basic_string_t& name, double time) override;
  bool play_count(const basic_string_t& name, double time, std::int32_t count) override;
  void stop() override;
  void advance(double dt) override;
  void place(implement_t& view, const D3DXVECTOR3& position, float scale_x, float scale_y, D3DXVECTOR3 rotation,
             std::uint32_t colour) override;
  void render(const render::pass_t& pass, std::int32_t opacity, render_param_t& params) override;

  articulated::CArticulated* current() const { return current_; }
  int suffix_index() const { return suffix_index_; }
  const articulated::SAnimeRef& animation() const { return animation_; }
  const articulated::SBounds& placement() const { return placement_; }

 private:
  articulated::SAnimeRef find(const basic_string_t& name, int digit) const;
  // The animation of the motion for the present facing; invalid when none.
  articulated::SAnimeRef resolve(const basic_string_t& name);
  // Ends a play: callback gone, the player and the part stopped.
  void finish();
  void set_once_callback();
  void layered_draw(std::int32_t opacity, render_param_t& params);
  void draw_layer(articulated::BlendFilter filter);

  int suffix_index_ = 0;
  std::shared_ptr<articulated::CArticulated> object_;
  articulated::CArticulated* current_ = nullptr;
  articulated::SAnimeRef animation_;
  articulated::SBounds placement_;
  bool overlay_ = false;
};

}  // namespace ostrel::puppet
