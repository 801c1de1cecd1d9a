/*
 * Carries out one use of a skill or item from start to end. execute_use builds a use_engine_t
 * whose run() fixes the rows and the facing, opens the order, finds the cells and targets, builds
 * the actions from the effect rows and lets them compute on each target, then settles follow-ups,
 * costs and the item count. The order is the shared result: the steps write their log lines,
 * suborders and subjects into it. Each stage reads fields that earlier ones filled: targets need
 * the cell groups, and the actions need the user's snapshot and the targets.
 */
#include "battle/logic/rules.h"
#include "battle/logic/use/use_engine.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/stable_sort.h"
#include "battle/act/action.h"
#include "battle/board/cell_index.h"
#include "battle/btSystem.h"
#include "battle/logic/act_user.h"
#include "battle/logic/action.h"
#include "battle/logic/effects/belongings/item_loss_actions.h"
#include "battle/logic/effects/moves/movement_actions.h"
#include "battle/logic/range/range_effect_area.h"
#include "battle/logic/range/range_effect_cells.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/use/action_factory.h"
#include "battle/logic/use/use_entries.h"
#include "battle/logic/use/use_follow_ups.h"
#include "battle/logic/use/use_passive_steps.h"
#include "battle/logic/use/use_reactions.h"
#include "battle/logic/use/use_side_effects.h"
#include "battle/logic/use_context.h"
#include "battle/logic/warping.h"
#include "battle/stratum/grid.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/btText.h"
#include "data/dung2_record.h"
#include "data/dungeon_record.h"
#include "data/effect_rows.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_tables.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

using units_t = std::vector<std::shared_ptr<unit::unit_t>>;

constexpr std::int32_t unit_drawn_f6 = 0x220000F6;
constexpr std::int32_t unit_drawn_f7 = 0x220000F7;

// The motion a row is shown with: its display word, or, where that word is
// the "this row" mark, the row's own id.
constexpr std::int32_t display_own_id = 0x23FFFFFF;
std::int32_t display_id(const info::skillinf_t& row) {
  const std::int32_t word = row_field<std::int32_t>(&row, 8);
  return word == display_own_id ? row.id : word;
}

// The use lines of group 1 of the text table.
enum use_line_t : std::int32_t {
  line_alternative = 151,
  line_chosen_cells = 152,
  line_announced = 153,
  line_item_named = 154,
  line_own_row = 155,
  line_deferred = 203,
  line_party_use = 229,
  line_other_use = 230,
  line_object_missed = 241,
  line_note_260 = 260,
  line_note_261 = 261,
};

std::uint8_t flag_byte(const info::skillinf_t* row, int n) {
  return row_field<std::uint8_t>(row, 80 + static_cast<std::size_t>(n));
}
// Bits count from the lowest: byte 4, bit 7 is mask 0x80 of the row's byte 84.
bool flag_bit(const info::skillinf_t* row, int n, int bit) { return (flag_byte(row, n) >> bit) & 1u; }

double squared_distance(stratum::float_point_t a, stratum::float_point_t b) {
  const double dx = static_cast<double>(a.x) - b.x;
  const double dy = static_cast<double>(a.y) - b.y;
  return dx * dx + dy * dy;
}

// One target of the use: its snapshot, its record in the order, and what the
// engine compares after the computes.
struct use_target_t {
  // Held by pointer so that the snapshot keeps its address when targets_ grows or its elements
  // move; the `statuses` lists point at it.
  std::unique_ptr<unit_status_t> status;
  // Null until one_target enters the target in the order.
  act::subject_t* subject = nullptr;
  stratum::rect_t area_at_start{};
  double hp_at_start = 0.0;
  spawn_requests_t spawns;
};

// The chosen cell group: its rectangle, cells and units.
struct chosen_area_t {
  stratum::rect_t rect{};
  offset_list_t cells;
  units_t units;
};

