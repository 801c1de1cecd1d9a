/*
 * Supplies the rows of the valet menus. listed_valets picks and sorts the stored ids, add_rows
 * asks the derived plug-in to make a row for each, and a row fetches its level and sheet by valet
 * id when asked, so it holds no pointer to the record.
 */
#include "camp/valets/valets_menu.h"

#include <climits>
#include <cmath>
#include <map>
#include <string>

#include "camp/items/itemlike_menu.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "data/btText.h"
#include "data/game_sections.h"
#include "data/master_rows.h"
#include "data/valets.h"

namespace ostrel::camp {

basic_string_t valetslike_menu_t::data_t::label() const { return data::text_t::instance().find(1, valet_id); }

void valetslike_menu_t::data_t::describe_item(parts_t& parts, std::int32_t) const { describe(parts); }

void valetslike_menu_t::data_t::describe(parts_t& parts) const {
  describe_valet(parts, owner ? owner->balloon_viewer.get() : nullptr);
  // Weak references to everything in the list, including parts the caller had put there before;
  // they do not keep the views alive.
  shown.assign(parts.begin(), parts.end());
}

basic_string_t base_valets_menu_t::data_t::count_text() const {
  const data::valet_record_t* record = valet_id != 0 ? data::valet_record(valet_id) : nullptr;
  if (!record) return {};
  return basic_string_t(std::string_view(std::to_string(record->levels.level)));
}

void base_valets_menu_t::data_t::describe_valet(parts_t& parts, balloon_viewer_t* viewer) const {
  if (viewer) parts.push_back(viewer->describe_valet(valet_id, viewer_mode));
}

std::vector<std::int32_t> listed_valets() {
  // A multimap sorts by file order and keeps equal keys in the order they were inserted. Valets
  // with orders 20, 10 and no unit row come out as 10, 20, then the one without.
  std::multimap<std::int32_t, std::int32_t> order;
  for (const auto& [id, record] : data::game_sections().dvalet.get()) {
    if (record.flag != 0) continue;
    const info::unitinf_t* row = data::find_unit_row(id);
    order.emplace(row ? row->file_order : INT_MAX, id);
  }
  std::vector<std::int32_t> out;
  for (const auto& entry : order) out.push_back(entry.second);
  return out;
}

void base_valets_menu_t::plugin_t::adjust_position(point_t& position) {
  // With a width of 336 this is 472 less 50, so 422; a half is rounded away from zero.
  position.x = static_cast<std::int32_t>(std::round((1280.0 - width()) * 0.5 - 50.0));
  position.y = 133;
}

void base_valets_menu_t::plugin_t::add_rows(widget::menu::menu_t& menu, itemlike_menu_t& item_menu) {
  for (const std::int32_t id : listed_valets()) add_row(menu, make_valet_row(item_menu, id));
}

}  // namespace ostrel::camp
