// The battle world of one dungeon run: the scene core that the "Battle"
// process steps while the player is in a dungeon. It owns what exists only
// while a run lasts: the floor model, the units and floor objects with their
// indexes, the run's seed and random engines, the turn counters, the global
// condition state and the switches the scripts set.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "base/basic_string.h"
#include "battle/battle_fwd.h"
#include "battle/board/cell_index.h"
#include "battle/board/unit_map.h"
#include "battle/distributer.h"
#include "battle/logic/rules.h"
#include "battle/use_request.h"
#include "battle/stratum/implement.h"
#include "battle/world/unit_registry.h"
#include "battle/unit/valet_unit.h"
#include "core/has_3d.h"
#include "core/has_adv.h"
#include "core/process_wrapper.h"
#include "core/stepping_core.h"
#include "data/data_fwd.h"
#include "data/xorshift.h"
#include "interface/implement.h"

namespace ostrel::battle {

class main_t;

// The program's data version: advanced whenever the data behind the hit
// table change (valets made and gone among them).
extern std::int32_t data_version;

// The current floor: floor word, serial, level, style, row and built size.
struct floor_record_t {
  std::uint32_t floor_word = 0;
  std::uint32_t serial = 0;
  std::uint32_t level = 0;
  std::uint32_t style = 0;
  const info::floorinf_t* row = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// What the current floor model was built from, so that a restored battle
// rebuilds the same floor: type 1 from a room key, type 2 from a size.
struct stratum_source_t {
  std::int32_t type = 0;
  std::int32_t version = 2;
  std::int32_t room_key = 0;
  std::int16_t width = 0;
  std::int16_t height = 0;
  basic_string_t name;
};

// The valets' act-order key: keys not held back come first, then by number.
struct act_key_t {
  std::uint32_t number = 0;
  bool held_back = false;
  friend bool operator<(const act_key_t& a, const act_key_t& b) {
    if (a.held_back != b.held_back) return !a.held_back;
    return a.number < b.number;
  }
  friend bool operator==(const act_key_t&, const act_key_t&) = default;
};

class system_t : public core::stepping::core_t, public core::has_3d_t, public core::has_adv_t {
 public:
  // The global condition state: five flag words (0 combined, 1 to 4 fixed),
  // the listed conditions and the optional records.
  struct state_t {
    struct alert_t {
      std::int32_t count = 0;
      float rate = 0.0f;
      std::int32_t value = 0;
    };
    struct stop_the_world_t {
      std::int32_t count = 0;
      std::shared_ptr<void> handle;
    };

    std::array<std::uint32_t, 5> flags{};
    std::uint32_t& fixed1 = flags[1];
    std::uint32_t& fixed2 = flags[2];
    std::vector<std::pair<std::int32_t, std::uint32_t>> condition_list;
    std::uint32_t& fixed3 = flags[3];
    std::uint32_t& fixed4 = flags[4];
    std::uint32_t& combined = flags[0];
    bool debug_flag = false;
    std::unique_ptr<alert_t> alert;
    std::unique_ptr<std::int32_t> loss;
    std::unique_ptr<float> darkness;
    std::unique_ptr<stop_the_world_t> stop_the_world;
    std::int32_t turn_stop = 0;
    // -1 once a sacrifice fell on the player's side.
    std::int32_t sacrifice = 0;
    std::int32_t last_value = 0;
    // The level of the floor map the detection effects last set (0: none);
    // forgetting the map clears it.
    std::int32_t map_level = 0;

    // Word 0 = the four fixed words and every listed condition's flags.
    void merge_flags();
  };

  struct race_distributer_t : hitcheck_distributer_t<void> {};

  // A floor-row cache of the offset floors.
  struct floor_cache_t {
    const info::floorinf_t* row = nullptr;
    bool valid = false;
  };

  struct warning_t {
    std::int32_t a = 0, b = 0, c = 0;
    std::int32_t stage = -1;
    bool flag = false;
  };

  system_t(const std::shared_ptr<core::core_t>& self, bool resumed, bool mp_raised);
  ~system_t() override;

  double step_rate() override;
  // The run ran out of work. When it ended with a result (a way out taken,
  // an escape, a defeat), the "Script" process that waits under the body
  // goes on top, so the scripts read the result and go on.
  void on_sleep() override;