// Picks one group in this order: the fullest one over the named unit, the nearest one with units,
// then the first one, taken without units. With no groups at all the user's own area stands in,
// with no cells.
chosen_area_t choose_area(effect_cells_t& groups, const unit::unit_t& user, const use_context_t& use) {
  chosen_area_t chosen;
  if (groups.areas.empty()) {
    chosen.rect = user.area;
    return chosen;
  }
  const auto take = [&chosen](effect_area_t& g, bool with_units) {
    chosen.rect = g.rect;
    chosen.cells = g.cells;
    if (with_units) chosen.units = g.units;
  };
  if (groups.areas.size() == 1 && groups.areas.front().units.empty()) {
    take(groups.areas.front(), false);
    return chosen;
  }
  // The use names a unit: the group over it with the most units.
  if (const auto named = std::dynamic_pointer_cast<unit::unit_t>(use.target.lock())) {
    effect_area_t* best = nullptr;
    for (auto& g : groups.areas)
      if (!g.units.empty() && area_overlaps(*named, g.rect) && (!best || g.units.size() > best->units.size()))
        best = &g;
    if (best) {
      take(*best, true);
      return chosen;
    }
  }
  const stratum::float_point_t centre = stratum::rect_centre(user.area);
  // Reached when no unit is named or no occupied group covers it. Strictly less keeps the earlier
  // of two equally near groups.
  effect_area_t* best = nullptr;
  double best_distance = 0.0;
  for (auto& g : groups.areas) {
    if (g.units.empty()) continue;
    const double d = squared_distance(stratum::rect_centre(g.rect), centre);
    if (!best || d < best_distance) best = &g, best_distance = d;
  }
  if (best)
    take(*best, true);
  else
    take(groups.areas.front(), false);
  return chosen;
}

// The direction from the target to the user, for a target turning to face
// it: the user's facing turned round when the centres coincide.
std::int32_t facing_toward(const unit::unit_t& target, const unit::unit_t& user) {
  const auto a = stratum::rect_centre(target.area);
  const auto b = stratum::rect_centre(user.area);
  // Equal areas give no direction, so -1 leads to the fallback; a negative result of
  // dir8_of_offset ends there too. Adding 4 of 8 steps is half a turn: a user facing 6 gives (6 +
  // 4) % 8 = 2.
  const std::int32_t d = target.area == user.area ? -1 : dir8_of_offset(b.x - a.x, b.y - a.y);
  return d >= 0 ? d : (user.dir + 4) % 8;
}

// Whether one of the target's passive 139 entries names the used skill: the
// use passes it by.
bool shields_against(const unit::unit_t& target, const info::skillinf_t& main, const info::skillinf_t& row) {
  if (!target.has_passive(139)) return false;
  for (const auto& [entry, count] : target.passive_entries(139))
    if (entry && (entry->args[0] == main.id || entry->args[0] == row.id)) return true;
  return false;
}

// A use line of group 1 with the unit's coloured name in <unit>.
text_args_t use_line(std::int32_t id, const unit::unit_t& unit) {
  text_args_t line(id, 0, text_args_t::use_line_group);
  unit::colored_name(line, unit);
  return line;
}

// The summons (effect types 12, 71 and 75) bring their own targets: a use
// of one runs its hooks even when its area holds nobody.
bool brings_units(const std::vector<const info::skillinf_t*>& rows) {
  return std::any_of(rows.begin(), rows.end(), [](const info::skillinf_t* r) {
    return r->effect_type == 12 || r->effect_type == 71 || r->effect_type == 75;
  });
}

// One instance serves one use. run() calls the steps in a fixed order and they pass their results
// on through the fields below. The arguments and the use context are held by reference and must
// outlive the run.
class use_engine_t {
 public:
  explicit use_engine_t(const use_args_t& args) : a_(args), use_(*args.use), user_(args.unit), world_(*user_->system) {}

  std::int32_t run();

