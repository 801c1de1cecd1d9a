// The battle puppet: the animated figure of one unit, item or effect. Its
// users never tell it to play a motion: they hold motion requests, and the
// puppet plays the live request of highest priority through its part, with
// poses, timed events, fades, tints, inversion, a depth pull toward the
// camera and a round shadow on top.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "base/basic_string.h"
#include "core/has_3d.h"
#include "core/nodes.h"

namespace ostrel::core {
class core_t;
}
namespace ostrel::graphic {
class auto_invert_texture01_t;
}

namespace ostrel::puppet {

class holder_t;
class locater_t;
class puppet_t;
struct anime_part_t;
struct render_callback_param_t;

// Asked by the parts when they draw: whether the figure shows inverted colours.
class check_invert_t {
 public:
  virtual ~check_invert_t() = default;
  virtual bool inverted() = 0;
};

// A position and two scales, as the parts place a figure.
struct placement_t {
  D3DXVECTOR3 position{0, 0, 0};
  float scale_x = 1.0f;
  float scale_y = 1.0f;
};

// What a part reads of its puppet while it draws attachments.
class render_param_t : public virtual check_invert_t {
 public:
  virtual bool has_extra_height() = 0;
  virtual placement_t pulled_position() = 0;
};

class implement_t : public advancer::node_t,
                    public render::node_t,
                    public render_param_t,
                    public std::enable_shared_from_this<implement_t> {
 public:
  struct shared_t;
  struct definition_t;
  struct anime_inf_t;
  class shadow_t;
  struct passive_t;
  struct playing_t;

  // The three timing points and the length of a motion, handed as one block
  // to the presentation orders that wait for them.
  struct timing_t {
    double l_time = 0.0;
    double h_time = 0.0;
    double d_time = 0.0;
    double length = 0.0;
    bool has_points = false;
  };

  using handle_t = std::shared_ptr<void>;
  using request_callback_t = std::function<void()>;
  using event_callback_t = std::function<void(puppet_t*, std::int32_t id, double value)>;
  using render_callback_t = std::function<bool(const render_callback_param_t&)>;

  static constexpr std::int32_t advancer_priority = 0x7FFFFFFA;
  static constexpr std::int32_t basic_priority = static_cast<std::int32_t>(0x80000000u);
  static constexpr std::int32_t stand_priority = static_cast<std::int32_t>(0x80000001u);

  ~implement_t() override;

  // ---- motion control ------------------------------------------------------------
  // A request of the named motion, withdrawn when the last copy of the handle
  // goes. An empty name gives a handle that requests nothing.
  handle_t request_motion(const basic_string_t& name, request_callback_t callback, std::int32_t priority,
                          bool repeat);
  // Plays the motion at once, locked, ignoring requests until it ends; its
  // timing block on success, null when the part could not start it.
  std::pair<bool, const timing_t*> pose(const basic_string_t& name, bool flag, double time);
  double length_of(const basic_string_t& name);
  // The motion of this puppet's definition (compiled on first use).
  anime_inf_t& lookup(const basic_string_t& name, int mode);

  // ---- appearance ------------------------------------------------------------------
  std::shared_ptr<double> add_alpha(double value);
  void adopt_colours(const std::vector<std::shared_ptr<void>>& handles);
  void adopt_brightness(const std::vector<std::shared_ptr<void>>& handles);
  enum class modifier_list_t { colour, brightness, alpha };
  std::vector<std::shared_ptr<void>> snapshot_modifiers(modifier_list_t list) const;
  void set_depth(float base, float extra);
  void set_render_callback(render_callback_t callback);
  std::unique_ptr<locater_t> locater(const basic_string_t& name);
  // Advances the part and prepares once without drawing (puppets cached ahead).
  void warm_up(double time);
  // Replaces the round shadow; a size of 0 or less (or no drawing layer)
  // drops it.
  void set_shadow(float size, float density, const D3DXVECTOR3& offset);

  // Picks the motion to play from the live requests again (with force, even
  // while a locked motion plays).
  void reevaluate(bool force);

  // ---- node slots -----------------------------------------------------------------------
  void advance(inputter::state_t& state) override;
  void prepare() override;
  void render() override {}
  void render_pass(const render::pass_t& pass) override;
  bool has_extra_height() override { return height_record_ != nullptr; }
  placement_t pulled_position() override;
  bool inverted() override;

  // The draw callback a model part installs on its model: called around each
  // draw of the model with the begin flag, the renderer's pass and two words.
  bool model_render_hook(bool begin, std::int32_t pass, std::uint32_t word1, std::uint32_t word2);

  // ---- state ---------------------------------------------------------------------
  core::has_3d_t::implement_t* layer = nullptr;
  core::core_t* core = nullptr;
  int kind = 0;
  puppet_t* owner = nullptr;
  event_callback_t event_callback;
  render_callback_t render_callback;
  std::unique_ptr<graphic::auto_invert_texture01_t> model_helper;
  std::shared_ptr<shared_t> definitions;
  definition_t* definition = nullptr;
  std::unique_ptr<holder_t> holder;
  std::shared_ptr<shadow_t> shadow;
  bool visible = false;
  std::unique_ptr<playing_t> now_playing;
  struct follow_hold_t {
    handle_t handle;
    double remaining = 0.0;
  };
  std::unique_ptr<follow_hold_t> follow_hold;
  std::weak_ptr<passive_t> current_request;
  std::deque<std::weak_ptr<passive_t>> requests;
  bool dirty = false;
  std::uint32_t colour = 0xFFFFFFFFu;
  float brightness = 1.0f;
  float alpha = 1.0f;
  // RGBA colours of four floats 0..1, brightness factors, opacity factors.
  std::unique_ptr<std::vector<std::weak_ptr<const std::array<float, 4>>>> colour_mods;
  std::unique_ptr<std::vector<std::weak_ptr<const float>>> brightness_mods;
  std::unique_ptr<std::vector<std::weak_ptr<const double>>> alpha_mods;
  std::int32_t drawn_alpha = 0;
  std::vector<std::weak_ptr<const bool>> invert_mods;
  D3DXVECTOR3 local_offset{0, 0, 0};
  D3DXVECTOR3 base_position{0, 0, 0};
  D3DXVECTOR3 world_position{0, 0, 0};
  float puppet_scale = 1.0f;
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  float drawn_scale_x = 1.0f;
  float drawn_scale_y = 1.0f;
  float depth = 1.0f;
  std::vector<std::weak_ptr<const float>> depth_mods;
  float motion_depth = 1.0f;
  float base_depth = 1.0f;
  float motion_depth_value = std::numeric_limits<float>::quiet_NaN();
  float extra_height = 0.0f;
  float angle = std::numeric_limits<float>::quiet_NaN();
  handle_t stand_handle;
  handle_t basic_handle;
  // The projected depth of the puppet, the render container's sort key.
  float& depth_key = key;

 private:
  friend class puppet_t;
  struct height_record_t {
    float lift, sx, sy;
    D3DXVECTOR3 position;
  };

  implement_t();
  void register_nodes();
  bool start_playing();
  bool advance_timeline(double dt);
  bool step_handler(const anime_part_t* step, std::int8_t mode);
  void substep(double d);
  void recompute_depth();
  void combine_appearance();
  std::uint32_t colour_for_part(std::int32_t a) const;

  std::unique_ptr<height_record_t> height_record_;
  placement_t drawn_;
  // Counts replacements of the playing motion, so a walk over its steps
  // notices that a callback replaced it.
  std::uint64_t playing_serial_ = 0;
  int starting_ = 0;
  bool restart_pending_ = false;
};

// The handle owners keep of a puppet.
class puppet_t {
 public:
  // A puppet of the definition `name` of the kind letter, with its part made
  // by the part factory; it requests "BASIC" and "STAND" for itself.
  // `further` is handed to the part factory (the fast-turn flag).
  static std::shared_ptr<puppet_t> make(core::core_t* core, core::has_3d_t::implement_t* layer, int kind,
                                        float puppet_scale, const basic_string_t& name, bool further,
                                        bool no_register = false);
  // A puppet of kind 'E' showing effect `number` through an effect part
  // (definition ".EFFECT_<number>"); it makes no standing requests.
  // keep_group false makes the effect in the battle's effect group.
  static std::shared_ptr<puppet_t> make_effect(core::core_t* core, core::has_3d_t::implement_t* layer,
                                               std::int32_t number, bool keep_group, float puppet_scale,
                                               std::int32_t variant, float first, float second,
                                               bool no_register = false);
  // A copy for after-images: null when the part cannot be cloned.
  static std::shared_ptr<puppet_t> clone(const puppet_t& source);

  implement_t* operator->() const { return impl; }
  implement_t& operator*() const { return *impl; }

  std::shared_ptr<implement_t> shared;
  implement_t* impl = nullptr;

 private:
  static std::shared_ptr<puppet_t> make_bare(core::core_t* core, core::has_3d_t::implement_t* layer, int kind,
                                             float puppet_scale, const basic_string_t& name);
};

}  // namespace ostrel::puppet