  // Fills floor_seed from the game variables (construction only).
  void seed_floor();
  // An engine seeded from floor_seed: first word 0xCBBF7A44, second word
  // w[k & 3] rotated left by (k & 31), then d steps.
  Xorshift::xorshift_t<64> seeded_engine(std::uint32_t k, std::uint64_t d) const;
  void roll_floor_condition(const floor_record_t& record);
  bool any_alive();
  std::int32_t scaled_amount(std::int32_t base, bool boss_alive);
  std::int32_t scaled_config_amount(std::int32_t config_id);
  std::int32_t scaled_unit_amount();
  // The floor's stage rank as the scripts report it: asked once, at least 1.
  std::int32_t stage_rank();
  // Makes the floor's enemy table (both engines from the seed, selector 1).
  race_distributer_t& make_enemy_table();
  // The unit of a serial in the unit list, or null.
  std::shared_ptr<unit::unit_t> unit_by_serial(std::uint32_t serial) const;

  // ---- the unit registry (alive: HP of at least 1) ----
  std::shared_ptr<unit::player_unit_t> active_player();
  std::int32_t active_player_serial();
  bool unit_exists(std::int32_t valet_id, bool alive_only) const;
  std::shared_ptr<unit::unit_t> find_unit(std::int32_t valet_id, bool alive_only) const;
  bool any_unit_left(bool alive_only);
  std::int32_t count_alive_acting();
  std::vector<std::shared_ptr<unit::npc_unit_t>> collect_acting_units();
  std::shared_ptr<unit::unit_t> first_acting_unit(bool alive_only);
  std::shared_ptr<unit::unit_t> first_alive_or_player();
  std::shared_ptr<unit::unit_t> next_acting_unit(const unit::unit_t& u, bool alive_only);
  std::shared_ptr<unit::unit_t> previous_acting_unit(const unit::unit_t& u, bool alive_only);
  act_key_t act_order_key(const unit::unit_t& u) const;
  // Over the living companions that count as party members (their race flag
  // or passive 134): whether there is one, and whether one carries the
  // skill of the record (the walk stops there).
  struct companion_flags_t {
    bool found_any = false;
    bool found_named = false;
  };
  void companion_use_query(companion_flags_t& flags, const info::skillinf_t& record);
  // Whether a companion, alive or not, carries condition 0x24000028.
  bool companion_has_condition();
  const std::vector<stratum::grid_no>& boss_cells();
  const std::vector<stratum::grid_no>& marked_cells();
  bool any_cell_marked(const stratum::rect_t& r);
  // One (unit row id, 0, kind) entry when the active player reacts.
  std::vector<std::tuple<std::uint32_t, std::int32_t, std::int32_t>> player_event(std::int32_t kind);
  // The trap of the floor whose pending state has the highest priority, with
  // the record it makes of the start; the short form starts from no result.
  pending_trap_t pending_trap_trigger(const trap_trigger_t& start);
  pending_trap_t pending_trap_trigger();
  void show_unit(const unit::unit_t& u);
  // Marks the AI memory of every enemy on the floor as alerted.
  void alert_enemies();

  // The walks over acting_units: expired entries are erased only by the
  // outermost walk; each visited unit is held for its visit.
  bool has_living_acting_unit();
  void each_acting_unit(const std::function<void(const std::shared_ptr<unit::unit_t>&)>& function, bool alive_only);
  using acting_iterator = std::map<act_key_t, std::weak_ptr<unit::unit_t>>::iterator;
  acting_iterator find_entry_of_unit(acting_iterator first, acting_iterator last, const unit::unit_t& u);

  // ---- the valets' act order ----
  void register_in_act_order(const std::shared_ptr<unit::valet_unit_t>& u);
  void add_to_act_order(const std::shared_ptr<unit::valet_unit_t>& u);
  void register_valets(std::vector<std::shared_ptr<unit::valet_unit_t>> list);
  void renumber_act_order();

  // ---- factories: build an object; callers enter it in the indexes ----
  static std::shared_ptr<unit::player_unit_t> make_player_unit(const unit::unit_args_t& args);
  static std::shared_ptr<unit::enemy_unit_t> make_enemy_unit(const unit::enemy_args_t& args);
  static std::shared_ptr<unit::valet_unit_t> make_valet_unit(const unit::valet_args_t& args);
  static std::shared_ptr<unit::lower_t> make_lower(const unit::object_args_t& args, stratum::point_t cell);
  static std::shared_ptr<unit::ltrap_t> make_ltrap(const unit::object_args_t& args, stratum::point_t cell,
                                                   std::int32_t no, bool ext, std::int32_t rem);
  static std::shared_ptr<unit::litem_t> make_litem(const unit::object_args_t& args, stratum::point_t cell,
                                                   const data::item_t& item);
  // Removes every player unit but `keep` from the unit list; the removal of
  // each one's actor is handed to `removed`.
  void drop_other_players(const unit::unit_t& keep, const std::function<void(std::uint32_t serial)>& removed);

