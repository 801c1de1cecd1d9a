/*
 * Sells a valet several levels at once. A row of the valet list opens the step list, whose build()
 * turns the cost table into one row per number of levels; a row's value n is also the index of its
 * price in costs. on_cursor() previews that price and the valet's sheet, and on_decide() buys n
 * levels and closes the list. Each build() fills costs anew and both hooks read it, so row values
 * and table must stay in step.
 */
#include "camp/valets/buildup_menu.h"

#include <algorithm>
#include <string>

#include "base/checked_format.h"
#include "base/log_print.h"
#include "camp/items/trade_menu.h"
#include "camp/system.h"
#include "camp/valets/valet_progress.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
#include "core/any.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/game_sections.h"
#include "data/valets.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kStepLayout = 20;
constexpr std::int32_t kStepPageRows = 10;

const basic_string_t& buildup_text(std::int32_t id) { return data::text_t::instance().find(0, id); }

// A valet without a record counts as level 0.
bool at_level_limit(std::int32_t valet_id) {
  const data::valet_record_t* record = data::valet_record(valet_id);
  const std::int32_t level = record ? record->levels.level : 0;
  return level >= data::valet_max_level();
}

// The price of levels above the money's range can never be paid.
std::int32_t price_change(std::int64_t price) {
  // A price of 5,000,000,000 is clamped and becomes -2,147,483,647; a negative price becomes 0.
  // The clamp must come before the narrowing cast, which could not hold the full value.
  return static_cast<std::int32_t>(-std::clamp<std::int64_t>(price, 0, INT32_MAX));
}

}  // namespace

// ---- rows and plug-in ----

std::uint32_t buildup_menu_t::data_t::colour(bool enabled) const {
  return enabled && !at_level_limit(valet_id) ? kEnabledColour : kDisabledColour;
}

// Without a level to buy, the message stays over the valet's sheet and the
// next level's price.
std::int32_t buildup_menu_t::data_t::execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                                             bool) const {
  return buildup_menu_t::open_for(*this, menu, item, state);
}

void buildup_menu_t::data_t::describe_valet(parts_t& parts, balloon_viewer_t* viewer) const {
  if (viewer) parts.push_back(viewer->describe_valet(valet_id, 1));
  const data::valet_record_t* record = data::valet_record(valet_id);
  if (!record) return;
  const std::int32_t level = data::valet_min_level(*record);
  // next[1] is the price of one level up, say from 7 to 8. The target is capped at the maximum
  // level, and with fewer than two entries no price is shown.
  const std::int32_t target = std::min(level + 1, data::valet_max_level());
  const std::vector<std::int32_t> next = data::build_up_costs(level, target, false);
  if (next.size() >= 2 && owner && owner->money_viewer)
    parts.push_back(owner->money_viewer->push_change(price_change(next[1])));
}

buildup_menu_t::plugin_t::plugin_t(system_t* system)
    : itemlike_plugin_t(system),
      valet_step_menu_t::plugin_t<data_t>(system),
      describe_flag(std::make_shared<bool>(true)) {
  balloon_viewer_t::description_flags().push_back(describe_flag);
}

buildup_menu_t::plugin_t::~plugin_t() { describe_flag.reset(); }

basic_string_t buildup_menu_t::plugin_t::header_text() { return buildup_text(68); }

basic_string_t buildup_menu_t::plugin_t::header_right_text() { return buildup_text(195); }

// ---- the step list ----

buildup_menu_t::buildup_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                               const itemlike_data_t& row_in)
    : valet_step_list_t(self, system, opener, row_in), row(dynamic_cast<const data_t*>(data.get())) {
  // row must be set before this call, since build() reads the valet from it; data of another type
  // leaves row null, and build() then works with valet 0.
  build();
}

buildup_menu_t::~buildup_menu_t() = default;

menu2::Input_ID buildup_menu_t::translate_input(menu2::Input_ID id, bool, bool) {
  // The rows run from the most levels down to one, so paging down on left lowers the number and
  // paging up on right raises it.
  if (id == menu2::kInputLeft) return menu2::kInputPageDown;
  if (id == menu2::kInputRight) return menu2::kInputPageUp;
  return static_cast<menu2::Input_ID>(0);
}

