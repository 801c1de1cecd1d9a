/*
 * Lets the player raise a weapon by several levels at once and pay for them together. A list row
 * opens the step list, whose build turns the level table and the purse into a map from step count
 * to a negative total price. The cursor handler reads that map to preview price and raised weapon,
 * and the decide handler reads it again to charge for the steps the interface reports as done.
 * When no step can be offered, a single message row takes the list's place, and a flag shared by
 * all instances records which of the two was built.
 */
#include "camp/items/refine_menu.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/checked_format.h"
#include "camp/facilitator.h"
#include "camp/items/trade_menu.h"
#include "camp/solid_flash.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
#include "core/any.h"
#include "core/pre_shared.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/unit_params.h"
#include "ui/menu2/grid_menu.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kRefineLayout = 20;
constexpr std::int32_t kRefinePageRows = 10;

const basic_string_t& refine_text(std::int32_t id) { return data::text_t::instance().find(0, id); }

bool refine_is_weapon(const data::item_t& item) { return item.master && item.master->kind == 7; }

// The item raised by k levels, worn by nobody.
data::item_t raised_copy(const data::item_t& item, std::int32_t k) {
  data::item_t copy = item;
  // The sum is formed in 64 bits before it is clamped, so a level near the limit cannot overflow.
  copy.level = clamp_money(static_cast<std::int64_t>(item.level) + k);
  copy.holder = 0;
  return copy;
}

}  // namespace

// Fills steps with running totals, stopping before the first one above the purse. With a table of
// 0, 100, 200, 300, level 1 and 450 in the purse, one step costs 200 and two cost 500, so the map
// holds just 1 → -200. With at_least_one the first step is entered whatever it costs. False means
// that the table has no higher level, and steps is then empty.
bool refine_step_costs(const data::item_t& entry, std::int64_t money, bool at_least_one, refine_steps_t& steps) {
  steps.clear();
  const std::vector<std::int32_t>& table = data::level_value_table();
  const auto n = static_cast<std::int64_t>(table.size());
  const std::int64_t level = entry.single() ? entry.level : 0;
  if (level + 1 >= n) return false;
  std::int64_t total = 0;
  std::int32_t k = 1;
  if (level < 0) {
    // Below level 0 each step up to 0 costs the same: the table's first value, or its second where
    // the first is 0. With the table 0, 100, 200 and level -2, the first two steps total 100 and
    // 200, and the third, to level 1, makes it 300.
    const std::int64_t h = table[0] == 0 && n >= 2 ? table[1] : table[0];
    for (std::int64_t i = 0; i < -level; ++i) {
      total += h;
      if (!at_least_one && total > money) break;
      steps[k++] = clamp_money(-total);
      at_least_one = false;
    }
  }
  // Starts at 1 for a negative level, because the loop above has already paid the way up to 0.
  for (std::int64_t i = std::max<std::int64_t>(level + 1, 1); i < n; ++i) {
    total += table[static_cast<std::size_t>(i)];
    if (!at_least_one && total > money) break;
    steps[k++] = clamp_money(-total);
    at_least_one = false;
  }
  return true;
}

// ---- rows and plug-in ----

std::uint32_t refine_menu_t::data_t::colour(bool) const {
  const bool refinable = list && refine_is_weapon(item) &&
                         system->io->can_refine(*list, static_cast<std::int32_t>(index), 1);
  return refinable ? kEnabledColour : kDisabledColour;
}

// A weapon that can go up one level is previewed at that level with its price; other rows keep the
// plain description.
void refine_menu_t::data_t::describe_item(parts_t& parts, std::int32_t mode) const {
  status_viewer_t* status = system->status_viewer.get();
  if (!refine_is_weapon(item) || !status || !list || !entry(item) ||
      !system->io->can_refine(*list, static_cast<std::int32_t>(index), 1)) {
    item_data_t::describe_item(parts, mode);
    return;
  }
  const data::item_t copy = raised_copy(item, 1);
  parts.push_back(status->push_equipment(&copy, true, 0));
  if (money_viewer_t* viewer = system->money_viewer.get()) {
    refine_steps_t one;
    // Asks for at least one step, so the price is shown even when the purse does not cover it.
    refine_step_costs(item, viewer->value(), true, one);
    if (!one.empty()) parts.push_back(viewer->push_change(one.begin()->second));
  }
  item_data_t::describe_item(parts, -1);
}

