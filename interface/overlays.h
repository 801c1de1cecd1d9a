// The overlays that change the whole battle screen for a while: the range
// scope (the screen darkened around a clear window over the play area), the
// HUD loss (every status panel fades out and back in), the darkness (the
// stage dimmed by a light that takes light away and a darker ambient), the
// alert (a blinking warning picture and a warning sound every twelve
// seconds) and the miasma (a picture whose opacity follows the miasma
// level). Each is a self-removing node of the battle core; the cockpit keeps
// a weak reference to the current one of each and offers the operations the
// presentation commands call. None holds the presentation up.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/has_3d.h"
#include "core/nodes.h"
#include "core/suicider.h"
#include "host/gpu/d3d9_types.h"
#include "interface/cockpit.h"

namespace ostrel::core {
class core_t;
}
namespace Script {
class ListedSound;
}
namespace ostrel::graphic {
class file_texture_t;
}
namespace ostrel::widget {
class image_box_t;
}

namespace ostrel::Interface {

class battle_screen_t;
class implement_t;

// Draw orders of the overlays.
inline constexpr draw::priority_id scope_priority = 0x7FFF8003;
inline constexpr draw::priority_id alert_picture_priority = 4;
inline constexpr draw::priority_id miasma_picture_priority = 3;

// While any of these lives, the footers under the units stay hidden.
std::vector<std::weak_ptr<void>>& hud_hidden_tokens();

// ---- the range scope -----------------------------------------------------------------

// The clear window of a size class: half its width and height in pixels at
// screen scale s, and the share of the screen's height its centre sits at.
struct scope_window_t {
  float half_width;
  float half_height;
  float anchor_y;
};
scope_window_t scope_window(std::int32_t size_class, float s);

class scope_t final : public suicider::node_t, public draw::node_t, public advancer::node_t {
 public:
  // Pre-transformed, coloured and textured (XYZRHW | DIFFUSE | TEX1).
  struct vertex_t {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
  };
  using vertices_t = std::array<vertex_t, 16>;

  // Without a picture, the hole's is looked for. A cockpit hands every scope
  // it shows the one its first scope made, so the hole is looked for and
  // loaded once a battle rather than once an overlay.
  static std::shared_ptr<scope_t> create(core::core_t& core, battle_screen_t* screen, std::int32_t size_class,
                                         bool immediate, std::shared_ptr<graphic::file_texture_t> picture = nullptr);
  scope_t(battle_screen_t* screen, std::int32_t size_class, bool immediate,
          std::shared_ptr<graphic::file_texture_t> picture = nullptr);
  ~scope_t() override;

  // Shows the overlay while the holder lives too.
  void add_holder(std::weak_ptr<void> holder) { holders_.push_back(std::move(holder)); }
  // Every holder let go: the overlay fades out and removes itself.
  void release_holders() { holders_.clear(); }
  // The grid laid out around the screen's centre moved by the offset.
  void lay_out(vertices_t& vertices, float ox, float oy) const;

  void advance(inputter::state_t& state) override;
  void draw(draw::state_t& state) override;

  std::int32_t size_class() const { return size_class_; }
  const std::shared_ptr<graphic::file_texture_t>& picture() const { return texture_; }
  double alpha() const { return alpha_; }
  const scope_window_t& window() const { return window_; }
  const vertices_t& base_vertices() const { return base_; }
  // The copy that follows the anchor while the camera does not follow.
  const vertices_t* moving_vertices() const { return moving_.get(); }
  std::size_t holder_count() const { return holders_.size(); }

  // The two triangles of each of the nine cells (top-left vertex a):
  // (a, a+1, a+5) and (a+5, a+4, a).
  static const std::array<std::uint16_t, 54>& indices();

 private:
  void draw_grid(const vertices_t& vertices, D3DCOLOR colour) const;

  // The screen while its life token lives (the core may outlast it).
  std::weak_ptr<implement_t*> life_;
  battle_screen_t* screen_;
  std::shared_ptr<graphic::file_texture_t> texture_;
  vertices_t base_{};
  std::unique_ptr<vertices_t> moving_;
  scope_window_t window_;
  double alpha_;
  std::vector<std::weak_ptr<void>> holders_;
  std::int32_t size_class_;
};

// ---- the HUD loss --------------------------------------------------------------------

class loss_t final : public advancer::node_t, public suicider::node_t {
 public:
  static std::shared_ptr<loss_t> create(core::core_t& core, std::weak_ptr<cockpit_t*> cockpit);
  explicit loss_t(std::weak_ptr<cockpit_t*> cockpit);
  ~loss_t() override;