 private:
  void identity();
  void turn();
  void make_order();
  void use_message();
  void log(const text_args_t& line) { push_show_log_at(*order_, line.to_narrow(), 8); }
  void find_area();
  void pick_targets();
  void make_actions();
  void target_pass();
  // The snapshots the before hooks brought become targets of the engine's own.
  void adopt_added_targets();
  void one_target(use_target_t& t, std::vector<unit_status_t*>& statuses, death_context_t& deaths);
  void after_pass(std::vector<unit_status_t*>& statuses, death_context_t& deaths);
  void closing(std::vector<unit_status_t*>& statuses);
  void keep_use_lines(order_list_t& orders) const;
  // The radar look, the item's identification and the thrown object's landing.
  void follow_ups(bool had_effect);
  // One piece of the used item is gone: from the belongings, or off the floor.
  void count_item_down();

  const use_args_t& a_;
  use_context_t& use_;
  std::shared_ptr<unit::unit_t> user_;
  system_t& world_;
  // main_ is the skill used, row_ the one whose effects run, and shown_ the one whose motion is
  // displayed; identity() sets them.
  const info::skillinf_t* main_ = nullptr;
  const info::skillinf_t* row_ = nullptr;
  const info::skillinf_t* shown_ = nullptr;
  bool is_player_ = false;
  bool is_valet_like_ = false;
  stratum::rect_t saved_area_{};
  std::uint8_t turned_ = 0;
  std::int32_t whole_area_ = 0;
  bool include_self_ = false;
  std::shared_ptr<act::action_t> order_;
  std::unique_ptr<unit_status_t> user_status_;
  effect_cells_t groups_;
  chosen_area_t area_;
  std::vector<const info::skillinf_t*> rows_;
  std::vector<use_target_t> targets_;
  actions_t actions_;
  // Taken from the before pass, then raised by one_target: to effective on a hit, to critical on a
  // critical one, and set to ran by some trap uses.
  std::int32_t use_state_ = outcome_none;
  // Becomes 2 once a target gets past the early tests of one_target; the global after hooks
  // receive it.
  std::int32_t result_code_ = 1;
  std::int32_t answer_ = 1;
  follow_cache_t follows_;
  std::vector<stratum::grid_no> user_cells_;
  bool user_cells_made_ = false;
  // The use message waits for the targets (line 203).
  bool deferred_message_ = false;
};

void use_engine_t::identity() {
  main_ = use_.skill;
  row_ = use_.replacement ? use_.replacement : main_;
  shown_ = use_.origin ? use_.origin : row_;
  const auto player = world_.active_player();
  is_player_ = player && static_cast<unit::unit_t*>(player.get()) == user_.get();
  is_valet_like_ = !is_player_ && (party_byte(*user_) & 0x02u) != 0;
  saved_area_ = user_->area;
  turned_ = a_.turned;
  whole_area_ = a_.whole_area;
}

void use_engine_t::turn() {
  const use_turn_flags_t flags = a_.turn_flags ? *a_.turn_flags : use_turn_flags(*user_, use_);
  if (!flags.random_turn) return;
  // One draw is enough for a facing other than the present one: a draw that equals it becomes 7. A
  // user facing 3 who draws 3 ends at 7, and one who already faces 7 cannot draw it.
  std::int32_t d = Xorshift::uniform_int({0, 6}, data::dungeon_section().get_for_update().use_rng());
  if (d == user_->dir) d = 7;
  user_->dir = d;
  turned_ = 1;
  // Makes find_area set include_self_, so this has to happen before that step.
  whole_area_ = 1;
}

void use_engine_t::make_order() {
  order_ = std::make_shared<act::action_t>(world_, *user_, *row_, shown_ != row_ ? shown_ : nullptr, a_.show_flags,
                                           false);
  make_act_user(order_->user, *user_, turned_, a_.participant_mode == 1);
  // Handed out before any effect runs, so the caller has the order even when run() later returns
  // 0.
  if (a_.out_order) *a_.out_order = order_;
  order_->motion_number = display_id(*shown_);
  if (user_->has_passive(112)) apply_passive_112(*user_, *shown_, *order_);
  user_status_ = std::make_unique<unit_status_t>(user_);
}

