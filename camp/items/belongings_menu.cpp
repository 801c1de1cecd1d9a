/*
 * Builds the popup for one row of the belongings and carries out the command chosen in it.
 * data_t::execute opens it from the list, build() asks the io which actions the item allows now,
 * describe_value adds the descriptions for a row, and decide_value runs the choice. The row
 * remembers a position in a list that may have changed since, so that index passes through
 * checked_index before the io gets it. offered_action, set by build(), tells describe_value which
 * row was enabled: 1 equip, 2 take off, 3 use, 0 none of them.
 */
#include "camp/items/belongings_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/log_print.h"
#include "camp/items/target_menu.h"
#include "camp/items/trade_menu.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/any.h"
#include "core/pre_shared.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kBelongingsPopupLayout = 20;
constexpr std::uint32_t kPopupTitleColour = 0xff00ffffu;
constexpr float kRowHeight = 24.0f;
constexpr float kLastViewRow = 14.0f;

// A null row counts as not stackable, which lets use() read the master row's effect without a test
// of its own.
bool stackable_kind(const info::unitinf_t* row) {
  return row && (row->kind == 6 || row->kind == 10 || row->kind == 11);
}

}  // namespace

const info::skillinf_t* item_action_skill(std::int32_t action) {
  std::int32_t id = 0;
  switch (action) {
    case belongings_menu_t::kActionFirst: id = 0x10000020; break;
    case belongings_menu_t::kActionSecond: id = 0x10000029; break;
    case belongings_menu_t::kActionThird: id = 0x1000002a; break;
    default: return nullptr;
  }
  return fld_t<info::skillinf_t>::instance().find(id);
}

std::int32_t checked_index(const packed_items_item_data_t& row, const char* what) {
  const std::size_t size = row.list ? row.list->get().items.size() : 0;
  // The bounds test has to come first, so that entry() is asked only about a position inside the
  // list. A missing list has size 0 and fails here too; index 5 in a list of 5 entries gives -1.
  if (row.index < size && row.entry(row.item)) return static_cast<std::int32_t>(row.index);
  print_log("camp: %s: entry %u is no longer in its list (%u entries)", what, static_cast<unsigned>(row.index),
            static_cast<unsigned>(size));
  return -1;
}

// ---- the list ----

std::int32_t belongings_menu_t::data_t::execute(itemlike_menu_t& menu, menu2::CMenu2Item& item,
                                                inputter::state_t& state, bool) const {
  system_t* camp = system;
  // build() moves the popup up in proportion to this; 0, also used when there is no menu, leaves
  // it at the anchor.
  const std::int32_t in_view = menu.menu ? menu.menu->row_in_view() : 0;
  static const bool offered = true;
  return detail::open_count_list(
      menu, item, state,
      [&] { return pre_shared::make_pre_shared<belongings_menu_t>(camp, menu.path, *this, 0.0f, in_view); },
      offered);
}

belongings_menu_t::plugin_t::plugin_t(system_t* system, std::int32_t title_id)
    : itemlike_plugin_t(system), belongings_plugin_t(system), title_id(title_id) {}

basic_string_t belongings_menu_t::plugin_t::header_text() { return detail::list_header(title_id, list->get()); }

void belongings_menu_t::plugin_t::make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item,
                                           std::uint32_t index) {
  out = std::make_unique<data_t>(system, item, index);
}

// ---- the popup ----

belongings_menu_t::belongings_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system,
                                     const path_t& opener, const itemlike_data_t& row_in, float,
                                     std::int32_t row_in_view)
    : itemlike_submenu_ex(self, system, opener, row_in),
      row(dynamic_cast<const data_t*>(data.get())),
      row_in_view(row_in_view) {
  // row is null when the data is not a belongings row. Then build() makes no menu and decide_value
  // answers -1 to everything but kBack.
  if (row && system->balloon_viewer) item_balloon = system->balloon_viewer->describe_item(row->item, 0);
  // build() reads the position, so it is set first.
  position = cursor_anchor(0.0f, 0.0f);
  build();
}

void belongings_menu_t::build() {
  // A rebuild starts clean; otherwise the old rows would stay above the new ones and an outdated
  // offer could still be described.
  offered_action = 0;
  actions.clear();
  if (!row) return;
  data::item_t& item = row->item;
  const bool battle = io->in_dungeon();
  const std::int32_t index = checked_index(*row, "the belongings popup");
  const bool present = index >= 0;
  // At most one of use, equip and take off is listed. Inside a dungeon an item of kind 6 gets none
  // of them.
  if (!battle || !item.master || item.master->kind != 6) {
    if (!item.single()) {
      const bool usable = present && io->can_use_item(index);
      actions.emplace_back(kUse, usable);
      // An item held by another unit is offered for equipping, just like one that nobody holds.
      if (usable) offered_action = 3;
    } else if (item.holder == 0 || item.holder != io->player_id()) {
      const bool can = present && io->can_equip(index, false);
      actions.emplace_back(kEquip, can);
      if (can) offered_action = 1;
    } else {
      const bool can = present && io->can_unequip(index, false);
      actions.emplace_back(kTakeOff, can);
      if (can) offered_action = 2;
    }
  }
  if (battle) {
    // One answer serves all three actions, so they are enabled or disabled together.
    const bool acts = present && io->can_use_equipment(index, false);
    actions.emplace_back(kActionFirst, acts);
    actions.emplace_back(kActionThird, acts);
    actions.emplace_back(kActionSecond, acts);
    actions.emplace_back(kPutDown, present && io->place_near_player(index));
    actions.emplace_back(kBack, true);
  }

  // A row chosen low in the list opens the popup upward, so that its last
  // row stays beside the chosen row; never above the screen's top.
  point_t at = position;
  // With no actions the lowest shift would be +24, above the clamp's upper bound of 0, which
  // std::clamp does not allow. A position without a y is left as it is.
  if (!actions.empty() && at.y) {
    const float lowest = -(kRowHeight * static_cast<float>(actions.size()) - kRowHeight);
    // Five actions give a lowest shift of -96. Row 7 of the view moves the popup by 7 / 14 of
    // that, -48, so a y of 100 becomes 52 and a y of 30 stops at 0.
    const float shift = std::clamp(static_cast<float>(row_in_view) / kLastViewRow * lowest, lowest, 0.0f);
    at.y = std::max(*at.y + static_cast<std::int32_t>(std::trunc(shift)), 0);
  }
  make_menu(kBelongingsPopupLayout, at, -1, -1, 0, [this, &item](const menu_ptr& m) {
    m->add_text(item.name_text(0, 5, 10, 3, 8, true, true, false), kPopupTitleColour);
    for (const auto& [id, enabled] : actions) {
      // The sign carries the state: an id of 40 is stored as 40 when enabled and -40 when
      // disabled. The label is looked up with the plain id.
      const std::int64_t value = enabled ? id : -static_cast<std::int64_t>(id);
      m->add_aligned(0, std::string(data::text_t::instance().find(0, id).view()), any::CAny(value),
                     enabled ? kEnabledColour : kDisabledColour, 0);
    }
  });
}