void buildup_menu_t::build() {
  begin_build();
  const std::int32_t valet = row ? row->valet_id : 0;
  costs = data::valet_build_up_costs(valet, true);
  // Entry 0 is no step, so an offer needs at least two entries. Without one, the menu is a single
  // message row centred on the screen: a place without coordinates and anchor 0.
  const bool offers = costs.size() >= 2;
  const point_t at = offers ? position : point_t{};
  const std::int32_t anchor = offers ? -1 : 0;
  const std::int32_t rows = offers ? std::min<std::int32_t>(static_cast<std::int32_t>(costs.size()), kStepPageRows) : 1;
  make_menu(kStepLayout, at, rows, -1, 0, anchor, anchor, [&](const menu_ptr& m) {
    if (!offers) {
      // The table is asked for again with false: text 158 if that one holds a step, else 230. The
      // row's empty value makes on_decide() just close the list.
      const bool below_limit = data::valet_build_up_costs(valet, false).size() >= 2;
      m->add_aligned(2, std::string(buildup_text(below_limit ? 158 : 230).view()), any::CAny(), kEnabledColour, 2);
      return;
    }
    const char* format = buildup_text(166).c_str();
    for (auto n = static_cast<std::int32_t>(costs.size()) - 1; n >= 1; --n) {
      std::string label;
      format_checked(label, format, {n});
      m->add_pair(label, "", any::CAny(static_cast<std::int64_t>(n)), kEnabledColour);
    }
    m->add_aligned(0, std::string(buildup_text(57).view()), any::CAny(true), kEnabledColour, 0);
    // With four entries the rows are 3, 2, 1 and the closing row; 4 - 2 = 2, counted from 0, puts
    // the cursor on the one-level row.
    m->set_pending_row(static_cast<std::int32_t>(costs.size()) - 2);
    has_choices() = true;
  });
}

void buildup_menu_t::on_cursor(const any::CAny* value, keep_t& keep) {
  money_viewer_t* viewer = system->money_viewer.get();
  // The closing row is told apart by its bool value; it costs nothing, so the change shown is 0.
  if (value && value->kind() == any::CAny::kind_bool) {
    if (viewer) keep.push_back(viewer->push_change(0));
    if (value->get_bool() && system->balloon_viewer) keep.push_back(system->balloon_viewer->describe_text(57));
    return;
  }
  if (!value || !row || (value->kind() != any::CAny::kind_int64 && value->kind() != any::CAny::kind_uint64)) return;
  const std::int64_t n = value->get_int64();
  if (n <= 0 || n >= static_cast<std::int64_t>(costs.size())) return;
  if (viewer) keep.push_back(viewer->push_change(price_change(costs[static_cast<std::size_t>(n)])));
  if (system->balloon_viewer)
    keep.push_back(
        system->balloon_viewer->describe_valet_levels(row->valet_id, static_cast<std::int32_t>(n), 1));
}

void buildup_menu_t::on_decide(const menu2::CMenu2Item*, const any::CAny* value, inputter::state_t& state, bool) {
  // Keeps the node alive until this function returns, even if suicide() drops the last other
  // reference.
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  if (value && value->kind() == any::CAny::kind_bool) {
    if (!value->get_bool()) return;
    sound::play_se("se002");
    state.input_ready = false;
    suicide();
    return;
  }
  const bool integer = value && (value->kind() == any::CAny::kind_int64 || value->kind() == any::CAny::kind_uint64);
  const std::int64_t n = integer ? value->get_int64() : 0;
  // The message row and a missing value both arrive here as n = 0 and close the list without a
  // sound.
  if (n <= 0 || !row) {
    state.input_ready = false;
    suicide();
    return;
  }
  if (n >= static_cast<std::int64_t>(costs.size())) {
    sound::play_se("se003");
    return;
  }
  const std::int32_t valet = row->valet_id;
  valet_progress_t progress;
  progress.valet = valet;
  progress.buildup_state = true;
  // Must run before build_up_valet(), while the valet still has its old state; report() follows
  // once the level has been raised.
  progress.take(valet);
  if (!data::build_up_valet(valet, static_cast<std::int32_t>(n)).done) {
    sound::play_se("se003");
    return;
  }
  // What was paid for is the companion's level from now on: the list, the
  // sheet, the town and a save show it.
  data::raise_to_best_level(valet);
  print_log("camp: %s built up by %d, to level %d", data::text_t::instance().find(1, valet).c_str(),
            static_cast<std::int32_t>(n), data::valet_buildup_level(valet));
  // Kept in a named variable so that the token lives through report() and until the function ends;
  // an ignored result would be released at once.
  const std::shared_ptr<void> sheet = show_purchase(*system, valet, 1);
  progress.report(*system, nullptr, kValetReportShift);
  state.input_ready = false;
  suicide();
}

}  // namespace ostrel::camp
