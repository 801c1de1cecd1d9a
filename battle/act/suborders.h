// The sub-orders a use's order owns: what the rules write into each. Each
// pushes its commands onto the node of a time of the running motion.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "base/basic_string.h"
#include "battle/act/order.h"
#include "battle/act/orders.h"
#include "battle/act/participants.h"

namespace ostrel::battle::act {

// ---- timed shake, effect, sound and footer ------------------------------------------------

class shake_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::int32_t carried = 0;
  double strength = 0.0;
  double duration = 0.0;
  bool late = false;
  // The fraction of the duration by which the shake starts early.
  double lead = 0.0;
};

class singly_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::int32_t singly = 0;
  std::int32_t carried = 0;
  area_t from{0, 0, 0, 0};
  std::uint32_t serial = 0;
  area_t to{0, 0, 0, 0};
  double offset = 0.0;
  bool late = false;
};

class flash_unit_so : public singly_so {};

class effect_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::int32_t effect = 0;
  std::int32_t param = 0;
  area_t area{0, 0, 0, 0};
  std::int32_t carried = 0;
  double offset = 0.0;
  bool late = false;
};

class sound_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  basic_string_t sound;
  float volume = 1.0f;
  bool late = false;
};

class footer_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  basic_string_t text;
};

// ---- death ---------------------------------------------------------------------------------

class dead_to_hide_like_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  std::int32_t data_id = 0;
  bool animate = true;
  bool instant = false;
};

// ---- item pop-ups at a timing point -------------------------------------------------------

template <int N>
class burn_item_t;

template <>
class burn_item_t<0> : public timing_suborder_t<0> {
 public:
  explicit burn_item_t(std::int32_t timing_point = 0) : timing_suborder_t<0>(timing_point) {}

  void fire(Interface::interface_t& facade, const handle_t& at) override;

  // The unit whose item it is (0: none).
  std::uint32_t owner = 0;
  stratum::point_t cell{0, 0};
  std::int32_t item = 0;
};

template <int N>
class burn_item_t : public burn_item_t<0> {
  static_assert(N == 3 || N == 6, "timing points 3 and 6");

 public:
  burn_item_t() : burn_item_t<0>(N) {}
};

// ---- arrival and removal -------------------------------------------------------------------

class add_actor_t : public suborder_t, public base_add_unit_actor_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  double hp = 0.0;
  double max_hp = 0.0;
  std::vector<std::int32_t> conditions;
  std::vector<Interface::aura_request_t> condition_extras;
  // The entrance style, 0 to 5.
  std::int32_t style = 0;
  bool carried_flag = false;
  std::shared_ptr<void> carried_ref;
  // Kept alive until the entrance lets go.
  std::vector<std::shared_ptr<void>> keep;
  // While it lives the new actor stays hidden.
  std::weak_ptr<void> hidden_token;
};

class erase_actor_t : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  // Timing point 4 instead of 3.
  bool late = false;
};

class erase_actors_t : public suborder_t {
 public:
  erase_actors_t() = default;
  // One unit; the reference is shared.
  erase_actors_t(std::uint32_t serial, std::shared_ptr<void> keep, bool late, std::int32_t vanish)
      : serials{serial}, keep(std::move(keep)), late(late), vanish(vanish) {}

  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::vector<std::uint32_t> serials;
  // Ends just before the actors go.
  std::shared_ptr<void> keep;
  bool late = false;
  // 0 removes at once, else the vanishing presentation with this value.
  std::int32_t vanish = 0;
};

// ---- visibility, looks and movement ---------------------------------------------------------

class show_hide_so : public timing_suborder_t<0> {
 public:
  explicit show_hide_so(std::int32_t timing_point = 0, bool shows = false)
      : timing_suborder_t<0>(timing_point), shows(shows) {}

  void fire(Interface::interface_t& facade, const handle_t& at) override;

  // Shows the actors instead of hiding them.
  const bool shows;
  std::vector<hidden_entry_t> entries;
  bool flag1 = false;
  bool flag2 = false;
  std::int32_t mode = -1;
};

template <int N>
class shows_so : public show_hide_so {
 public:
  shows_so() : show_hide_so(N, true) {}
};

template <int N>
class hides_so : public show_hide_so {
 public:
  hides_so() : show_hide_so(N) {}
};

class hide_actor_t : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  std::weak_ptr<void> token;
  bool flag1 = false;
  bool flag2 = false;
  bool fresh_token = false;
};

class ignite_actor_t : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  bool reveal = false;
  bool with_sound = false;
};

class modify_actor_s : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  area_t area{0, 0, 0, 0};
  std::int32_t look = 0;
  float look_value = 0.0f;
  // Carried; nothing reads it.
  bool look_flag = false;
  bool look_flag2 = false;
  std::int32_t marker = 0;
  footer_value_t footer;
};

class turn_actor_t : public suborder_t {
 public:
  std::int32_t carried = 0;
};

class move_actor_t : public turn_actor_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::int32_t dir = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool follow_camera = false;
  std::uint32_t serial = 0;
};

class dash_actor_t : public move_actor_t {};

class begin_hug_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  std::uint32_t other = 0;
  bool flag = false;
};

class end_hug_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t dir = 0;
};

class change_aura_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  std::int32_t aura = 0;
  float aura_value = 0.0f;
  bool aura_flag = false;
};

