// The battle actor: the one figure of a unit on the battle screen. It owns
// the unit's puppet and knows where the unit stands, which way it faces, how
// large it is drawn and what hangs on it. It has no per-frame work of its
// own: whatever changes it over time (scaling, fades, floating, hugs) is a
// separate node that holds it weakly and writes into it.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/has_3d.h"
#include "core/noncopyable.h"
#include "core/pre_shared.h"
#include "host/gpu/x/d3dx_math.h"
#include "interface/facade_types.h"

namespace ostrel::core {
class core_t;
}
namespace ostrel::puppet {
class puppet_t;
}
namespace ostrel::Xorshift {
template <int Bits>
struct xorshift_t;
}

namespace ostrel::Interface {

class implement_t;
struct actorinf_t;
class actor_t;

// The read-only view of a unit's presentation that orders and effects ask
// for: the live actor's, or the residuum a destroyed actor left.
class action_informer_t {
 public:
  virtual ~action_informer_t() = default;
  virtual const actorinf_t* definition_row() const = 0;
  virtual const D3DXVECTOR3* drawn_position() const = 0;
  // The drawn position again (the orders ask for it under both names).
  virtual const D3DXVECTOR3* look_position() const = 0;
  virtual const D3DXVECTOR3* ground_point() const = 0;
  virtual const D3DXVECTOR2* drawn_scale() const = 0;
  virtual float depth_factor() const = 0;
};

// What a destroyed actor leaves of its view; only its age changes once
// stored.
class residuum_t : public action_informer_t {
 public:
  explicit residuum_t(const actor_t& actor);
  const actorinf_t* definition_row() const override { return definition_; }
  const D3DXVECTOR3* drawn_position() const override { return &position_; }
  const D3DXVECTOR3* look_position() const override { return &position_; }
  const D3DXVECTOR3* ground_point() const override { return &base_position_; }
  const D3DXVECTOR2* drawn_scale() const override { return &scale_; }
  float depth_factor() const override { return depth_; }

  // How many of the player's moves the residuum has outlived.
  std::int32_t age = 0;

 private:
  const actorinf_t* definition_ = nullptr;
  D3DXVECTOR3 position_{0, 0, 0};
  D3DXVECTOR3 base_position_{0, 0, 0};
  D3DXVECTOR2 scale_{1, 1};
  float depth_ = 1.0f;
};

using residua_t = std::map<std::uint32_t, residuum_t>;

// The name of the pose of a motion-state code ("" for 0 and for 10 and above).
const basic_string_t& motion_state(std::int32_t code);

// ---- auras ------------------------------------------------------------------------------------
// A lasting effect around an actor, in one of its 13 slots (kinds 1 to 12).
class aura_t {
 public:
  virtual ~aura_t() = default;
  // The actor changed its figure.
  virtual void figure_changed(actor_t&) {}
  // A new scale for a running aura.
  virtual void set_scale(float scale) { scale_ = scale; }
  float scale() const { return scale_; }

