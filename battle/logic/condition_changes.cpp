/*
 * Compares a unit's condition ids before and after a change and turns the difference into
 * consequences: look and maximum HP, sight, level, hug and closing lines. apply_unit_change alters
 * the unit itself and reports through callbacks, and push_unit_change ties those callbacks to
 * unit_change_into_order_t, whose methods append to the running order. The callbacks run after the
 * unit has been altered, so the records they build read its new values. Both id lists must be in
 * ascending order, because membership is tested by binary search.
 */
#include "battle/logic/condition_changes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/change_records.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/placement.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/logic/use_types.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/hug.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/master_rows.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

// One closing line: the condition id is the search key, and a timing of 0 leaves the moment to the
// default that push_timed_log receives.
struct end_row_t {
  std::int32_t condition;
  std::int32_t text;
  CL_TIMING timing;
  bool flag;
};

// The end lines by condition id (sorted), btText group 2.
constexpr std::array<end_row_t, 25> end_rows{{
    {0x24000001, 40, 0, false},  {0x24000002, 43, 0, false},  {0x24000003, 46, 0, false},
    {0x24000004, 49, 0, true},   {0x24000005, 52, 0, false},  {0x24000006, 55, 0, false},
    {0x24000007, 200, 0, false}, {0x24000008, 58, 0, false},  {0x24000009, 58, 0, false},
    {0x2400000a, 66, 0, false},  {0x2400000b, 66, 0, false},  {0x2400000c, 69, 0, false},
    {0x2400000d, 69, 0, false},  {0x2400000e, 72, 0, false},  {0x2400000f, 72, 0, false},
    {0x24000010, 81, 0, false},  {0x24000011, 92, 0, false},  {0x24000015, 63, 2, false},
    {0x24000017, 66, 0, false},  {0x2400001a, 222, 0, false}, {0x2400001b, 84, 0, false},
    {0x2400001f, 244, 0, false}, {0x24000021, 247, 0, false}, {0x24000022, 95, 0, false},
    {0x24000023, 283, 0, false},
}};
// condition_end_message searches this table with lower_bound, so a row out of order could be
// missed; this stops the build instead.
static_assert(std::is_sorted(end_rows.begin(), end_rows.end(),
                             [](const end_row_t& a, const end_row_t& b) { return a.condition < b.condition; }));

}  // namespace

end_message_t condition_end_message(const unit::unit_t& unit, std::int32_t condition_id, std::int32_t variant) {
  const auto row = std::lower_bound(end_rows.begin(), end_rows.end(), condition_id,
                                    [](const end_row_t& r, std::int32_t id) { return r.condition < id; });
  // lower_bound gives the first row not below the id, so an id without a row lands on a neighbour
  // or the end. For example 0x24000012 lands on 0x24000015 and is refused by the comparison.
  if (row == end_rows.end() || row->condition != condition_id) return {};
  // Only the low byte of the variant counts: 0x102 gives text 200 + 2 = 202.
  const std::int32_t id = condition_id == 0x24000007 ? row->text + (variant & 0xFF) : row->text;
  text_args_t text(id, 0);
  unit::colored_name(text, unit);
  return {text.to_narrow(), row->timing, row->flag};
}

void push_timed_log(act::action_t& order, CL_TIMING default_timing, const std::string& text, CL_TIMING timing) {
  // The default is put in before the test for no line, so a default of cl_timing_none silences the
  // lines that carry 0.
  if (timing == 0) timing = default_timing;
  if (timing == cl_timing_none || text.empty()) return;
  if (timing == -4) {
    // Point 0 carries the show-log serial current now.
    order.suborders.push_back(
        std::make_unique<act::show_log_t<0>>(basic_string_t(std::string_view(text)), std::weak_ptr<void>(), 0));
    return;
  }
  // -3 to 4 are the motion's timing points 1 to 8; anything else point 4.
  const std::int32_t point = timing >= -3 && timing <= 4 ? timing + 4 : 4;
  // Timing 2, as condition 0x24000015 has it, becomes point 6; a 0 that the default left at 0
  // becomes point 4.
  push_show_log_at(order, text, point);
}

}  // namespace ostrel::battle::logic

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t sight_condition = 0x24000006;
constexpr std::int32_t hug_condition = 0x24000007;
constexpr std::int32_t form_condition = 0x24000011;
constexpr std::int32_t form_flag_condition = 0x24000012;
constexpr std::int32_t disguise_condition = 0x24000019;
constexpr std::int32_t fall_condition = 0x24000028;
constexpr std::int32_t level_condition = 0x2400002d;
constexpr std::int32_t contact_object_id = 1014;
// With this floor flag set, update_contact_state counts a unit with passive 79 as touching without
// looking at the cells.
constexpr std::uint32_t every_unit_touches = 0x200;

