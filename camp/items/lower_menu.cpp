/*
 * Offers the actions on one floor object and carries the chosen one out through the game-state
 * interface. The constructor settles the subject, an item or failing that a record, and builds at
 * once; filling asks the interface which rows to grey. A row's value is its text id, negated when
 * greyed, and that number links the steps: the cursor handler takes its absolute value to describe
 * the row, while the decide handler matches just the positive ids and answers the rest with a
 * refusal and its reason. Filling also settles whether a player switch needs a rebuild.
 */
#include "camp/items/lower_menu.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "camp/facilitator.h"
#include "camp/items/belongings_menu.h"
#include "camp/items/itemlike.h"
#include "camp/items/storage_menu.h"
#include "camp/items/target_menu.h"
#include "camp/message_boxes.h"
#include "camp/surroundings_service.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "core/any.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/fld.h"
#include "data/info_records.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kLowerLayout = 25;
constexpr std::uint32_t kLowerTitleColour = 0xff00ffffu;

// Variant 0 is the row's label; further down, variant 1 is tested before a row gets its longer
// description, and variant 3 gives the reason for a refusal.
const basic_string_t& lower_text(std::int32_t id, std::int32_t variant = 0) {
  return variant == 0 ? data::text_t::instance().find(0, id) : data::text_t::instance().find_variant(0, id, variant);
}

bool is_integer(const any::CAny* value) {
  return value && (value->kind() == any::CAny::kind_int64 || value->kind() == any::CAny::kind_uint64);
}

std::int32_t master_kind(const data::item_t& item) { return item.master ? item.master->kind : 0; }

}  // namespace

lower_menu_t::lower_menu_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& opener,
                           const underfoot_t* floor)
    : menu_node_t(self, system, opener) {
  // The item is copied into shared ownership, so it does not depend on the floor list and can be
  // handed to the swap and target lists. A record is kept as a bare pointer and must outlive this
  // menu. With neither, both stay null and the back row is the one row made.
  if (floor && !floor->items.empty()) {
    item = std::make_shared<data::item_t>(floor->items.front());
  } else if (floor && !floor->records.empty()) {
    other = floor->records.front();
  }
  if (item && system->balloon_viewer) {
    // The pair ties both viewer tokens to one handle, so they are let go together.
    balloon_token = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(
        system->balloon_viewer->show(), system->balloon_viewer->sheer(false));
    item_balloon = system->balloon_viewer->describe_item(*item, 0);
  }
  position = submenu_anchor();
  // Comes last, since filling reads the item and the record, and the menu is placed at the
  // position.
  build();
}

void lower_menu_t::build() {
  // Set before the rows are made, because filling clears it for a single item.
  refresh_only = true;
  make_menu(kLowerLayout, position, -1, -1, 0, [this](const menu_ptr& made) { fill(*made); });
}

void lower_menu_t::fill(widget::menu::menu_t& made) {
  const auto add = [&made](std::int32_t id, bool enabled) {
    // An allowed pick-up carries 106 and a greyed one -106, so the later handlers can tell them
    // apart without asking the interface again.
    const std::int64_t value = enabled ? id : -static_cast<std::int64_t>(id);
    made.add_aligned(0, std::string(lower_text(id).view()), any::CAny(value),
                     enabled ? kEnabledColour : kDisabledColour, 0);
  };
  if (item) {
    made.add_text(item->name_text(0, 5, 10, 3, 8, true, true, false), kLowerTitleColour);
    const data::item_t* floor_item = item.get();
    const bool kind_6 = master_kind(*item) == 6;
    // A stack can get the use row and a single item the equip row, never both; kind 6 gets
    // neither.
    if (!item->single() && !kind_6) add(kUse, io->skill_usable(floor_item));
    if (item->single() && !kind_6) add(kEquip, io->fits_belongings(floor_item));
    const bool acts = io->item_flag_usable(floor_item);
    add(belongings_menu_t::kActionFirst, acts);
    add(belongings_menu_t::kActionThird, acts);
    add(belongings_menu_t::kActionSecond, acts);
    add(kPickUp, io->fits_belongings_2(floor_item));
    add(kSwap, io->holds_item_kind(floor_item));
    if (item->single()) refresh_only = false;
  } else if (other) {
    made.add_text(std::string(data::text_t::instance().find(1, other->id).view()), kLowerTitleColour);
    add(kTrap, io->lookup_entry(other));
  }
  add(kBack, true);
}