std::int32_t refine_menu_t::data_t::execute(itemlike_menu_t& menu, menu2::CMenu2Item& item_cell,
                                            inputter::state_t& state, bool) const {
  system_t* camp = system;
  return detail::open_count_list(
      menu, item_cell, state, [&] { return pre_shared::make_pre_shared<refine_menu_t>(camp, menu.path, *this); },
      steps_offered());
}

refine_menu_t::plugin_t::plugin_t(system_t* system, std::shared_ptr<void> token)
    : itemlike_plugin_t(system), belongings_plugin_t(system), status_token(std::move(token)) {}

void refine_menu_t::plugin_t::adjust_position(point_t& position) { detail::centre_position(position, 337); }

basic_string_t refine_menu_t::plugin_t::header_text() { return detail::list_header(58, list->get()); }

void refine_menu_t::plugin_t::make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item,
                                       std::uint32_t index) {
  // The rows must be of this type, because the step list casts its copy back to it and offers
  // nothing when that fails.
  out = std::make_unique<data_t>(system, item, index);
}

// ---- the step list ----

bool& refine_menu_t::steps_offered() {
  // One flag for the whole program: it reflects the step list built last, not a particular
  // instance.
  static bool offered = false;
  return offered;
}

refine_menu_t::refine_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                             const itemlike_data_t& row_in)
    : itemlike_submenu_t(self, system, opener, row_in),
      position(cursor_anchor(0.0f, 1.0f)),
      row(dynamic_cast<const data_t*>(data.get())) {
  if (row && system->balloon_viewer) item_balloon = system->balloon_viewer->describe_item(row->item, 0);
  build();
}

// Counts run from the highest at the top down to 1, so left pages towards fewer steps and right
// towards more.
menu2::Input_ID refine_menu_t::translate_input(menu2::Input_ID id, bool, bool) {
  if (id == menu2::kInputLeft) return menu2::kInputPageDown;
  if (id == menu2::kInputRight) return menu2::kInputPageUp;
  return static_cast<menu2::Input_ID>(0);
}

void refine_menu_t::build() {
  // Cleared before the early return, so that an earlier list's true cannot linger.
  steps_offered() = false;
  steps.clear();
  if (!row) return;
  money_viewer_t* viewer = system->money_viewer.get();
  const std::int64_t money_now = viewer ? viewer->value() : 0;
  const data::item_t* entry = row->entry(row->item);
  // 0 means that steps can be offered; other values are the id of the text shown instead.
  std::int32_t message = 0;
  bool costs_computed = false;
  if (!entry || !entry->master) {
    message = 161;
  } else if (entry->master->kind != 7) {
    message = 231;
  } else {
    costs_computed = true;
    if (!refine_step_costs(*entry, money_now, false, steps))
      message = 162;
    else if (steps.empty())
      message = 158;
  }
  // The map is empty here, so it is computed again with one step forced in. If one step costs 200
  // and the purse holds 50, the message row can still show -200. At the top level it stays empty.
  if (message != 0 && costs_computed) refine_step_costs(*entry, money_now, true, steps);

  // One row more than the steps, for the back row, up to the page size: 3 steps give 4 rows, 12
  // give 10.
  const std::int32_t rows =
      message != 0 ? 1 : static_cast<std::int32_t>(std::min<std::size_t>(steps.size() + 1, kRefinePageRows));
  const point_t at = message == 0 ? position : point_t{};
  const std::int32_t anchor = message == 0 ? -1 : 0;
  make_menu(kRefineLayout, at, rows, -1, 0, anchor, anchor, [&](const menu_ptr& m) {
    if (message != 0) {
      m->add_aligned(2, std::string(refine_text(message).view()), any::CAny(), kEnabledColour, 2);
      return;
    }
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      std::string label;
      format_checked(label, refine_text(166).c_str(), {it->first});
      m->add_pair(label, "", any::CAny(static_cast<std::int64_t>(it->first)), kEnabledColour);
    }
    m->add_aligned(0, std::string(refine_text(57).view()), any::CAny(true), kEnabledColour, 0);
    // Puts the cursor on the smallest count. Three steps are listed as 3, 2, 1, and index 2 is the
    // row for one step.
    m->set_pending_row(static_cast<std::int32_t>(steps.size()) - 1);
    steps_offered() = true;
  });
}