void belongings_menu_t::describe_value(std::int32_t value, keep_t& keep) {
  if (!row) return;
  // Stands before the zero test, so the take-off description is added whichever row is described,
  // even for value 0.
  if (offered_action == 2) row->describe_item(keep, 2);
  if (value == 0) return;
  data::item_t& item = row->item;
  switch (value) {
    case kUse: row->describe_item(keep, 3); break;
    case kEquip:
      if (offered_action == 1) row->describe_item(keep, 1);
      break;
    case kActionFirst:
    case kActionSecond:
    case kActionThird:
      if (const info::skillinf_t* skill = item_action_skill(value)) {
        // Only a single, identified item is passed along; for others the area is asked for with
        // the skill alone.
        const bool own_skill = !item.single() && item.identified();
        system->keep_view(keep, io->area_info_at(skill, own_skill ? &item : nullptr));
      }
      break;
    default: break;
  }
  if (system->balloon_viewer && !data::text_t::instance().find_variant(0, value, 1).empty())
    keep.push_back(system->balloon_viewer->describe_item_text(value, item));
}

// Some stackable items open a further list, chosen by the number in effect_present; the rest go to
// the io. opened tells decide_value which way it went, since the returned 0 alone would not.
std::int32_t belongings_menu_t::use(inputter::state_t& state, bool& opened) {
  const data::item_t& item = row->item;
  std::unique_ptr<itemlike_plugin_t> plugin;
  if (stackable_kind(item.master)) {
    const auto index = static_cast<std::int32_t>(row->index);
    switch (item.master->effect_present) {
      case 1: plugin = std::make_unique<appraise_menu_t::plugin_t>(system, item.id, index); break;
      case 3: plugin = std::make_unique<extra_menu_t::plugin_t>(system, item.id, index); break;
      // Inside a dungeon the item acts on what it finds itself.
      case 4:
        if (!io->in_dungeon()) plugin = std::make_unique<extra_menu_t::plugin_t>(system, item.id, index);
        break;
      case 6: plugin = std::make_unique<transfer_menu_t::plugin_t>(system, item.id, index); break;
      default: break;
    }
  }
  if (plugin) {
    opened = true;
    open_item_menu(std::move(plugin), state);
    return 0;
  }
  const std::int32_t index = checked_index(*row, "use");
  return index < 0 ? -1 : io->use_item(index, state, nullptr, nullptr);
}

std::int32_t belongings_menu_t::decide_value(std::int32_t value, inputter::state_t& state, bool) {
  // Handled before the row test, so the popup can be left even when it has no row.
  if (value == kBack) {
    sound::play_se("se002");
    return 2;
  }
  if (!row) return -1;
  bool play_sound = true;
  std::int32_t result = -1;
  const auto at = [this] { return checked_index(*row, "the belongings popup"); };
  switch (value) {
    case kUse: {
      bool opened = false;
      result = use(state, opened);
      // Returns before the shared sound below, so opening a list plays neither se001 nor se003
      // from here.
      if (opened) return result;
      break;
    }
    case kEquip:
      if (const std::int32_t index = at(); index >= 0) result = io->equip(index, state);
      break;
    case kTakeOff:
      if (const std::int32_t index = at(); index >= 0) result = io->unequip(index);
      break;
    case kActionFirst:
    case kActionSecond:
    case kActionThird:
      // The io receives the distance from kActionFirst, 0 for the first action, so renumbering
      // these constants changes what it is told.
      if (const std::int32_t index = at(); index >= 0) result = io->item_use(index, state, value - kActionFirst);
      break;
    case kPutDown:
      if (const std::int32_t index = at(); index >= 0) {
        // Starts at 1 so that the usual sound plays unless drop_item clears it. With a stale index
        // the call is skipped and se003 plays.
        std::uint8_t sound = 1;
        result = io->drop_item(index, &sound);
        play_sound = sound != 0;
      }
      break;
    default: break;
  }
  // Only -1 counts as a refusal; any other result, 0 included, gets se001.
  if (play_sound) sound::play_se(result != -1 ? "se001" : "se003");
  return result;
}

}  // namespace ostrel::camp