bool has(const condition_ids_t& list, std::int32_t id) { return std::binary_search(list.begin(), list.end(), id); }

// The type word holds the friendly bits in its low byte and the hostile bits in the next one, so
// type 0x0400 gives hostile bits 0x04.
std::uint8_t friendly_bits(const unit::unit_t& u) { return static_cast<std::uint8_t>(u.type & 0xFFu); }
std::uint8_t hostile_bits(const unit::unit_t& u) { return static_cast<std::uint8_t>((u.type >> 8) & 0xFFu); }

// Bit 2 of the hostile byte or bits 2-3 of the friendly byte: a unit drawn
// at another size.
bool sized(const unit::unit_t& u) { return (hostile_bits(u) & 0x04u) != 0 || (friendly_bits(u) & 0x0Cu) != 0; }

// The disguise condition wins over both sources of the flag: while it is in the list the result is
// false, even for a unit whose hostile bit 0x08 is set.
bool form_flag(const unit::unit_t& u, const condition_ids_t& list) {
  return !has(list, disguise_condition) && ((hostile_bits(u) & 0x08u) != 0 || has(list, form_flag_condition));
}

// Copying the bytes avoids alignment and aliasing trouble at raw offsets. A null row reads as 0;
// otherwise the row must reach at least 4 bytes past the offset.
std::int32_t row_word(const info::unitinf_t* row, std::size_t offset) {
  std::int32_t word = 0;
  if (row) std::memcpy(&word, reinterpret_cast<const unsigned char*>(row) + offset, sizeof word);
  return word;
}

// A rise of the maximum HP by at least 1 is added to the capped HP.
void follow_max_hp(unit::unit_t& unit, double old_max, double old_capped) {
  // Both maxima are floored first: 100.9 to 101.2 counts as a rise of 1, while 100.1 to 100.9 adds
  // nothing. A lower maximum leaves the HP alone here.
  const double rise = std::floor(unit.max_hp()) - std::floor(old_max);
  if (rise >= 1.0) unit.set_hp(old_capped + rise, false);
}

// Chooses the row the unit should now take its data from, applies it, brings the HP into line and
// only then reports look and footer. In the local names, 17 and 25 are the low bytes of the form
// and disguise condition ids (0x11 and 0x19).
void form_block(unit::unit_t& unit, const condition_ids_t& before, const condition_ids_t& after,
                const unit_change_callbacks_t& callbacks) {
  const bool old17 = has(before, form_condition), new17 = has(after, form_condition);
  const bool old25 = has(before, disguise_condition), new25 = has(after, disguise_condition);
  const bool old_f = form_flag(unit, before), new_f = form_flag(unit, after);
  if (old17 == new17 && old25 == new25 && old_f == new_f) return;
  changed_look_t look;
  act::footer_value_t footer;
  // Covers a disguise that starts or ends while form and form flag stay as they were. A starting
  // disguise can also clear the form flag, so the branch below sets this again once it has found a
  // row.
  look.disguise_shown = old17 == new17 && old25 != new25 && old_f == new_f;
  const info::unitinf_t* target = nullptr;
  if (new25) {
    if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&unit)) {
      const disguise_t disguise = disguise_footer(*enemy);
      if (disguise.row) {
        target = disguise.row;
        footer.text = disguise.name;
        look.marker = disguise.marker;
        look.disguise_shown = true;
      }
    }
  }
  // Handled after the disguise so that a form row replaces the disguise's row and marker; the
  // disguise name already in the footer stays.
  if (new17) {
    std::int32_t id = 290;
    // Row 290 is the default. Hostile bit 0x02, or a sized unit without the disguise condition,
    // selects by the word at offset 16 of the race row: 0 or 1 gives 291, 2 gives 292, anything
    // higher 293.
    if ((hostile_bits(unit) & 0x02u) != 0 || !(new25 || !sized(unit))) {
      const std::int32_t kind = row_word(unit.race, 16);
      id = kind < 2 ? 291 : kind == 2 ? 292 : 293;
    }
    if (const info::unitinf_t* row = data::find_unit_row(id)) {
      target = row;
      look.marker = 0;
    }
  }
  // With neither form nor disguise row the unit goes back to its race row, which is how an ended
  // form is undone.
  if (!target) target = unit.race;
  if (!target) return;
  // Both values must be read before change_data, since follow_max_hp measures the rise against
  // them.
  const double old_max = unit.max_hp();
  const double old_capped = unit.hp_capped();
  if (!unit.change_data(target, new_f, new17 ? 1 : 0)) return;
  if (is_hostile(unit) && old_f && !new_f) {
    // A lowered maximum clamps into [1, maximum]; NaN gives 1.
    const double hp = unit.hp();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. With a maximum of 50, HP 80 becomes 50 and HP 0.4 becomes 1.
    unit.set_hp(std::isnan(hp) ? 1.0 : std::clamp(hp, 1.0, std::max(1.0, unit.max_hp())), false);
  } else {
    follow_max_hp(unit, old_max, old_capped);
  }
  // Filled only after the HP has been adjusted, so that the footer shows the final numbers.
  footer.hp = unit.hp();
  footer.max_hp = unit.max_hp();
  footer.danger = unit.in_danger() ? 1 : 0;
  const std::int32_t appearance = row_word(unit.data, 8);
  // 0x21ffffff is not passed on as a look; the word at offset 0 of the same row takes its place.
  look.look = appearance == 0x21ffffff ? row_word(unit.data, 0) : appearance;
  // A disguised unit is shown at scale 1 even if its type bits mark it as sized.
  if (new25 || !sized(unit)) {
    look.scale = 1.0f;
    look.scaled = false;
  } else {
    look.scale = data::config_t::instance().get_float(friendly_bits(unit) != 0 ? 107 : 108, 1.0f);
    look.scaled = true;
  }
  if (callbacks.footer) callbacks.footer(look, footer);
  // update_contact_state stands left of the && so that the stored state is refreshed even when no
  // contact callback is set.
  if (update_contact_state(unit) && callbacks.contact) callbacks.contact(unit.get_log().contact_state > 0);
}

