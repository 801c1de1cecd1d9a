// The sprite part: a figure played from a sprite-animation file. It picks
// the direction image of each motion by the facing, keeps the motion's phase
// when the image changes, mirrors the sprite for the far side and draws it
// in the puppet's passes (a two-pass alpha draw that writes depth only for
// the nearly opaque pixels).
#pragma once

#include <cstdint>
#include <memory>

#include "puppet/holder.h"

class ISprite;
struct SpriteAnimation;

namespace ostrel::puppet {

class sprite_t : public holder_t {
 public:
  // The sprite file of the name, loaded (null sprite when it fails).
  sprite_t(const basic_string_t& name, int suffix_index);
  // Takes a sprite already made (null: an inert part).
  sprite_t(std::unique_ptr<ISprite> sprite, int suffix_index);
  ~sprite_t() override;

  void share_drawables(drawables_t& list) override;
  bool overlay() const override { return overlay_; }
  void set_overlay(bool on) override { overlay_ = on; }
  std::unique_ptr<holder_t> clone() const override;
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

  ISprite* sprite() const { return sprite_.get(); }
  std::int32_t plays_left() const { return plays_left_; }
  int suffix_index() const { return suffix_index_; }

 private:
  // The animation of the motion for the present facing; null when none.
  const SpriteAnimation* resolve(const basic_string_t& name);
  const SpriteAnimation* find(const basic_string_t& name, int digit) const;
  bool start(const SpriteAnimation* record, std::uint32_t flags, double time);
  // Ends a play from the sprite's own end: hook, looping and playing off.
  void finish();
  void set_counting_hook();
  void set_once_hook();
  void alpha_draw(std::int32_t opacity, render_param_t& params);

  std::unique_ptr<ISprite> sprite_;
  int suffix_index_ = 0;
  std::int32_t plays_left_ = 0;
  bool overlay_ = false;
};

// A new sprite showing what the source shows, sharing its file data; the
// copy is owned by its holder, not stepped or drawn by the frame.
std::unique_ptr<ISprite> copy_sprite(const ISprite& source);

}  // namespace ostrel::puppet