void use_engine_t::use_message() {
  if ((a_.show_flags & show_use_message) == 0) return;
  auto& texts = data::text_t::instance();
  const basic_string_t& row_text = texts.find(1, row_->id);
  // A text set by the use outranks all the lines below, and is shown even for a row with no text
  // of its own.
  if (use_.text_id != 0) {
    text_args_t line = use_line(use_.text_id, *user_);
    if (flag_bit(row_, 4, 0)) line.set_narrow(text_args_t::str, row_text.c_str());
    log(line);
    return;
  }
  // A thrown object is told by its flight.
  if (row_->effect_type == 1) return;
  if (use_.alt_message == 1) return log(use_line(line_alternative, *user_));
  if (flag_bit(row_, 4, 7)) return log(use_line(line_chosen_cells, *user_));
  if (row_text.empty()) return;
  if (flag_bit(row_, 7, 7)) {
    deferred_message_ = true;
    return;
  }
  std::int32_t id = 0;
  // The first matching flag decides, so a row with byte 4 bit 0 and byte 1 bit 4 both set gets
  // line_own_row. With none set the use stays without a line.
  if (flag_bit(row_, 4, 0))
    id = line_own_row;
  else if (flag_bit(row_, 1, 4))
    id = party_byte(*user_) != 0 ? line_party_use : line_other_use;
  else if (flag_bit(row_, 5, 0))
    id = line_announced;
  else if (flag_bit(row_, 5, 2))
    return log(use_line(line_item_named, *user_).set_narrow(text_args_t::item, row_text.c_str(),
                                                            text_args_t::item_colour));
  if (id != 0)
    log(use_line(id, *user_).set_narrow(text_args_t::skill, row_text.c_str(), text_args_t::skill_colour));
}

void use_engine_t::find_area() {
  const info::skillinf_t* range_row = use_.replacement ? use_.replacement : main_;
  const std::int32_t range_id = row_field<std::int32_t>(range_row, 16);
  // With include_self_ the use counts as having an effect even if it reaches nobody, so its
  // actions are made and its costs are due.
  include_self_ = whole_area_ == 1 || range_id == unit_drawn_f6 || range_id == unit_drawn_f7 || a_.with_self;
  // A forced target replaces the search: one group on the user's own cells, holding just that unit
  // wherever it stands.
  if (a_.forced_target) {
    effect_area_t own;
    own.rect = user_->area;
    own.cells = rect_cells(user_->area);
    own.units = {a_.forced_target};
    groups_.areas.push_back(std::move(own));
    order_->at_user = true;
  } else {
    effect_use_t switches;
    switches.line_check = flag_bit(range_row, 4, 6);
    switches.aimed = include_self_;
    collect_effect_cells(groups_, *main_, {}, switches, *user_, user_->dir, seeded_id_t(range_id, *user_));
    if (main_->effect_type == 1) apply_object_reach(groups_, *user_);
  }
  if (flag_bit(row_, 4, 7) && (party_byte(*user_) & 1u) != 0)
    choose_use_cells(*user_, groups_);
}

void use_engine_t::pick_targets() {
  area_ = choose_area(groups_, *user_, use_);
  for (const auto no : to_grid_nos(area_.cells)) order_->cells.try_emplace(no);
  order_->origin_area = area_.rect;
  // Only the units are moved out: follow_ups reads area_.cells later.
  units_t units = std::move(area_.units);
  // A deferred use message shows unless every target keeps quiet about it.
  if (deferred_message_ && std::any_of(units.begin(), units.end(), [](const auto& u) {
        return !u->data || (u->data->flags69 & 0x02u) == 0;
      }))
    log(use_line(line_deferred, *user_));
  // The pending object is handed to the suborder here; with no units and include_self_ false it
  // stays pending in the world.
  if ((!units.empty() || include_self_) && world_.pending_discard)
    order_->suborders.push_back(
        std::make_unique<act::discard_object_t>(flag_bit(row_, 4, 7) ? 3 : 2, std::move(world_.pending_discard)));
  // Nearest first; the comparator is a plain less on doubles, kept safe
  // against NaN centres by the bounded sort.
  const stratum::float_point_t centre = stratum::rect_centre(user_->area);
  // Units at equal distance keep the order of their group; one_target later handles them in this
  // order unless an attack row or the before pass changes it.
  bounded_stable_sort(units, [centre](const auto& x, const auto& y) {
    return squared_distance(stratum::rect_centre(x->area), centre) <
           squared_distance(stratum::rect_centre(y->area), centre);
  });
  if (flag_bit(row_, 3, 4)) std::reverse(units.begin(), units.end());
  targets_.reserve(units.size());
  for (auto& u : units) {
    use_target_t t;
    // Taken before any action exists, because one_target and the reactions compare against these
    // starting values.
    t.area_at_start = u->area;
    t.hp_at_start = u->hp();
    t.status = std::make_unique<unit_status_t>(u);
    targets_.push_back(std::move(t));
  }
}