void level_step(unit::unit_t& unit, const condition_ids_t& before, const condition_ids_t& after,
                const unit_change_callbacks_t& callbacks) {
  // The level is raised when the level condition ends, not when it starts, and not for units with
  // friendly bit 0x01.
  if ((friendly_bits(unit) & 0x01u) != 0 || !has(before, level_condition) || has(after, level_condition)) return;
  const double old_max = unit.max_hp();
  const double old_capped = unit.hp_capped();
  // The new level is at least 1: level 5 goes to 6, and level -3 goes straight to 1.
  const info::level_result_t result = unit.set_level(std::max(1, unit.level() + 1));
  if (result.kind == 0) return;
  follow_max_hp(unit, old_max, old_capped);
  // The inner line, text 3 for a positive kind and 4 for a negative one, becomes the string
  // argument of text 302.
  text_args_t line(result.kind >= 1 ? 3 : 4, 0);
  unit::colored_name(line, unit);
  text_args_t message(302, 0);
  message.add_str(line.to_narrow().c_str());
  if (callbacks.level) callbacks.level(result, message.to_narrow());
}

// A starting hug is only reported. An ending one is first released, then the held unit is put on a
// free cell, and the callback comes last because it reads the new position.
void hug_step(unit::unit_t& unit, const condition_ids_t& before, const condition_ids_t& after,
              const unit_change_callbacks_t& callbacks) {
  const bool was = has(before, hug_condition), is = has(after, hug_condition);
  if (was == is) return;
  if (is) {
    if (auto held = unit::hug_t::lock_held(unit.hug.hug); held && callbacks.hug) callbacks.hug(held, false);
    return;
  }
  const unit::released_hug_t released = unit::release_hug(unit.hug);
  const std::shared_ptr<unit::unit_t> held = released.held;
  if (!held) return;
  if (held->system) {
    placement_t context;
    context.kind = 1;
    context.size = held->area.x1 - held->area.x0;
    context.battle = held->system;
    // The search starts from the held unit's present corner. If no cell is found the unit keeps
    // its area.
    const auto [cell, found] = nearest_free_cell(context, *held, {held->area.x0, held->area.y0});
    if (found) {
      const std::int32_t w = held->area.x1 - held->area.x0, h = held->area.y1 - held->area.y0;
      // Width and height are kept: an area from (4,4) to (5,5) moved to cell (6,3) becomes (6,3)
      // to (7,4).
      held->area = {cell.x, cell.y, cell.x + w, cell.y + h};
    }
  }
  if (callbacks.hug) callbacks.hug(held, true);
}

}  // namespace