  // The first two steps of the world's end.
  void release_survivors(std::set<std::int32_t>& active_valets);
  void backup_resources();

  const info::difficultyinf_t* difficulty = nullptr;
  std::uint32_t floor_seed[4] = {0, 0, 0, 0};
  state_t state;
  stratum::holder_t stratum;
  std::int32_t stratum_cell = 1;
  std::unique_ptr<std::set<std::int32_t>> marked_serials;
  std::weak_ptr<unit::unit_t> active_player_cache;
  std::map<act_key_t, std::weak_ptr<unit::unit_t>> acting_units;
  std::int32_t acting_walks = 0;
  std::map<std::int32_t, act_key_t> unit_order_map;
  std::map<std::int32_t, std::weak_ptr<unit::unit_t>> valets_by_id;
  // Walks valets_by_id in id order; the outermost walk erases the entries of
  // valets that are gone, a nested one leaves them.
  void for_each_valet(const std::function<void(unit::unit_t& valet)>& operation);
  std::int32_t valet_walks = 0;
  std::map<std::int32_t, std::weak_ptr<unit::unit_t>> objects_by_serial;
  floor_record_t floor_record;
  std::uint32_t floor_condition = 0;
  std::weak_ptr<main_t> main_node;
  Xorshift::xorshift_t<64> locate_random;
  Xorshift::xorshift_t<64> trap_random;
  Xorshift::xorshift_t<64> relocate_random;
  std::unique_ptr<race_distributer_t> enemy_table;
  std::shared_ptr<std::int32_t> init_token;
  std::shared_ptr<std::int32_t> run_token;
  // Made by the first move command; the actors get weak references to it.
  std::shared_ptr<std::int32_t> movement_token;
  bool setup_pending;
  bool mp_raised;
  std::unique_ptr<std::vector<stratum::grid_no>> boss_cells_cache;
  std::unique_ptr<std::vector<stratum::grid_no>> marked_cells_cache;
  warning_t warning;
  std::set<std::int32_t> lyki_ids;
  std::set<std::int32_t> lyriki_ids;
  std::int32_t stage_rank_cache = 0;
  floor_cache_t item_floor, trap_floor, youkon_floor, youriki_floor;
  unit_map_t units;
  cell_index_t cell_index;
  // With "BtlExclamation": enemies that went out of sight, enemies newly
  // spotted, and the token the exclamation over the player waits for (the
  // presentation holds the copies).
  std::set<std::int32_t> out_of_sight_ids;
  std::set<std::int32_t> spotted_ids;
  std::weak_ptr<std::int32_t> spotted_token;
  Xorshift::xorshift_t<64> item_random;
  Xorshift::xorshift_t<64> acquire_random;
  Xorshift::xorshift_t<64> bomb_random;
  Xorshift::xorshift_t<64>& trap_random_ref = trap_random;
  std::uint32_t main_values[2] = {0, 0};
  std::uint32_t pc_turn = 1;
  std::uint32_t ex_turn = 0;
  std::uint32_t en_turn = 1;
  std::uint32_t tw_turn = 0;
  bool first_turn_flag = true;
  bool second_turn_flag = true;
  std::int32_t general_value = -1;
  floor_record_t& current_floor = floor_record;
  std::int32_t win_state = 0;
  std::int32_t win_value = 0;
  bool zako_reserved = false;
  std::int32_t mutant_reserved = 0;
  bool mutant_done = false;
  state_t& conditions = state;
  bool floor_intro_pending = true;
  bool resumed;
  std::unique_ptr<std::deque<std::int32_t>> hit_queue;
  std::deque<std::shared_ptr<void>> pending;
  bool zako_kotodama = true, boss_kotodama = true;
  bool zako_youkon = true, boss_youkon = true;
  bool zako_youriki = true, boss_youriki = true;
  bool finish_asap = false;
  bool save_disabled = false;
  std::shared_ptr<void> input_handle;
  std::int32_t input_values[3] = {0, 0, 0};
  std::int64_t input_value64 = 0;
  bool en_is_one = true;
  std::vector<std::weak_ptr<unit::unit_t>> bosses;
  std::shared_ptr<void> look_handle;
  double stop_chance;
  stratum_source_t stratum_source;
  // The floor's rule switches (bit 1: skills cost no MP).
  struct floor_settings_t {
    std::uint32_t flags = 0;
    // Damage factors for defenders with a hostile byte and for the others.
    float hostile_damage = 1.0f;
    float other_damage = 1.0f;
    // The chance that a special enemy leaves a goods item when it falls: the
    // default, then one each for the floor codes 0x25100008 to 0x2510000A.
    float goods_chance[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Bit 0: the floor's map cannot be forgotten; bit 0x400: a step's TP
    // cost grows by btConfig 100.
    std::uint32_t map_flags = 0;
    // A step's TP cost, once scaled, is at least the minimum; the cost rate
    // (0: none) scales it.
    std::int32_t min_step = 0;
    float step_cost_rate = 0.0f;
  } floor_settings;
  // While set, hostile units cannot act and nothing spawns.
  bool frozen = false;
  // What uses asked the turn to run after them (counters, reactions, follow
  // uses), first in, first out; the turn drains it. Not saved: it is empty
  // between turns.
  std::deque<logic::use_request_t> use_requests;
  // The serials a passer-by woke: each gets an AI turn at the next phase
  // entry of the turn, then the queue goes. Not saved.
  std::unique_ptr<std::deque<std::int32_t>> wake_queue;
  // While set, no floor spawn happens and no spawn countdown runs.
  bool spawn_lock = false;
  // A countdown to an alert: the spawn interval is timed by the factor and
  // each spawn takes the extra count until the turns run out.
  struct spawn_countdown_t {
    std::int32_t turns = 0;
    float factor = 1.0f;
    std::int32_t extra = 0;
  };
  std::unique_ptr<spawn_countdown_t> spawn_countdown;
  // The cell at which the player was last tested for floor objects.
  std::int32_t last_player_cell = -1;
  // The units captured on this floor, as (actor id, cell number) notes that
  // the capture flow turns into the scripts' "capture" events; saved with the
  // battle, so a capture the scripts have not heard of survives a reload.
  std::vector<std::pair<std::int32_t, std::uint32_t>> capture_notes;
  // How many units this run captured.
  std::int32_t capture_count = 0;
  // An object whose presentation ends with the next use that reaches a
  // target (the use's order discards it).
  std::shared_ptr<void> pending_discard;
  // The turn counter the use rules compare, and the last use that followers
  // answered.
  std::uint32_t turn_number = 0;
  logic::last_use_t last_use;
  // The player's TP step: the step costs added since TP last fell.
  std::int32_t step_accumulator = 0;
  // The TP step's switches: with the step-factor byte set (unless the mode
  // byte is 2) the step counter falls by the doubled step value instead of
  // regenerating; a heavy step costs btConfig 99 more.
  std::uint8_t mode_byte = 0;
  std::uint8_t step_factor = 0;
  bool heavy_step = false;
  // While set, a use passes over the units standing on its user's cell.
  bool own_cells = false;
  // The battle screen, and the facade every presentation order calls.
  std::shared_ptr<Interface::implement_t> facade;
  Interface::interface_t* interface = nullptr;
  // The battle screen this world presents on (unless a test gave another).
  std::shared_ptr<Interface::implement_t> make_screen();
  // The turn code, the action rules and the ranges this world asks (tests
  // give a world a recording double through the rules maker).
  logic::rules_t rules = logic::rules_maker_slot().get().make(*this);

