/*
 * Gives each place its viewers, its first node and its command rows, and turns a script's goods
 * into the list a shop offers. The places differ only through overrides: a viewer maker hands back
 * a new viewer or null, launch asks the installed first_nodes(), and add_commands passes its rows
 * to the adder in display order. The outcome fields (result, sold, bought, refined) reach the
 * script variable "Result" in the destructors, so they have to be set while the place lives.
 */
#include "camp/facilitator.h"

#include <algorithm>

#include "camp/first_nodes.h"
#include "camp/node.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "base/log_print.h"
#include "core/sound/sound.h"
#include "data/fld.h"
#include "data/info_records.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/state/SystemFlags.h"
#include "ui/widget/frame_box.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kExpansionRowId = 0x080200FF;

// The system flags: loading (0) and saving (1) are allowed now.
bool loading_allowed() { return Script::GetSystemFlag(0); }
bool saving_allowed() { return Script::GetSystemFlag(1); }

// A lineup's items in record order. A lineup the table lacks, or an item
// it names that btUnit has no row of, is left out with a line in the log:
// the shop would otherwise just show less than its table says.
template <class table_t>
void add_lineup(std::int32_t key, std::vector<const info::unitinf_t*>& rows) {
  // equal_range gives the run of records that share the key, each with four item slots. Slots of
  // {5, 0, 7, 0} add the rows of 5 and 7. An item named twice is added twice here; make_catalogue
  // drops the repeats.
  auto& units = fld_t<info::unitinf_t>::instance();
  auto& lineups = fld_t<table_t>::instance();
  const auto [first, last] = lineups.equal_range(key);
  if (first == last) print_log("shop: %s has no lineup %d: it adds nothing", lineups.document_name(), key);
  for (const table_t* record = first; record != last; ++record) {
    for (std::size_t i = 0; i < 4; ++i) {
      const std::int32_t id = record->values[i];
      // Zero is an empty slot. The loop goes on instead of stopping, since a filled slot may
      // follow an empty one.
      if (id == 0) continue;
      if (const info::unitinf_t* row = units.find(id))
        rows.push_back(row);
      else
        print_log("shop: lineup %d of %s names the item %d (0x%08X), which btUnit has no row of: it is left out", key,
                  lineups.document_name(), id, static_cast<unsigned>(id));
    }
  }
}

}  // namespace

// Null means the place has no such viewer. shortcut_t overrides neither maker, so it has no status
// and no money viewer.
std::shared_ptr<status_viewer_t> facilitator_t::make_status_viewer(system_t&) { return nullptr; }
std::shared_ptr<money_viewer_t> facilitator_t::make_money_viewer(system_t&) { return nullptr; }

std::shared_ptr<money_viewer_t> static_money_facilitator_t::make_money_viewer(system_t& system) {
  return pre_shared::make_pre_shared<static_money_viewer_t>(&system, 0.0f);
}

std::shared_ptr<money_viewer_t> dynamic_money_facilitator_t::make_money_viewer(system_t& system) {
  return pre_shared::make_pre_shared<dynamic_money_viewer_t>(&system, money_kind, 0.0f, true);
}

std::shared_ptr<money_viewer_t> static_youkon_facilitator_t::make_money_viewer(system_t& system) {
  return pre_shared::make_pre_shared<static_youkon_viewer_t>(&system);
}

std::shared_ptr<money_viewer_t> dynamic_youkon_facilitator_t::make_money_viewer(system_t& system) {
  return pre_shared::make_pre_shared<dynamic_youkon_viewer_t>(&system, 0);
}
std::shared_ptr<balloon_viewer_t> facilitator_t::make_balloon_viewer(system_t& system) {
  return pre_shared::make_pre_shared<balloon_viewer_t>(&system);
}

std::shared_ptr<status_viewer_t> command_facilitator_t::make_status_viewer(system_t& system) {
  return pre_shared::make_pre_shared<status_viewer_t>(&system);
}

void command_facilitator_t::launch(system_t& system) {
  // The node is only tested for null and not kept, so the place has no hold on it afterwards.
  if (!first_nodes().command_menu(system)) sound::play_se("se003");
}

void shortcut_t::launch(system_t& system) {
  if (!first_nodes().shortcuts_menu(system, slot)) sound::play_se("se003");
}

// ---- the camp ----

camp_t::camp_t(bool opened_by_script, bool advance_script)
    : static_youkon_facilitator_t(opened_by_script, advance_script) {
  // Menus and frames built from now on get their blurred backdrops.
  widget::menu::menu_t::scene_flag() = true;
  widget::frame_backdrop_scene() = true;
}

camp_t::~camp_t() {
  // A camp opened from a dungeon leaves the variable untouched.
  if (opened_by_script) Script::SetVar("Result", result);
}