// The new state, 1 for touching and -1 for not, is stored as it is compared. A second call under
// the same circumstances therefore returns false, and a caller that drops a true result loses the
// change. Without a system the stored state stays as it was.
bool update_contact_state(unit::unit_t& unit) {
  if (!unit.system) return false;
  // A unit without passive 79 keeps -1, so losing the passive while touching is reported as a
  // change too.
  std::int32_t contact = -1;
  if (unit.has_passive(79)) {
    const bool touching = (unit.system->floor_settings.flags & every_unit_touches) != 0 ||
                          unit.system->cell_index.any_in(unit.area, [](const std::shared_ptr<unit::object_t>& o) {
                            return o && o->data_id() == contact_object_id;
                          });
    contact = touching ? 1 : -1;
  }
  log_t& memory = unit.get_log();
  if (contact == memory.contact_state) return false;
  memory.contact_state = contact;
  return true;
}

void apply_unit_change(unit::unit_t& unit, const condition_ids_t& before, const condition_ids_t& after,
                       const silent_ids_t& silent, std::int32_t variant, const unit_change_callbacks_t& callbacks) {
  if (before == after) return;
  std::shared_ptr<unit::object_t> keep;
  bool fell = false;
  if (has(before, fall_condition) && !has(after, fall_condition)) {
    // Holds a share of the unit so that it outlives skip_test even if that callback drops other
    // owners. The unit must already be owned by a shared_ptr.
    keep = unit.shared_from_this();
    fell = callbacks.skip_test && callbacks.skip_test();
  }
  // A fallen unit skips form, sight and level, but its hug is still settled and its closing lines
  // are still written.
  if (!fell) {
    form_block(unit, before, after, callbacks);
    if (has(before, sight_condition) != has(after, sight_condition) && callbacks.sight)
      callbacks.sight(has(after, sight_condition));
    // Runs after form_block and reads its own old maximum, so a rise caused by the form is not
    // added to the HP twice.
    level_step(unit, before, after, callbacks);
  }
  hug_step(unit, before, after, callbacks);
  for (const std::int32_t id : before) {
    // Only ids that went away get a line: with {A, B} before and {B} after, A is written unless it
    // is in the silent set.
    if (has(after, id) || silent.count(id) != 0) continue;
    const end_message_t line = condition_end_message(unit, id, variant);
    if (!line.text.empty() && callbacks.log) callbacks.log(line.text, line.timing, line.flag);
  }
}

disguise_t disguise_footer(unit::enemy_unit_t& enemy) {
  ai_t& ai = enemy.get_ai();
  if (!ai.pick) ai.pick = std::make_unique<seeded_pick_t>(enemy);
  const info::unitinf_t* row = data::find_unit_row(ai.pick->id);
  if (!row) return {};
  // The same id finds both the row and the name, so the two belong together.
  return {data::text_t::instance().find(1, ai.pick->id), 3, row};
}

void push_unit_change(act::action_t& order, unit::unit_t& unit, const condition_ids_t& before,
                      const condition_ids_t& after, const silent_ids_t& silent, std::int32_t variant,
                      CL_TIMING default_timing) {
  const auto shared = std::static_pointer_cast<unit::unit_t>(unit.shared_from_this());
  // The callbacks hold references to this local and to the order. That works because
  // apply_unit_change calls them before it returns; they must not be stored for later.
  const unit_change_into_order_t into{order, shared};
  unit_change_callbacks_t callbacks;
  callbacks.log = [&order, default_timing](const std::string& text, CL_TIMING timing, bool) {
    push_timed_log(order, default_timing, text, timing);
  };
  callbacks.footer = [&into](const changed_look_t& look, const act::footer_value_t& footer) { into.footer(look, footer); };
  callbacks.sight = [&into](bool flag) { into.changed(flag); };
  callbacks.hug = [&into](const std::shared_ptr<unit::unit_t>& other, bool released) { into.moved(other, released); };
  callbacks.contact = [&into](bool on) { into.aura(on); };
  // Inside a running order the end of the fall condition does not count as a fall, so the form,
  // sight and level steps still run.
  callbacks.skip_test = [] { return false; };
  callbacks.level = [&into](const info::level_result_t& result, const std::string& text) {
    into.level_change(result, basic_string_t(std::string_view(text)));
  };
  apply_unit_change(unit, before, after, silent, variant, callbacks);
}