 private:
  double boss_factor_ = -1.0;
  std::int32_t stage_factor_k_ = -1;
  double stage_factor_ = 1.0;
};

// Builds the battle world in one allocation with its own shared reference
// available to the constructor.
std::shared_ptr<system_t> make_system(bool resumed, bool mp_raised);

// Makes the presentation facade of a new world.
using facade_maker_t = std::function<std::shared_ptr<Interface::implement_t>(system_t& world)>;
// The one way to give new worlds another facade, for tests and benchmarks
// (the recording double, the neutral facade of their own advancers). Null:
// every world makes the battle screen. The test main puts it back after
// every test.
void set_facade_maker(facade_maker_t maker);

// What the "Battle" process calls once to build its body.
process::factory_t system_factory(bool resumed, bool mp_raised);

// The running battle world, or null.
system_t* running_system();

// The stage rank the scripts report for a dungeon id: (called, value).
struct stage_rank_answer_t {
  bool ok = false;
  bool number = false;
  std::int32_t value = 0;
};
stage_rank_answer_t get_stage_rank(std::int32_t dungeon_id);

// The floor's stage field record: the stage's own record or the default
// one; found is 1 in either case.
struct terrain_t {
  stratum::fieldinf_t field{};
  std::uint8_t found = 0;
};
terrain_t floor_terrain(const info::floorinf_t& row);

}  // namespace ostrel::battle
