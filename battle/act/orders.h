// The standalone orders: what the rules write into each when they build
// it. Running one pushes its commands behind `after` and answers beside
// (later orders of its units start with it) or in line (they wait for it).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "base/basic_string.h"
#include "battle/act/order.h"
#include "battle/act/participants.h"

namespace ostrel::battle::act {

// The unit whose actor an order shows.
struct has_target_t {
  std::uint32_t target = 0;
};

// What an actor's footer shows: the text when it is not empty, else the
// figures.
struct footer_value_t {
  basic_string_t text;
  double hp = std::numeric_limits<double>::quiet_NaN();
  double max_hp = 0.0;
  std::int32_t danger = 0;
};

// A unit and the token of its fade request.
struct hidden_entry_t {
  std::uint32_t serial = 0;
  std::weak_ptr<void> token;
};

// ---- visibility and markers ------------------------------------------------------

// The fade request a show or hide order hands to the actor's fader.
struct fade_request_t {
  std::weak_ptr<void> token;
  bool flag1 = false;
  bool flag2 = false;
  std::int32_t mode = 0;
};

class hide_t : public toppable_t, public has_target_t, public fade_request_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;
};

class show_t : public toppable_t, public has_target_t, public fade_request_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;
};

class hides_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::vector<hidden_entry_t> entries;
  bool flag1 = false;
};

class marker_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::set<std::uint32_t> markers;
};

class marker_blind_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  bool blind = false;
};

class upd_marker_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  bool with_value = false;
  std::int32_t value = 0;
};

// ---- gauges, pop-ups and levels --------------------------------------------------

class pop_hp_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  // Its danger is not read.
  hp_ex hp;
  area_t area{0, 0, 0, 0};
  bool damage = false;
  double delay = 0.0;
};

class change_hp_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  hp_ex hp;
  area_t area{0, 0, 0, 0};
  bool is_player = false;
  bool is_valet = false;
  bool pop = false;
  double delay = 0.0;
};

class change_tp_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::int32_t tp = 0;
  std::int32_t tp_max = 0;
};

class change_dp_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::int32_t dp = 0;
};

class change_valet_turn_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;
};

class change_lv_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::int32_t level = 0;
  double hp = 0.0;
  double max_hp = 0.0;
  std::int32_t levels_gained = 0;
  area_t area{0, 0, 0, 0};
  std::int32_t danger = 0;
  bool is_player = false;
  bool is_valet = false;
  bool pop_flag = false;
  // 0 no presentation step, -1 no focus return, else the unit that gets
  // the focus back.
  std::int32_t focus = 0;
};

class flash_unit_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;
};

// ---- death and removal -------------------------------------------------------------

class dead_anime_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  double delay = 0.0;
};

class dead_to_hide_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::int32_t data_id = 0;
  area_t area{0, 0, 0, 0};
  // No script event.
  bool silent = false;
  bool result_flag = false;
  // Vanishes at once, without death motion or script event.
  bool instant = false;
  std::int32_t reason = 0;
};

class dead_to_hide_like_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::int32_t data_id = 0;
  bool animate = true;
  bool instant = false;
  double delay = 0.0;
};

class del_unit_actor_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;
};

// ---- arrival, looks and state -------------------------------------------------------

// Adds a unit's actor as the unit stood when the order was made.
class base_add_unit_actor_t {
 public:
  base_add_unit_actor_t() = default;
  explicit base_add_unit_actor_t(unit_place_t place) : place(std::move(place)) {}
  virtual ~base_add_unit_actor_t() = default;

  // Runs `add` with the unit put back where the place records it, then
  // puts the unit back as it was (also when `add` throws, which is logged).
  // Nothing happens once the unit is gone.
  void with_unit_placed(const std::function<void(unit::unit_t&)>& add) const;

  unit_place_t place;
};

// Queues the creation of the unit's actor behind `after`; returns the
// creation's handle.
handle_t push_unit_actor(const handle_t& after, unit::unit_t& unit, Interface::interface_t& facade);

class add_unit_actor_t : public toppable_t, public base_add_unit_actor_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  // 1 drops in, others appear in place.
  std::int32_t appear = 0;
};

class modify_actor_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::uint32_t serial = 0;
  area_t area{0, 0, 0, 0};
  // Transforms even while the actor is busy.
  bool force = true;
  std::int32_t look = 0;
  float look_value = 0.0f;
  // Carried; nothing reads it.
  bool look_flag = false;
  bool quiet = false;
  bool fast = false;
  std::int32_t marker = 0;
  footer_value_t footer;
};

class actor_condition_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::vector<std::int32_t> conditions;
  std::vector<Interface::aura_request_t> condition_extras;
};

class change_aura_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::int32_t aura = 0;
  float aura_value = 0.0f;
  bool aura_flag = false;
};

class footer_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  basic_string_t text;
};

class end_hug_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t dir = 0;
};

class mirror_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::int32_t carried = 0;
  area_t area{0, 0, 0, 0};
};

// ---- speech, single effects and item pop-ups ------------------------------------------

class speak_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::shared_ptr<Interface::voice_list_t> voices;
};

class se_speak_t : public toppable_t, public has_target_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  basic_string_t se_name;
  Interface::voice_list_t voices;
};

class singly_od : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::int32_t singly = 0;
  std::int32_t carried = 0;
  area_t from{0, 0, 0, 0};
  std::uint32_t serial = 0;
  area_t to{0, 0, 0, 0};
  double delay = 0.0;
};

class pop_item_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::int32_t item = 0;
  stratum::point_t cell{0, 0};
  bool flag = false;
};

// ---- battle-wide overlays -------------------------------------------------------------

class show_alert_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  bool on = false;
};

class show_loss_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  bool on = false;
};

class show_dark_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  float darkness = 0.0f;
  std::int32_t dark_mode = 1;
};

class restore_the_world_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  bool flag = false;
};

// A companion's panel as the cockpit adds it.
struct valet_cockpit_data_t {
  std::int32_t data_id = 0;
  // The first word of the companion's valet record.
  std::int32_t valet_no = 0;
  double hp = 0.0;
  double max_hp = 0.0;
  std::uint32_t serial = 0;
  std::int32_t panel_value = 0;
  bool panel_flag = false;
};

class add_valet_cockpit_t : public toppable_t, public valet_cockpit_data_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;
};

// ---- moves and stills --------------------------------------------------------------------

class move_t : public busiable_t {
 public:
  void run(run_context_t& context) override;
  // The seconds of the step; a step of the player's unit sets the streak.
  double step_time();

  std::uint32_t serial = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t dir = 0;
  // NaN: the automatic step time.
  double duration = std::numeric_limits<double>::quiet_NaN();
  bool is_player = false;
  bool is_valet = false;
  bool busy_token = false;
  std::int32_t speed_mode = 0;
  // The unit whose actor gets the focus before the step (0: none).
  std::uint32_t focus = 0;
};

class still_t : public busiable_t {
 public:
  void run(run_context_t& context) override;

  std::uint32_t serial = 0;
  // -1 keeps the facing.
  std::int32_t dir = -1;
};

}  // namespace ostrel::battle::act
