/*
 * Changes what units know: an enemy's memory of the floor, the party's map and found traps, or
 * which belongings are identified. The map is forgotten once per use, by clearing the floor's own
 * detections, merging the layers again and queuing suborders that bring the display in line with
 * the merged result. Identities are forgotten per hit target, but in the one list the party
 * shares. The item functions rely on settle_and_count, which writes as well as counts, so the AI's
 * check can also alter items.
 */
#include "battle/logic/effects/belongings/knowledge_actions.h"

#include <algorithm>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "base/random.h"
#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/board/cell_index.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/change_records.h"
#include "battle/logic/effects/belongings/item_effect_actions.h"
#include "battle/logic/effects/belongings/item_rows.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/stratum/grid.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t forgot_map_text = 147;
constexpr std::int32_t lost_whole_map_text = 148;
constexpr std::int32_t forgot_items_text = 136;
constexpr std::int32_t knowledge_notice = 13;
constexpr std::int32_t refused_notice = 14;

// A unit these effects leave alone (byte 0x46 bit 1 of its row).
bool knowledge_immune(const info::unitinf_t* row) { return (row_field<std::uint8_t>(row, 0x46) & 0x02u) != 0; }
// A trap the party can forget again (byte 0x47 bit 0 of its row).
bool forgettable_trap(const info::unitinf_t* row) { return (row_field<std::uint8_t>(row, 0x47) & 0x01u) != 0; }

// A trap is known by its serial or, failing that, by its row alone.
bool trap_triggered(const use_context_t& use) {
  return use.trigger_trap.serial != 0 || use.trigger_trap.row != nullptr;
}

// The shared gate of the two per-target effects: a hit, at least 1 health and a row that is not
// immune.
bool hit_and_standing(const act::subject_t& subject, const unit_status_t& target) {
  return subject.hits >= hit_hit && target.unit && target.unit->hp() >= 1.0 && !knowledge_immune(target.unit->data);
}

// An item these effects may make unknown: it has a master row that is not
// known by default, and it is no single item someone wears.
bool knowledge_eligible(const data::item_t& item) {
  const info::unitinf_t* row = item_row_of(item);
  if (!row || (row->flags68 & 0x01u) != 0) return false;
  return !(item.single() && item.holder != 0);
}

// Neither flag is set, so nothing has fixed yet whether the item is known.
bool undecided(const data::item_t& item) {
  return (item.flags & (data::item_t::kUnidentified | data::item_t::kIdentified)) == 0;
}

// Undecided eligible items become unidentified; the eligible identified
// ones are counted.
std::int32_t settle_and_count(std::vector<data::item_t>& items) {
  // Counting comes after the settling step, so an item that was undecided is never part of the
  // count. Empty and ineligible entries are left untouched.
  std::int32_t count = 0;
  for (data::item_t& item : items) {
    if (item.id == 0 || !knowledge_eligible(item)) continue;
    if (undecided(item)) item.set_identified(false);
    if ((item.flags & data::item_t::kIdentified) != 0) ++count;
  }
  return count;
}

}  // namespace

// ---- the floor learnt ----

bool rev_log_t::compute(act::subject_t& subject, unit_status_t& target) {
  // A friendly target that was hit still returns true below, although nothing changes for it.
  if (!hit_and_standing(subject, target)) return false;
  unit::unit_t& u = *target.unit;
  // Only an enemy's memory learns: the player's side already shares the map.
  if (is_party(u) || !u.system || !u.system->stratum.model) return true;
  if (ai_t* ai = ai_memory(u))
    ai->invert_memory(*u.system->stratum.model, stratum::to_grid_no({u.x, u.y}));
  return true;
}

// ---- the map forgotten ----