void use_engine_t::make_actions() {
  const info::skillinf_t* object_row = main_->effect_type == 1 ? main_ : nullptr;
  bool contains_attack = false;
  bool needs_inflict = false;
  for (const info::skillinf_t* r : rows_) {
    auto action = a_.maker ? a_.maker(order_.get(), *user_status_, use_, *r, object_row)
                           : make_action(order_.get(), *user_status_, use_, *r, object_row);
    if (action)
      actions_.push_back(std::move(action));
    if (r->effect_type == 2) {
      // Only the first attack row decides: with bit 0 clear in the first and set in the second, no
      // inflict action is added.
      if (!contains_attack) needs_inflict = (row_field<std::uint32_t>(r, 32) & 1u) != 0;
      contains_attack = true;
    }
  }
  const auto add = [this](std::unique_ptr<action_t> action) {
    if (action) actions_.push_back(std::move(action));
  };
  // The added actions follow those of the rows, and one_target runs actions in list order, so they
  // meet a target the rows may already have changed.
  if (needs_inflict) add(make_inflict(order_.get(), *user_status_, use_, inflict_row(), object_row));
  const bool bad_condition = user_->has_passive(114) || std::any_of(targets_.begin(), targets_.end(), [](auto& t) {
                               return t.status->unit->has_passive(114);
                             });
  if (bad_condition) add(make_bad_condition(order_.get(), *user_status_, use_, object_row));
  if (user_->has_passive(120)) add(make_hug_condition(order_.get(), *user_status_, use_, object_row));
  // Units with a zero party byte and object rows get no automatic capture. It is marked sure only
  // when an attack row is present and party bit 0 is set; a unit with party byte 2 gets it unsure.
  if (party_byte(*user_) != 0 && !object_row)
    add(make_auto_capture(order_.get(), *user_status_, use_, object_row,
                          contains_attack && (party_byte(*user_) & 1u) != 0));
}