  // Hiding: the panels fade out (jump with immediate) and the footers of
  // the player and the companions go at once. Restoring: they fade back in
  // over half a second and the overlay removes itself.
  void hide(bool immediate);
  void restore(bool immediate);
  void advance(inputter::state_t& state) override;

  double value() const { return value_; }
  bool hiding() const { return static_cast<bool>(token_); }

 private:
  // Gives every panel of the cockpit the loss value it does not hold yet.
  void apply();

  std::weak_ptr<cockpit_t*> cockpit_;
  double value_ = 1.0;
  std::shared_ptr<int> token_;
};

// ---- the darkness --------------------------------------------------------------------

class dark_t final : public suicider::node_t, public advancer::node_t, public suicider::has_on_suicide {
 public:
  enum state_t : std::int32_t { fading_in = 0, holding = 1, fading_out = 2, finished = 3 };

  static std::shared_ptr<dark_t> create(core::core_t& core, std::weak_ptr<core::has_3d_t::implement_t> holder,
                                        double target);
  dark_t(std::weak_ptr<core::has_3d_t::implement_t> holder, double target);
  ~dark_t() override;

  // Inactive, it fades out (from the full target while still fading in).
  void set_inactive() { active_ = false; }
  void advance(inputter::state_t& state) override;
  // Leaving the registry (or the core ending) takes the darkness away.
  void on_suicide(bool forced) override;

  state_t state() const { return state_; }
  bool active() const { return active_; }
  bool enabled() const { return enabled_; }
  double target() const { return target_; }
  double level() const { return level_; }
  std::int32_t light_slot() const { return slot_; }
  const D3DLIGHT9& light() const { return light_; }
  // The stage's own ambient colour (opaque black without a holder).
  std::uint32_t base_ambient() const;

 private:
  void apply();

  state_t state_ = fading_in;
  bool active_ = true;
  double target_;
  double time_ = 0.0;
  double level_ = 0.0;
  std::int32_t slot_ = -1;
  D3DLIGHT9 light_{};
  bool enabled_ = true;
  std::weak_ptr<core::has_3d_t::implement_t> holder_;
};

// ---- the alert -----------------------------------------------------------------------

class alert_t final : public suicider::node_t, public advancer::node_t {
 public:
  enum state_t : std::int32_t { fading_in = 0, holding = 1, fading_out = 2, pausing = 3 };
  static constexpr double first_sound = 2.0;
  static constexpr double sound_interval = 12.0;

  static std::shared_ptr<alert_t> create(core::core_t& core);
  explicit alert_t(core::core_t& core);
  // Hands the warning sound still playing to the fader.
  ~alert_t() override;

  // Active again with the first sound two seconds on.
  void activate();
  // Inactive: the sound fades away and the picture blinks out, after which
  // the alert removes itself.
  void stop_sound();
  void advance(inputter::state_t& state) override;

  state_t state() const { return state_; }
  bool active() const { return active_; }
  double alpha() const { return alpha_; }
  double countdown() const { return countdown_; }
  const std::shared_ptr<widget::image_box_t>& picture() const { return picture_; }
  std::size_t playing_sounds() const;

 private:
  state_t state_ = fading_in;
  bool active_ = true;
  double time_ = 0.0;
  double alpha_ = 0.0;
  double countdown_ = first_sound;
  std::shared_ptr<widget::image_box_t> picture_;
  std::vector<Script::ListedSound> sounds_;
};

// ---- the miasma ----------------------------------------------------------------------

class miasma_t final : public suicider::node_t, public advancer::node_t {
 public:
  static std::shared_ptr<miasma_t> create(core::core_t& core);
  explicit miasma_t(core::core_t& core);
  ~miasma_t() override;

  // The opacity of the level's stage (btConfig 55 + 3 x level, of btConfig
  // 53 stages): a level past the stages takes the last, a negative one the
  // first. Immediate shows it at once, else it follows at a fifth of the
  // display's pace.
  void set_level(std::int32_t level, bool immediate);
  void advance(inputter::state_t& state) override;

  const follow_value_t& opacity() const { return opacity_; }
  bool changing() const { return changing_; }
  const std::shared_ptr<widget::image_box_t>& picture() const { return picture_; }

 private:
  void update();

  follow_value_t opacity_;
  bool changing_ = false;
  std::shared_ptr<widget::image_box_t> picture_;
};

}  // namespace ostrel::Interface