void camp_t::add_commands(io_t& io, bool, const row_adder_t& add) {
  // Outside a dungeon the floor is not asked for, and the rows stay white even when saving or
  // loading is disabled: the enabled flag is separate from the colour.
  if (!io.in_dungeon()) {
    add(47, true, kRowWhite);
    add(88, true, kRowWhite);
    add(55, saving_allowed(), kRowWhite);
    add(54, loading_allowed(), kRowWhite);
    add(57, true, kRowWhite);
    return;
  }
  // Taken afresh each time the rows are listed. floor_objects() hands out a pointer to this
  // member, so what it points to changes with the next listing and dies with the place.
  floor = io.object_underfoot();
  const bool on_floor = !floor.items.empty() || !floor.records.empty();
  const bool outside = !io.dungeon_context_flag();
  add(47, true, kRowWhite);
  add(49, on_floor, kRowWhite);
  add(50, true, kRowWhite);
  add(51, outside, outside ? kRowWhite : kRowGrey);
  add(79, outside, outside ? kRowWhite : kRowGrey);
  add(88, true, kRowWhite);
  // One save row appears, either 55 or 56. Row 56 stands in while the system flag forbids saving,
  // and is itself enabled only while the battle flag is clear.
  if (saving_allowed()) {
    add(55, true, kRowWhite);
  } else {
    const bool may_save = io.battle_flag_clear();
    add(56, may_save, may_save ? kRowWhite : kRowGrey);
  }
  add(57, true, kRowWhite);
}

const underfoot_t* camp_t::floor_objects() {
  return floor.items.empty() && floor.records.empty() ? nullptr : &floor;
}

void camp_t::clear_floor_objects() {
  floor.items.clear();
  floor.records.clear();
}

// ---- the shop ----

catalogue_t make_catalogue(std::int32_t shop_mode, const std::vector<std::int32_t>& goods) {
  catalogue_t catalogue;
  auto& units = fld_t<info::unitinf_t>::instance();
  for (const std::int32_t id : goods) {
    // The top byte sorts the goods: 5 has top byte 0 and is a lineup, -3 is 0xFFFFFFFD with top
    // byte 0xFF, and 0x080200FF has 8 and is an item. The unsigned cast keeps the sign bit from
    // being shifted down through the value.
    const std::uint32_t top = static_cast<std::uint32_t>(id) >> 24;
    if (top == 0) {
      if (shop_mode == 0)
        add_lineup<info::shopinf_t>(id, catalogue.rows);
      else if (shop_mode == 1 || shop_mode == 2)
        add_lineup<info::exchangeinf_t>(id, catalogue.rows);
    } else if (top == 0xFF) {
      if (shop_mode != 0) continue;
      // Unsigned negation recovers the step: -3 becomes 3.
      const std::uint32_t steps = 0u - static_cast<std::uint32_t>(id);
      // The highest step wins while the row is added once: goods of -2 and -5 give a limit of 5
      // and a single offer.
      catalogue.expansion_limit = std::max(catalogue.expansion_limit, steps);
      if (catalogue.expansion_row) continue;
      if (const info::unitinf_t* row = units.find(kExpansionRowId)) {
        // The list holds a bare pointer into this copy, so the pointer is good only while some
        // catalogue shares ownership of it.
        catalogue.expansion_row = std::make_shared<info::unitinf_t>(*row);
        catalogue.rows.push_back(catalogue.expansion_row.get());
      }
    } else if (const info::unitinf_t* row = units.find(id)) {
      catalogue.rows.push_back(row);
    } else {
      print_log("shop: the goods name the item %d (0x%08X), which btUnit has no row of: it is left out", id,
                static_cast<unsigned>(id));
    }
  }
  std::vector<const info::unitinf_t*>& rows = catalogue.rows;
  // Sorting by address brings equal pointers together, which unique needs. std::less is used
  // because a plain < on pointers into unrelated objects has no guaranteed order. The display
  // order comes from the second sort.
  std::sort(rows.begin(), rows.end(), std::less<>());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::stable_sort(rows.begin(), rows.end(), [](const info::unitinf_t* a, const info::unitinf_t* b) {
    return a->file_order < b->file_order;
  });
  return catalogue;
}

shop_t::shop_t(std::int32_t shop_mode, const std::vector<std::int32_t>& goods)
    : dynamic_money_facilitator_t(true, false, shop_mode), shop_mode(shop_mode),
      catalogue(make_catalogue(shop_mode, goods)) {}

// Only buying from the shop gives 1, only selling to it 2, both 3, neither 0.
shop_t::~shop_t() { Script::SetVar("Result", (sold ? 1 : 0) + 2 * (bought ? 1 : 0)); }

void shop_t::add_commands(io_t&, bool, const row_adder_t& add) {
  if (shop_mode == 0) {
    add(59, true, kRowYellow);
    add(60, true, kRowYellow);
  } else if (shop_mode == 1 || shop_mode == 2) {
    add(67, true, kRowYellow);
  }
  add(48, true, kRowWhite);
  add(57, true, kRowWhite);
}

// ---- the other places ----

refinery_t::~refinery_t() { Script::SetVar("Result", refined ? 1 : 0); }

// Here and in the three places below the rows depend on neither the io nor the flag, so they are
// the same on every visit.
void refinery_t::add_commands(io_t&, bool, const row_adder_t& add) {
  add(58, true, kRowYellow);
  add(60, true, kRowYellow);
  add(48, true, kRowWhite);
  add(57, true, kRowWhite);
}

void storage_t::add_commands(io_t&, bool, const row_adder_t& add) {
  add(61, true, kRowYellow);
  add(62, true, kRowYellow);
  add(48, true, kRowWhite);
  add(57, true, kRowWhite);
}

void delivery_t::add_commands(io_t&, bool, const row_adder_t& add) {
  add(63, true, kRowYellow);
  add(48, true, kRowWhite);
  add(57, true, kRowWhite);
}

void barn_t::add_commands(io_t&, bool, const row_adder_t& add) {
  add(68, true, kRowYellow);
  add(73, true, kRowYellow);
  add(80, true, kRowYellow);
  add(57, true, kRowWhite);
}

}  // namespace ostrel::camp