// Handles one target from its hit decision through the actions and reactions to its death. A
// target with `compute` false still goes through the later steps, but no action computes on it.
void use_engine_t::one_target(use_target_t& t, std::vector<unit_status_t*>& statuses, death_context_t& deaths) {
  unit_status_t& status = *t.status;
  unit::unit_t& target = *status.unit;
  // In the world's own-cells mode a use passes over whatever stands on the
  // user's cell.
  const stratum::rect_t user_cell{user_->area.x0, user_->area.y0, user_->area.x0 + 1, user_->area.y0 + 1};
  // The two tests are exclusive: with own_cells set, having fallen does not exclude a target here,
  // and the user counts as a single cell even if its area is larger.
  const bool excluded = world_.own_cells ? area_overlaps(target, user_cell) : status.has_fallen();
  // Entered before the tests, so a spared target also makes order_->targets nonempty, and run()
  // then counts the use as having had an effect.
  act::subject_t& subject = order_->targets.emplace_back(target);
  t.subject = &subject;
  const bool trap_use = use_.trigger_trap.serial != 0;

  bool compute = true;
  if (trap_use && !use_.enabled) {
    subject.hits = hit_not_affected;
    subject.forced_miss = true;
    compute = false;
  } else if (excluded || passive_116_filter(*user_, target, main_->id, a_.filter_116) ||
             passive_130_filter(*user_, target, main_->id, a_.filter_130)) {
    subject.hits = hit_not_affected;
    compute = false;
  } else {
    result_code_ = 2;
    if (actions_.empty()) {
      subject.hits = hit_missed;
    } else if (shields_against(target, *main_, *row_)) {
      subject.hits = hit_missed;
      compute = false;
    } else {
      subject.hits = decide_hit_state(actions_, status);
    }
  }
  // Raises only from none, so an outcome set by the before pass or an earlier target is kept.
  if (use_state_ == outcome_none && subject.hits >= hit_hit) use_state_ = outcome_effective;
  if (status.flags[note_260])
    log(use_line(line_note_260, target));
  else if (status.flags[note_261])
    log(use_line(line_note_261, target));

  bool applied = false;
  if (compute) {
    for (const auto& action : actions_) {
      if (!action->accepts(status)) continue;
      if (!rides_along(*action)) applied = true;
      // The target turns at most once here, for the first action that reports true and whose
      // record is blocking; a turn_dir of 0 or above stops later ones. A user who is its own
      // target does not turn.
      if (action->compute_with(subject, status, statuses) && subject.turn_dir < 0 && &target != user_.get() &&
          info::condition_is_blocking(*action->record)) {
        target.dir = facing_toward(target, *user_);
        subject.turn_dir = target.dir;
      }
    }
  }
  if (subject.hits >= hit_critical) use_state_ = outcome_critical;
  if (flag_bit(row_, 2, 1) && subject.hits < hit_hit && main_->effect_type == 1)
    log(use_line(line_object_missed, target)
            .set_narrow(text_args_t::item, data::text_t::instance().find(1, row_->id).c_str(),
                        text_args_t::item_colour));
  // The player remembers whom a marking row reached during this use.
  if (applied && is_player_ && flag_bit(row_, 3, 2))
    static_cast<unit::player_unit_t*>(user_.get())->marks.insert(static_cast<std::int32_t>(target.serial));

  if (trap_use && compute) {
    // One action whose record lacks byte 4 bit 2 is enough. Its compute has already had its turn
    // by now; what changes is the outcome and that the target is shown as a forced miss.
    const bool unflagged = std::any_of(actions_.begin(), actions_.end(),
                                       [](const auto& action) { return !rides_along(*action) && !flag_bit(action->record, 4, 2); });
    if (unflagged) {
      use_state_ = outcome_ran;
      subject.hits = hit_not_affected;
      subject.forced_miss = true;
    }
  }

  // Positive for lost hp: 50 at the start and 38 now give 12, while a healed target gives a
  // negative number.
  const double change = t.hp_at_start - target.hp();
  if (!use_.item && !trap_use) {
    target_reaction_args_t reaction;
    reaction.user = user_;
    reaction.target = status.unit;
    reaction.use = &use_;
    reaction.area_at_start = t.area_at_start;
    reaction.change = change;
    reaction.follows = &follows_;
    queue_target_reactions(reaction);
  }

  // A loud row makes the target remember where the user stood.
  if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&target); npc && flag_bit(row_, 4, 5) && user_->is_visible()) {
    if (!user_cells_made_) {
      user_cells_ = to_grid_nos(rect_cells(user_->area));
      user_cells_made_ = true;
    }
    for (const stratum::grid_no cell : user_cells_)
      push_recent(npc->get_ai().exit_memory, static_cast<std::int32_t>(cell), 4);
  }

  act::user_t& participant = order_->user;
  spawn_target_t spawn{&status, &t.spawns};
  if (t.spawns.split) apply_split_spawn(*order_, participant, spawn);
  if (!t.spawns.divide.empty()) apply_divide_spawn(*order_, participant, spawn);
  if (t.spawns.multiply) apply_multiply_spawn(*order_, participant, spawn);

  const bool died = settle_death(deaths, subject, *user_, status.unit, false, false);
  if (!died && change > 0.0) {
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&target); npc && (hostile_byte(target) != 0 || is_companion(target)))
      npc->get_ai().attacker = user_->serial;
  }
}