 protected:
  float scale_ = 1.0f;
};
class footer_t;
class conditions_t;
using aura_maker_t = std::function<std::shared_ptr<aura_t>(actor_t& actor, std::int32_t kind, float param)>;
// The maker of an aura kind; a kind without one makes nothing. The table
// empties with the program's restore step.
void set_aura_maker(std::int32_t kind, aura_maker_t maker);

// ---- making an actor ------------------------------------------------------------------------
// Where puppets are made: the battle's scene core and its drawing layer.
struct actor_scene_t {
  core::core_t* core = nullptr;
  core::has_3d_t::implement_t* layer = nullptr;
};

// What the registry works out for a new actor.
struct actor_placement_t {
  const actorinf_t* definition = nullptr;
  cell_t cell{INT_MIN, INT_MIN};
  // Any NaN component: not placed.
  D3DXVECTOR3 world{0, 0, 0};
  // NaN: no facing.
  float facing = 0.0f;
  bool puppet_option = false;
  bool role_flag = false;
  // The floor's number of the cell (-1 outside the grid).
  std::int32_t cell_index = -1;
};

// A figure for a definition row (null for no row).
std::shared_ptr<puppet::puppet_t> make_actor_puppet(const actor_scene_t& scene, const actorinf_t* definition,
                                                    bool role_flag, float scale, bool puppet_option, bool flag);

// The engine of the random yaw offsets, made on first use from a fresh id.
Xorshift::xorshift_t<64>& actor_random();

class actor_t : public pre_shared::enable_pre_shared_from_this<actor_t>,
                public action_informer_t,
                ostrel::noncopyable {
 public:
  class hug_t;
  class invert_color_t;
  class stop_passive_t;
  class floating_t;
  class fader_t;

  static constexpr int aura_slots = 13;

  // Made only by make_pre_shared.
  actor_t(const std::shared_ptr<actor_t>& self, implement_t* facade, const actor_scene_t& scene,
          std::weak_ptr<residua_t> residua, const unit_actor_init_t& init, const actor_placement_t& placement);
  ~actor_t() override;

  // ---- the informer view ----
  const actorinf_t* definition_row() const override { return definition; }
  const D3DXVECTOR3* drawn_position() const override { return &position; }
  const D3DXVECTOR3* look_position() const override { return &position; }
  const D3DXVECTOR3* ground_point() const override { return &base_position; }
  const D3DXVECTOR2* drawn_scale() const override;
  float depth_factor() const override;

  // ---- figure ----
  // Rebuilds the figure from another row, keeping auras, facing, place and fades.
  void change_appearance(std::int32_t definition_id, float scale, std::int32_t footer_kind);
  void set_base_position(const D3DXVECTOR3& p);
  void update_position();
  // The newest live place a hug publishes for the figure, or null.
  const D3DXVECTOR3* current_position();
  bool is_held() const;
  float height() const;
  void refresh_scale();
  std::shared_ptr<float> add_scale_factor(float f);
  std::shared_ptr<double> add_alpha_factor(double v);
  void set_hungry(bool on);
  // Colour inversion (and, with freeze, a still idle pose) while the owner lives.
  void take_along(std::shared_ptr<const void> owner, bool freeze);
  static std::shared_ptr<void> request_freeze(puppet::puppet_t& puppet);
  void switch_aura(std::int32_t kind, bool on, float param);
  // Switches the aura of the kind on (a fresh one replaces a running one;
  // the scale becomes the actor's aura parameter) or off. Kinds outside 0
  // to 12 are logged and ignored.
  void set_aura(aura_request_t request, bool on);
  // The radius auras spread over: the row's width in world units at the
  // figure's scale (5 without a row or width).
  float aura_radius() const;

  // ---- decorations ----
  // The status icons and the auras a status asks for (the largest scale of a
  // kind wins; kinds no longer asked for are switched off).
  void set_conditions(const std::vector<std::int32_t>& icons, const std::vector<aura_request_t>& requests);
  // Only the icons; the auras stay as they are.
  void set_condition_icons(const std::vector<std::int32_t>& icons);
  void set_footer_text(const basic_string_t& text);
  void set_footer_hp(std::int32_t mode, double maximum, double value);
  // The text for a unit without HP, else the gauge.
  void set_footer_text_hp(const basic_string_t& text, std::int32_t mode, double maximum, double value);
  // Recomputes marker_on from the marks, the hiders, the blind switch and
  // the screen's display word.
  void refresh_marker();
  // Clears marker_on and unfixes the marker (kind 13 stays fixed).
  void reset_marker();
  // While the owner lives, marking does not show the marker.
  void hide_marker(const std::weak_ptr<void>& owner);
  // Lights (fading in) or unlights (fading out) a unit that starts unlit.
  void ignite(bool on, bool instant);
  // The cell and the floor's number of it.
  void set_cell(cell_t to);
  // Where the radar shows the unit: a hug's published place (kept alive by
  // the owner) or the actor's own position (no owner).
  struct shown_position_t {
    const D3DXVECTOR3* position = nullptr;
    std::shared_ptr<const void> owner;
  };
  shown_position_t shown_position();

  // ---- timed effects ----
  void scale(float to, double duration);
  void time_alpha(double alpha, double total, double fade_in, double fade_out);
  void set_floating(bool on);

  // ---- hugs ----
  void begin_hug(actor_t& holder, bool skip_carry);
  void rehug(actor_t& holder);

  implement_t* facade() const { return facade_; }
  const actor_scene_t& scene() const { return scene_; }

  // ---- state, in the order it is released in reverse ----
  std::shared_ptr<puppet::puppet_t> puppet;
  bool puppet_option = false;
  double shadow_density = 0.0;
  std::weak_ptr<residua_t> residua;
  D3DXVECTOR3 base_position{0, 0, 0};
  D3DXVECTOR3 offset{0, 0, 0};
  D3DXVECTOR3 position{0, 0, 0};
  float yaw_offset = 0.0f;
  float facing_bias = 0.0f;
  float facing = 0.0f;
  // Its `moved` flag is set whenever the ground point changes.
  std::shared_ptr<bool> moved_mark;
  std::uint8_t flag_a = 0;
  std::shared_ptr<void> hungry_motion;
  std::vector<std::shared_ptr<void>> tokens;
  std::array<std::shared_ptr<aura_t>, aura_slots> auras{};
  float aura_param = 0.0f;
  std::shared_ptr<floating_t> floating;
  std::int32_t definition_id = 0;
  const actorinf_t* definition = nullptr;
  std::weak_ptr<hug_t> hug;
  float initial_scale = 1.0f;
  float scale_value = 1.0f;
  float scale_anim = 1.0f;
  float scale_ratio = 1.0f;
  std::vector<std::weak_ptr<float>> scale_factors;
  std::weak_ptr<stop_passive_t> stop_passive;
  std::weak_ptr<invert_color_t> invert_color;
  std::int32_t saved_light = -1;
  bool light_switched = false;
  std::uint32_t saved_ambient = 0;
  bool ambient_switched = false;
  std::uint32_t unit_id = 0;
  std::int32_t size = 1;
  std::int32_t initial_footer_kind = 0;
  std::int32_t footer_kind = 0;
  bool final_kind = false;
  cell_t cell{INT_MIN, INT_MIN};
  std::int32_t cell_index = -2;
  // Tokens that live exactly as long as the actor: the opening pose, the
  // zero opacity of a removed actor, what the battle's units hand over.
  std::vector<std::shared_ptr<void>> holds;
  // While one lives the actor is moving, and the camera leads it.
  std::vector<std::weak_ptr<void>> move_tokens;
  bool role_flag = false;
  // Seconds by which the last horizontal move overshot its end.
  double carry_over = 0.0;
  std::vector<std::shared_ptr<void>> current_holds;
  std::vector<std::weak_ptr<D3DXVECTOR3>> position_publishers;
  // The queue of hide and show requests, while there is one.
  std::shared_ptr<fader_t> fader;

  // ---- marker and ignition ----
  bool marker_on = false;
  bool marked = false;
  std::vector<std::weak_ptr<void>> marker_hiders;
  // The running fade of an ignition, and the opacity factor while unlit.
  std::weak_ptr<void> fade;
  std::shared_ptr<double> ignite_factor;
  // ---- decorations ----
  std::shared_ptr<conditions_t> conditions;
  std::map<std::int32_t, float> active_auras;
  std::shared_ptr<footer_t> footer;

 private:
  // The puppet's state around each draw of a model figure.
  bool model_render(bool begin);
  void set_shadow_from_row();
  void install_render_callback();

  implement_t* facade_ = nullptr;
  actor_scene_t scene_;
  mutable D3DXVECTOR2 scale_read_{1, 1};
};

// Keeps objects alive for a while: the core's advance lets go of them once
// the seconds have passed.
void make_unsell(core::core_t& core, double seconds, std::shared_ptr<void> object);

}  // namespace ostrel::Interface