class actor_condition_so : public suborder_t {
 public:
  actor_condition_so() = default;
  // Takes both lists over.
  actor_condition_so(std::uint32_t serial, std::vector<std::int32_t>&& conditions,
                     std::vector<Interface::aura_request_t>&& condition_extras, bool at_point6, bool at_point7)
      : serial(serial),
        at_point6(at_point6),
        at_point7(at_point7),
        conditions(std::move(conditions)),
        condition_extras(std::move(condition_extras)) {}

  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  bool at_point6 = false;
  bool at_point7 = false;
  std::vector<std::int32_t> conditions;
  std::vector<Interface::aura_request_t> condition_extras;
};

// ---- floor objects and dropped items ---------------------------------------------------------

template <int N>
class discard_objects_t : public timing_suborder_t<0> {
 public:
  discard_objects_t() : timing_suborder_t<0>(N) {}
  explicit discard_objects_t(std::vector<std::shared_ptr<void>> objects)
      : timing_suborder_t<0>(N), objects(std::move(objects)) {}

  // The command takes the references over; they go when the point is reached.
  void fire(Interface::interface_t& facade, const handle_t& at) override {
    facade.push_after(at, facade.discard_objects(std::move(objects)));
    objects.clear();
  }

  std::vector<std::shared_ptr<void>> objects;
};

struct dropped_item_t {
  std::uint32_t serial = 0;
  // The item is placed after this node (may be empty or gone).
  std::weak_ptr<driver::node_t> landing;
};

class drop_items_t : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::vector<dropped_item_t> items;
  // Released first.
  std::shared_ptr<void> keep;
};

// ---- markers, detection, radar and scope ----------------------------------------------------

class marker_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::set<std::uint32_t> markers;
  // Timing point 3 instead of 4.
  bool early = false;
};

class marker_blind_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  bool blind = false;
};

class update_marker_t : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  bool with_value = false;
  std::int32_t value = 0;
};

class reset_marker_t : public update_marker_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  // When not empty, the markers of these serials are reset instead.
  std::set<std::uint32_t> serials;
};

class hide_marker_t : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  std::weak_ptr<void> token;
};

class update_detect_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::int32_t value = 0;
};

class touch_ladar_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  // Grid numbers; -1 entries are ignored.
  std::vector<std::int32_t> cells;
};

class scope_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::int32_t scope_id = 0;
  std::weak_ptr<void> target;
  bool visible = false;
};

// ---- gauges, levels and companion panels ----------------------------------------------------

// Shows one HP change behind `node`: the cockpit's gauge for the player or a
// companion, the footer, the figure (when it is not cancelled out by
// `extra`), and `extra` itself 0.4 s later. Answers the node behind the
// figure. A null record shows only `extra`.
handle_t show_hp_change(Interface::interface_t& facade, handle_t node, std::uint32_t serial, std::uint32_t kind_flags,
                        const area_t& area, const hp_ex* record, bool pop_flag, double extra);
// The same with the figures popped midway between `from` and `area` (a
// crash shows where the unit struck).
handle_t show_hp_change(Interface::interface_t& facade, handle_t node, std::uint32_t serial, std::uint32_t kind_flags,
                        const area_t& from, const area_t& area, const hp_ex* record, bool pop_flag, double extra);

class show_hp_t : public suborder_t {
 public:
  show_hp_t() = default;
  show_hp_t(const unit::unit_t& unit, double hp, double max_hp, std::int32_t danger, bool immediate);

  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  // Not read by the run.
  unit_t participant;
  std::uint32_t kind_flags = 0;
  std::uint32_t serial = 0;
  double hp = 0.0;
  double max_hp = 0.0;
  std::int32_t danger = 0;
  // Time 0 instead of timing point 7.
  bool immediate = false;
};

class show_dp_t : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::int32_t dp = 0;
};

class show_consumed_t : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t serial = 0;
  double hp = std::numeric_limits<double>::quiet_NaN();
  std::int32_t mp = no_value;
  std::int32_t tp = no_value;
  float dp = std::numeric_limits<float>::quiet_NaN();
  double max_hp = 0.0;
  std::int32_t max_mp = 0;
  std::int32_t max_tp = 0;
  // Empty: no speech.
  std::shared_ptr<Interface::voice_list_t> voices;
};

class show_levelup_t : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint8_t kind_flags = 0;
  std::uint32_t serial = 0;
  area_t area{0, 0, 0, 0};
  std::int32_t level = 0;
  double hp = 0.0;
  double max_hp = 0.0;
  std::int32_t danger = 0;
  std::int32_t levels_gained = 0;
  bool pop_flag = false;
};

class show_valet_turn_t : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;
};

class add_valet_cockpit_so : public suborder_t, public valet_cockpit_data_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;
};

// ---- battle-wide overlays -----------------------------------------------------------------------

class show_alert_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  bool on = false;
};

class the_world_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  system_t* world = nullptr;
};

class show_loss_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  bool on = false;
};

class show_dark_so : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  float darkness = 0.0f;
  std::int32_t dark_mode = 1;
};

// ---- combine ----------------------------------------------------------------------------------------

// Where the moving unit and its partner end up after a split.
struct split_t {
  stratum::point_t unit_cell{0, 0};
  std::int32_t unit_face = 0;
  stratum::point_t partner_cell{0, 0};
  std::int32_t partner_face = 0;
};

class combine_t : public suborder_t {
 public:
  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;

  std::uint32_t unit = 0;
  std::int32_t dynamic_arg = 0;
  std::int32_t face_first = 0;
  std::int32_t face_then = 0;
  std::uint32_t partner = 0;
  std::int32_t carried = 0;
  std::int32_t dynamic_arg2 = 0;
  // Let go of at timing point 3.
  std::shared_ptr<void> release;
  std::unique_ptr<split_t> split;
};

}  // namespace ostrel::battle::act