void lower_menu_t::on_cursor(const any::CAny* value, keep_t& keep) {
  if (!is_integer(value) || value->get_int64() == 0) return;
  const auto v = static_cast<std::int32_t>(value->get_int64());
  balloon_viewer_t* balloon = system->balloon_viewer.get();
  if (facilitator->shows_balloon() && balloon) keep.push_back(balloon->describe_text(v));
  // From here a greyed row is described like its enabled twin: -99 and 99 both reach kUse.
  const std::int32_t a = std::abs(v);
  auto& skills = fld_t<info::skillinf_t>::instance();
  if (item) {
    const bool known_stack = !item->single() && item->identified();
    switch (a) {
      case kUse:
        // An item that is not an identified stack yields null here, so neither area nor refinement
        // is shown for it.
        if (const info::skillinf_t* skill = known_stack ? skills.find(item->id) : nullptr) {
          system->keep_view(keep, io->area_info(skill));
          describe_refinement(*system, *item, *skill, keep);
        }
        break;
      case kEquip:
        if (item->identified() && system->status_viewer)
          keep.push_back(system->status_viewer->push_equipment(item.get(), true, 0));
        break;
      case belongings_menu_t::kActionFirst:
      case belongings_menu_t::kActionSecond:
      case belongings_menu_t::kActionThird:
        // The action's area is shown for an unidentified item too, but the item itself is passed
        // along just for an identified stack.
        if (const info::skillinf_t* skill = item_action_skill(a))
          system->keep_view(keep, io->area_info_at(skill, known_stack ? item.get() : nullptr));
        break;
      default: break;
    }
  }
  if (balloon && !lower_text(a, 1).empty())
    keep.push_back(item ? balloon->describe_item_text(a, *item) : balloon->describe_text(a));
}

// The master's kind must be 6, 10 or 11 and its effect_present 1, 3 or 6. Otherwise nothing is
// opened, and the caller uses the item directly.
bool lower_menu_t::open_target_list(inputter::state_t& state) {
  const info::unitinf_t* row = item->master;
  if (!row || (row->kind != 6 && row->kind != 10 && row->kind != 11)) return false;
  std::unique_ptr<target_plugin_t> plugin;
  switch (row->effect_present) {
    case 1: plugin = std::make_unique<appraise_menu_t::plugin_t>(system, 0, 0); break;
    case 3: plugin = std::make_unique<extra_menu_t::plugin_t>(system, 0, 0); break;
    case 6: plugin = std::make_unique<transfer_menu_t::plugin_t>(system, 0, 0); break;
    default: return false;
  }
  plugin->source.object = item;
  plugin->beside_parent = true;
  open_item_menu(std::move(plugin), state);
  return true;
}

void lower_menu_t::on_decide(const menu2::CMenu2Item*, const any::CAny* value, inputter::state_t& state,
                             bool extra) {
  // Keeps this node alive until the function returns, since the calls below may drop its last
  // other owner while members are still read.
  const std::shared_ptr<node_t> hold = weak_from_this().lock();
  // A value that is no integer becomes 0, which matches no case and ends as a refusal.
  const std::int64_t v = is_integer(value) ? value->get_int64() : 0;
  if (v == kBack) {
    on_cancel(state, extra);
    return;
  }
  // These defaults describe a refusal. A greyed row such as -106 matches no case and leaves them
  // as they are.
  bool acted = false;
  bool sound = true;
  std::int32_t result = -1;
  std::uint8_t cleared = 1;
  const data::item_t* floor_item = item.get();
  switch (v) {
    case kUse:
      if (!item) break;
      // The opened list takes over from here, so this menu neither saves nor plays a sound.
      if (open_target_list(state)) return;
      result = io->use_skill(floor_item, state, nullptr, nullptr);
      acted = true;
      break;
    case kEquip:
      if (!item) break;
      result = io->log_use(floor_item, 0, state);
      acted = true;
      break;
    case belongings_menu_t::kActionFirst:
    case belongings_menu_t::kActionSecond:
    case belongings_menu_t::kActionThird:
      if (!item) break;
      result = io->cell_query(floor_item, 0, state, static_cast<std::int32_t>(v) - belongings_menu_t::kActionFirst);
      acted = true;
      break;
    case kPickUp:
      if (!item) break;
      result = io->log_use_2(floor_item, &cleared);
      // The flag starts at 1, so the sound plays unless the call writes 0 into it.
      sound = cleared != 0;
      acted = true;
      break;
    case kSwap:
      if (!item) break;
      open_item_menu(std::make_unique<swap_menu_t::plugin_t>(
                         system, basic_string_t(std::string_view(item->name_text(0, 3, 8, 3, 8, true, true, false))),
                         item),
                     state);
      return;
    case kTrap:
      if (!other) break;
      result = io->command_flow(other);
      sound = false;
      acted = true;
      break;
    default: break;
  }
  if (acted) {
    // Saving needs a result of 0 or more, while the refusal sound belongs to -1 alone: a result of
    // -2 would play se001 without a save.
    if (result >= 0) surroundings_service().autosave();
    if (sound) sound::play_se(result != -1 ? "se001" : "se003");
  } else {
    sound::play_se("se003");
  }
  // A greyed row carries its id negated; its reason is the id's.
  if (!handle_result(result, state)) {
    // For a greyed pick-up, -106 becomes 106 and variant 3 of that text is shown. An id too large
    // for 32 bits falls back to 0.
    const std::int64_t reason = v < 0 ? -v : v;
    const std::int32_t id = reason <= INT32_MAX ? static_cast<std::int32_t>(reason) : 0;
    message_boxes().notice(*system, lower_text(id, 3), nullptr);
  }
}

void lower_menu_t::on_switch_player(std::int32_t) {
  if (!menu) return;
  if (refresh_only)
    refresh();
  else
    rebuild();
}

}  // namespace ostrel::camp