void refine_menu_t::on_cursor(const any::CAny* value, keep_t& keep) {
  money_viewer_t* viewer = system->money_viewer.get();
  // The back row carries a bool where the step rows carry integers, which is how it is told apart
  // here.
  if (value && value->kind() == any::CAny::kind_bool) {
    if (viewer) keep.push_back(viewer->push_change(0));
    if (value->get_bool() && system->balloon_viewer) keep.push_back(system->balloon_viewer->describe_text(57));
    return;
  }
  if (!viewer || !row) return;
  std::int64_t k = 0;
  if (value && (value->kind() == any::CAny::kind_int64 || value->kind() == any::CAny::kind_uint64))
    k = value->get_int64();
  if (k < 0) return;
  // The message row has no value, so k stays 0 and the price of one step is looked up for it.
  const auto found = steps.find(k == 0 ? 1 : static_cast<std::int32_t>(std::min<std::int64_t>(k, INT32_MAX)));
  if (found == steps.end()) {
    row->describe(keep);
    return;
  }
  keep.push_back(viewer->push_change(found->second));
  status_viewer_t* status = system->status_viewer.get();
  if (refine_is_weapon(row->item) && status && k != 0) {
    // A weapon that cannot be equipped gets its price but no preview of the raised level.
    if (system->io->can_equip(static_cast<std::int32_t>(row->index), false)) {
      const data::item_t copy = raised_copy(row->item, static_cast<std::int32_t>(k));
      keep.push_back(status->push_equipment(&copy, true, 0));
      if (system->balloon_viewer)
        keep.push_back(system->balloon_viewer->describe_item(row->item, static_cast<std::int32_t>(k)));
    }
    return;
  }
  // The qualified call bypasses the row's own override, which could push a second price.
  row->item_data_t::describe_item(keep, 1);
}

void refine_menu_t::on_decide(const menu2::CMenu2Item*, const any::CAny* value, inputter::state_t& state, bool) {
  // Keeps the node alive to the end, since handling the choice may release it while its members
  // are still in use.
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  const std::int64_t k = detail::chosen_count(*this, value, state);
  if (k < 1 || !row) return;
  money_viewer_t* viewer = system->money_viewer.get();
  // Without a purse, or when the entry left the list since it was chosen.
  if (!viewer || !row->list || !row->entry(row->item)) {
    sound::play_se("se003");
    return;
  }
  const count_result_t done = system->io->refine(*row->list, static_cast<std::int32_t>(row->index),
                                                 static_cast<std::int32_t>(std::min<std::int64_t>(k, INT32_MAX)));
  // The charge follows the steps done, not those asked for: if 3 were chosen and 2 done, the price
  // of 2 is paid. Prices are negative, so adding one lowers the purse, and a count outside the
  // map, such as 0, costs nothing.
  if (const auto paid = steps.find(done.count); paid != steps.end()) {
    viewer->set_value(clamp_money(static_cast<std::int64_t>(viewer->value()) + paid->second));
    viewer->refresh();
    if (auto* refinery = dynamic_cast<refinery_t*>(system->facilitator)) refinery->refined = true;
  }
  if (done.code != -1) {
    pre_shared::make_pre_shared<solid_flash_t>(static_cast<core::core_t&>(*system));
    sound::play_se("ef014");
    sound::play_se("ef228");
    handle_result(done.code, state);
  } else {
    sound::play_se("se003");
    handle_result(-1, state);
  }
}

}  // namespace ostrel::camp