void use_engine_t::after_pass(std::vector<unit_status_t*>& statuses, death_context_t& deaths) {
  // A hook is given all statuses and may hurt any of them, so deaths are settled after each hook,
  // not once at the end. Targets that never entered the order have no subject and are skipped.
  for (const auto& action : actions_) {
    auto* hook = dynamic_cast<has_global_after_compute_t*>(action.get());
    if (!hook) continue;
    hook->global_after_compute(statuses, result_code_);
    for (auto& t : targets_)
      if (t.subject) settle_death(deaths, *t.subject, *user_, t.status->unit, false, false);
  }
}

void use_engine_t::adopt_added_targets() {
  // target_pass collects pointers into targets_ only after this step, since push_back may move the
  // elements.
  for (const auto& action : actions_) {
    auto* hook = dynamic_cast<has_global_before_compute_t*>(action.get());
    if (!hook) continue;
    for (auto& status : hook->take_added_targets()) {
      use_target_t t;
      t.area_at_start = status->unit->area;
      t.hp_at_start = status->unit->hp();
      t.status = std::move(status);
      targets_.push_back(std::move(t));
    }
  }
}

void use_engine_t::target_pass() {
  std::vector<unit_status_t*> statuses;
  statuses.reserve(targets_.size());
  for (auto& t : targets_) statuses.push_back(t.status.get());
  for (const auto& action : actions_)
    if (action->record->effect_type == 2 && (row_field<std::uint8_t>(action->record, 33) & 0x10u) != 0)
      order_attack_targets(statuses, *action->record);

  // An assignment, so it has to come before one_target, whose own outcome it would overwrite.
  use_state_ = run_before_pass(actions_, statuses);
  adopt_added_targets();

  death_context_t deaths;
  deaths.world = &world_;
  deaths.order = order_.get();
  deaths.row = row_;
  deaths.main_row = main_;
  // The statuses may have been reordered: walk the targets in their order.
  std::vector<use_target_t*> order;
  // A snapshot missing from `statuses` is not visited, so an adopted target is handled only if its
  // snapshot is in that list by now.
  for (unit_status_t* s : statuses)
    for (auto& t : targets_)
      if (t.status.get() == s) order.push_back(&t);
  for (use_target_t* t : order) one_target(*t, statuses, deaths);
  after_pass(statuses, deaths);
  closing(statuses);
  // Needs both a foe's death in this use and no living hostile left, so a use on an already
  // cleared floor queues no cleanup.
  if (deaths.foe_died && !living_hostile_remains(world_))
    push_last_enemy_cleanup_so(*order_, *user_, [](act::action_t&, unit::unit_t&) {});
}

void use_engine_t::follow_ups(bool had_effect) {
  const bool object_use = main_->effect_type == 1;
  const bool object_lives = !use_.used_object.expired();
  const bool has_subjects = !order_->targets.empty();
  const bool landed = order_->throw_record && order_->throw_record->mode == landing_landed;
  // A thrown object that still exists reveals the area only if it reached someone and did not
  // land; for other uses, or an object that is gone, having any cell group is enough.
  if (is_player_ && had_effect && flag_bit(row_, 6, 4) && !groups_.areas.empty() &&
      (!object_use || !object_lives || (has_subjects && !landed)))
    reveal_use_area(*order_, *user_, *main_, to_grid_nos(area_.cells));
  // For a thrown object include_self_ is not enough: it is identified only when a target was
  // entered.
  if (use_.used_id != 0 && ((include_self_ && !object_use) || has_subjects)) identify_used_item(*order_, use_);
  if (object_use && object_lives) {
    // The object comes down where the first target stood after the use, or at the chosen area's
    // corner when nobody was reached.
    const stratum::rect_t& at = has_subjects ? order_->targets.front().area_after : order_->origin_area;
    land_object(*order_, *user_, use_, *main_, {at.x0, at.y0});
  }
}