bool forget_map_t::global_before_compute(status_list_t&) {
  // A trap whose use is not enabled ends here, before any state is touched.
  const bool by_trap = trap_triggered(*use);
  if (by_trap && !use->enabled) return false;
  const bool friendly_user = user->unit && is_party(*user->unit);
  // Bit 0 of the floor's map flags forbids forgetting. The refusal is voiced only when a friendly
  // unit set off a trap.
  if ((system->floor_settings.map_flags & 0x01u) != 0) {
    if (by_trap && friendly_user) order->user.voices.push_back(refused_notice);
    return false;
  }

  // Clears the four low bits of the saved flags and keeps the upper four.
  data::dungeon_section().get_for_update().knowledge_flags &= static_cast<std::uint8_t>(~0x0Fu);
  system_t::state_t& state = system->state;
  // Must be read before the layers are merged below, as the closing message compares the state
  // before and after.
  const bool knew_map = (state.combined & 0x01u) != 0;
  // Only the floor's own layer loses its six low bits; detections from the other fixed layers
  // survive the merge.
  floor_detection_layer(*system) &= ~0x3Fu;
  state.condition_list.clear();
  state.merge_flags();
  // Taken after the merge, so it holds what is still detected; the suborders below pass on this
  // value.
  const std::uint32_t combined = state.combined;
  if (state.map_level != 0) {
    state.map_level = 0;
    data::status_section().get_for_update().map_word = 0;
  }
  if (stratum::implement_t* model = system->stratum.model) {
    // The map is wiped first and revealed again only if bit 0 is still on through another layer.
    // The other way round the reveal would be lost.
    model->forget_map();
    if ((combined & 0x01u) != 0) model->reveal_all();
  }

  // The trap that made the party forget stays in sight.
  auto is_trigger = [&](const unit::ltrap_t& trap) {
    // The serial decides when there is one. Otherwise the row must match and the trap must lie in
    // the user's area, whose upper edges are excluded: x0 3 and x1 5 cover columns 3 and 4.
    if (use->trigger_trap.serial != 0) return trap.serial == use->trigger_trap.serial;
    if (trap.data != use->trigger_trap.row || !user->unit) return false;
    const stratum::rect_t& a = user->unit->area;
    return trap.x >= a.x0 && trap.x < a.x1 && trap.y >= a.y0 && trap.y < a.y1;
  };
  std::set<std::uint32_t> refresh;
  std::vector<std::uint32_t> hidden;
  for (const auto& entry : system->cell_index.entries()) {
    if (!entry.object) continue;
    // Every object in the index is refreshed, the trap that was triggered included; only the
    // hiding below leaves that one out.
    refresh.insert(entry.object->serial);
    auto* trap = dynamic_cast<unit::ltrap_t*>(entry.object.get());
    if (!trap || !forgettable_trap(trap->data) || is_trigger(*trap)) continue;
    // Guards against a trap that comes up under several entries, so it is hidden and ignited once.
    if (std::find(hidden.begin(), hidden.end(), trap->serial) != hidden.end()) continue;
    trap->ext = false;
    hidden.push_back(trap->serial);
  }
  // Immune units are added from the unit list; the set drops serials the index already gave.
  for (const auto& [serial, object] : system->units)
    if (object && knowledge_immune(object->data)) refresh.insert(object->serial);

  // Both suborders carry the merged bits. The marker reset takes the serials as well, so the plain
  // update serves only when there are none.
  if (refresh.empty()) {
    auto detect = std::make_unique<act::update_detect_so>();
    detect->value = static_cast<std::int32_t>(combined);
    order->suborders.push_back(std::move(detect));
  } else {
    auto reset = std::make_unique<act::reset_marker_t>();
    reset->with_value = true;
    reset->value = static_cast<std::int32_t>(combined);
    reset->serials = std::move(refresh);
    order->suborders.push_back(std::move(reset));
  }
  // Queued after the display suborder, one for each hidden trap.
  for (const std::uint32_t serial : hidden) {
    auto ignite = std::make_unique<act::ignite_actor_t>();
    ignite->serial = serial;
    order->suborders.push_back(std::move(ignite));
  }
  push_show_log_at(*order, text_args_t(forgot_map_text, 0).to_narrow(), 4);
  // Only when the whole map was known before and no layer keeps it on now.
  if (knew_map && (combined & 0x01u) == 0)
    push_show_log_at(*order, text_args_t(lost_whole_map_text, 0).to_narrow(), 4);
  if (auto player = system->active_player()) push_changed_unit(player);
  if (by_trap && friendly_user) order->user.voices.push_back(knowledge_notice);
  return true;
}

// ---- identities forgotten ----

bool forget_item_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (!hit_and_standing(subject, target) || !is_party(*target.unit)) return false;
  std::vector<data::item_t>& items = data::game_sections().items.get_for_update().items;
  data::dungeon_record_t& dungeon = data::dungeon_section().get_for_update();
  // The list's standard order is the belongings' own order, so the reorder
  // parameter (p2) leaves it as it is.

  std::vector<std::size_t> candidates;
  // Indices are kept, not pointers, and stay valid because this effect neither adds nor removes
  // entries.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].id != 0 && knowledge_eligible(items[i]) && items[i].identified()) candidates.push_back(i);

  // With fewer than three candidates p0 and p1 are ignored: all eligible items become
  // unidentified, and the ineligible ones, such as worn equipment, are set identified.
  if (candidates.size() < 3) {
    for (data::item_t& item : items)
      if (item.id != 0) item.set_identified(!knowledge_eligible(item));
  } else {
    shuffle_from_second(dungeon.duration_rng(), std::span(candidates));
    const std::int32_t p0 = row_param(*record, 0), p1 = row_param(*record, 1);
    const std::int32_t keep = p0 < p1 ? ostrel::random_range({p0, p1}) : p0;
    const auto n = static_cast<std::int32_t>(candidates.size());
    // The limit is how many may stay identified. With 7 candidates a drawn 2 gives 5, so two are
    // forgotten; a negative number gives 7 - 4 = 3, so four are. A number above 7 gives 0 and all
    // go.
    const std::int32_t limit = keep < 0 ? n - (n + 1) / 2 : std::max(0, n - keep);
    settle_and_count(items);
    for (const std::size_t index : candidates) {
      // The count is checked after the change, so at least one item is forgotten even when the
      // drawn number is 0.
      items[index].set_identified(false);
      if (settle_and_count(items) <= limit) break;
    }
  }

  const bool cues = speaks(&subject) && order && (order->voice_flags & 0x01u) != 0;
  if (row_param(*record, 2) == 0 && cues) subject.voices.push_back(knowledge_notice);
  target.unit->free_caches();
  push_show_log_at(*order, text_args_t(forgot_items_text, 0).to_narrow(), 4);
  if (trap_triggered(*use)) subject.voices.push_back(knowledge_notice);
  return true;
}

// Takes the list for update because settle_and_count may write flags while it counts.
std::int32_t forget_item_ai_check(unit::unit_t&, unit::unit_t& candidate, const info::skillinf_t&) {
  if (candidate.is_meddling() || !is_party(candidate)) return ai_usable;
  std::vector<data::item_t>& items = data::game_sections().items.get_for_update().items;
  return settle_and_count(items) >= 1 ? ai_counted : ai_usable;
}

}  // namespace ostrel::battle::logic