void push_target_change(act::action_t& order, unit_status_t& target, const condition_ids_t& before,
                        const condition_ids_t& after, const silent_ids_t& silent, CL_TIMING default_timing) {
  // Set before anything is compared, so the target is flagged even with equal lists or without a
  // unit.
  target.flags[status_changed] = 1;
  if (target.unit) push_unit_change(order, *target.unit, before, after, silent, 0, default_timing);
}

namespace {

// The timing point of a line the change writes into the running order.
constexpr std::int32_t change_line_point = 8;

// The new look of the unit with its footer, as both look changes carry it.
template <class Record>
void fill_look(Record& record, const unit::unit_t& unit, const changed_look_t& look,
               const act::footer_value_t& footer) {
  // Written as a template because both record types have these members. look_flag2 is not among
  // them; unit_change_into_order_t::footer sets it on its own record.
  record.serial = unit.serial;
  record.area = unit.area;
  record.look = look.look;
  record.look_value = look.scale;
  record.look_flag = look.scaled;
  record.marker = look.marker;
  record.footer = footer;
}

}  // namespace

void unit_change_into_order_t::level_change(const info::level_result_t& result, const basic_string_t& text) const {
  auto shown = std::make_unique<act::show_levelup_t>();
  shown->kind_flags = static_cast<std::uint8_t>(unit->type & 0xFFu);
  shown->serial = unit->serial;
  shown->area = unit->area;
  shown->level = unit->level();
  // level_step has already added the rise of the maximum, so the window shows the HP after the
  // level change.
  shown->hp = unit->hp_capped();
  shown->max_hp = unit->max_hp();
  shown->danger = unit->in_danger() ? 1 : 0;
  shown->levels_gained = result.kind;
  shown->pop_flag = true;
  order.suborders.push_back(std::move(shown));
  if (!text.empty()) push_show_log_at(order, std::string(text.view()), change_line_point);
}

void unit_change_into_order_t::aura(bool flag) const {
  push_change_aura_so(order.suborders, unit->serial, contact_aura, unit->passive_rate_119(), flag);
}

// Both the start and the end of a hug mark the other unit as changed, but only the end adds
// sub-orders.
void unit_change_into_order_t::moved(const std::shared_ptr<unit::unit_t>& moved_unit, bool flag) const {
  if (!moved_unit) return;
  push_changed_unit(moved_unit);
  if (!flag) return;
  auto end = std::make_unique<act::end_hug_so>();
  end->serial = moved_unit->serial;
  // hug_step has moved the area by now, so this is the cell where the released unit was put down.
  end->x = moved_unit->area.x0;
  end->y = moved_unit->area.y0;
  end->dir = moved_unit->dir;
  order.suborders.push_back(std::move(end));
  show_area_in_order(order, *moved_unit);
}

// Gaining and losing the sight condition are treated alike, so the flag is not needed.
void unit_change_into_order_t::changed(bool) const { push_changed_unit(unit); }

void fill_changed_look(act::modify_actor_s& record, const unit::unit_t& unit, const changed_look_t& look,
                       const act::footer_value_t& footer) {
  fill_look(record, unit, look, footer);
}

void fill_changed_look(act::modify_actor_t& record, const unit::unit_t& unit, const changed_look_t& look,
                       const act::footer_value_t& footer) {
  fill_look(record, unit, look, footer);
}

void unit_change_into_order_t::footer(const changed_look_t& look, const act::footer_value_t& footer) const {
  // The gauge comes first, then the new look, then the size aura, which is switched on or off by
  // whether the look is scaled.
  order.suborders.push_back(
      std::make_unique<act::show_hp_t>(*unit, unit->hp(), unit->max_hp(), unit->in_danger() ? 1 : 0, false));
  auto modify = std::make_unique<act::modify_actor_s>();
  fill_look(*modify, *unit, look, footer);
  modify->look_flag2 = look.disguise_shown;
  order.suborders.push_back(std::move(modify));
  push_change_aura_so(order.suborders, unit->serial, size_aura, unit->passive_rate_119(), look.scaled);
}

// Here the timing is handed on as the point itself, without the shift by 4 that push_timed_log
// makes.
void unit_change_into_order_t::log(const basic_string_t& text, std::int32_t timing, bool) const {
  if (!text.empty()) push_show_log_at(order, std::string(text.view()), timing);
}

}  // namespace ostrel::battle::logic