void use_engine_t::count_item_down() {
  if (use_.used_id == 0) return;
  if (!order_->item_use) {
    order_->item_use = std::make_unique<act::item_use_record_t>();
    order_->item_use->item_id = use_.used_id;
    order_->item_use->slot = use_.slot;
  }
  if (use_.slot != use_context_t::no_slot) {
    take_used_item(use_.slot);
    return;
  }
  const auto object = std::dynamic_pointer_cast<unit::litem_t>(use_.used_object.lock());
  if (!object || main_->effect_type == 1) return;
  order_->item_use->used.push_back({object->serial, object});
  data::item_t& item = object->item;
  // A stack of 3 becomes 2; a single item or the last piece leaves the floor's index instead.
  if (!item.single() && item.count > 1) {
    item.set_count(item.count - 1);
  } else if (object->system) {
    object->system->cell_index.erase_serial(object->serial);
  }
}

void use_engine_t::keep_use_lines(order_list_t& orders) const {
  for (const auto& suborder : order_->suborders)
    if (const auto* line = dynamic_cast<const act::show_log_t<0>*>(suborder.get()))
      push_log_line_order(orders, user_.get(), *user_, line->text);
}

// on_done gets the order before the planned walk; the follow-up is decided after it, when the user
// may stand elsewhere.
void use_engine_t::closing(std::vector<unit_status_t*>& statuses) {
  if (use_.on_done) use_.on_done(order_);
  // A walk the use planned is taken now that every effect has run.
  if (user_status_->marks) execute_walk(*user_, *user_status_->marks);
  if (a_.follow_up_out) *a_.follow_up_out = follow_up_decision(use_, *user_status_, statuses, *row_);
}

std::int32_t use_engine_t::run() {
  identity();
  if (!main_) return 0;
  turn();
  make_order();
  use_message();
  find_area();
  rows_ = effect_rows_of(*row_);
  pick_targets();
  // Rows that bring their own units need the actions even with no target, since the before hooks
  // may add some through adopt_added_targets.
  if (!targets_.empty() || include_self_ || brings_units(rows_)) {
    make_actions();
    target_pass();
  }
  const bool had_effect = include_self_ || !order_->targets.empty();
  order_->hit_level = use_state_;
  // Runs even when nobody was reached, so that a thrown object still lands.
  follow_ups(had_effect);
  if (!had_effect) {
    // A use that reached nobody is dropped, yet the player's turn passes:
    // its use line stays in the log, so the turn is not spent in silence.
    if ((party_byte(*user_) & 1u) != 0 && a_.orders) keep_use_lines(*a_.orders);
    // Leaves before the costs, the item count and the order list, so a use without effect pays
    // none of them here.
    return 0;
  }

  // Costs are skipped only when both bits are set; show_no_cost alone still pays.
  if ((a_.show_flags & (show_use_message | show_no_cost)) != (show_use_message | show_no_cost))
    pay_use_costs(*order_, *user_, *main_, use_state_, is_player_, is_valet_like_);
  // A loud row leaves the user's cell on the floor's record, once per cell,
  // so the saved list never outgrows the floor.
  if (flag_bit(row_, 4, 5))
    if (const stratum::grid_no cell = stratum::to_grid_no({user_->area.x0, user_->area.y0}); cell != stratum::no_cell) {
      auto& cells = data::dung2_section().word_queue;
      if (std::find(cells.begin(), cells.end(), static_cast<std::uint32_t>(cell)) == cells.end())
        cells.push_back(static_cast<std::uint32_t>(cell));
    }
  // Rows whose flag word bit 1 is set show every target not hit as a miss.
  if ((row_field<std::uint32_t>(row_, 76) & 0x02u) != 0)
    for (auto& s : order_->targets)
      if (s.hits < hit_hit) s.forced_miss = true;
  if (a_.with_self) a_.with_self->restore();
  count_item_down();

  if (a_.orders) a_.orders->push_back(order_);
  if (auto* npc = dynamic_cast<unit::npc_unit_t*>(user_.get()); npc && npc->get_ai().watching)
    npc->get_ai().watched.insert(main_->id);
  return answer_;
}

}  // namespace

std::int32_t execute_use(const use_args_t& args) {
  // The constructor dereferences all three, so a missing one has to be caught here; 0 is also the
  // answer for a use without effect.
  if (!args.unit || !args.unit->system || !args.use) return 0;
  return use_engine_t(args).run();
}

}  // namespace ostrel::battle::logic
