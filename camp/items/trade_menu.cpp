/*
 * Runs the two trading lists of a shop and the count lists that open from their rows. The names
 * take the shop's side: through sell_menu_t the player pays money and gains items, through
 * buy_menu_t the player gives up belongings for money. A plug-in fills a list with priced rows; a
 * row's execute opens a count list, whose build works out how many units are possible and whose
 * on_decide carries out the trade. Prices are signed changes to the player's money, so catalogue
 * rows hold negative ones. Both directions read and write the balance through the money viewer,
 * and a count list reports through count_offered whether it had anything to choose.
 */
#include "camp/items/trade_menu.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "base/checked_format.h"
#include "camp/facilitator.h"
#include "camp/items/tidy.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"
#include "core/any.h"
#include "core/pre_shared.h"
#include "core/sound/sound.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/storage_settings.h"
#include "data/unit_params.h"
#include "ui/menu2/grid_menu.h"
#include "ui/msgbox/message_boxes.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kCountLayout = 20;
constexpr std::int32_t kBuyLayout = 25;
constexpr std::int32_t kMoneyCapId = 9;
constexpr std::int32_t kPageRows = 10;
constexpr std::uint32_t kOpenRowColour = 0xff40ff80u;
constexpr std::uint32_t kStorageBits = 0x7FFFF000u;  // bits 12 to 30

const basic_string_t& trade_text(std::int32_t id) { return data::text_t::instance().find(0, id); }

// The value is clamped because it is passed to the format as a 32-bit argument.
std::string formatted(std::int32_t id, std::int64_t value) {
  std::string out;
  format_checked(out, trade_text(id).c_str(), {static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX))});
  return out;
}

// Kinds whose free room is counted in units per stack rather than in entries, and which may be
// bought as an owned flag.
bool stackable_kind(std::int32_t kind) { return kind == 6 || kind == 10 || kind == 11; }

std::int32_t sub_kind(const info::unitinf_t& row) { return row.effect_present; }

std::int64_t money_cap() { return data::config_t::instance().get_int(kMoneyCapId, 99999999); }

// Null when the current facilitator is not a shop, so callers test the result before touching the
// shop's state.
shop_t* shop_of(system_t* system) { return dynamic_cast<shop_t*>(system->facilitator); }

// Units of an item among the belongings: 1 per single item, a stack's count.
std::int64_t units_of(const std::vector<data::item_t>& items, std::int32_t id) {
  std::int64_t n = 0;
  for (const data::item_t& item : items)
    if (item.id == id) n += item.single() ? 1 : std::max(item.count, 0);
  return n;
}

const any::CAny* integer_or_null(const any::CAny* value) {
  if (!value) return nullptr;
  const any::CAny::kind_t kind = value->kind();
  return kind == any::CAny::kind_int64 || kind == any::CAny::kind_uint64 ? value : nullptr;
}

bool is_bool(const any::CAny* value) { return value && value->kind() == any::CAny::kind_bool; }

}  // namespace

// Saturates instead of wrapping: products of price and count are worked out in 64 bits and
// narrowed here, so a huge total stays at the int32 limit with its sign intact.
std::int32_t clamp_money(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Such a purchase sets bits in ivalue 17 and adds nothing to the belongings, so it needs no free
// entry and can be made once per bit.
bool is_flag_purchase(const info::unitinf_t& row) {
  return stackable_kind(row.kind) && (sub_kind(row) == 5 || sub_kind(row) == 7);
}

// The bits of ivalue 17 that record ownership of the row. Rows without a sub-kind get bit 31,
// which lies outside kStorageBits and so never counts as a storage expansion.
std::uint32_t item_flag_mask(const info::unitinf_t& row) {
  // Item rows keep the owned-flag bits in the word units use for growth.
  if (stackable_kind(row.kind) && sub_kind(row) != 0) return static_cast<std::uint32_t>(row.grow_id);
  return 0x80000000u;
}

namespace detail {

// The first number counts entries, not units: a stack of 50 adds 1 to it.
basic_string_t list_header(std::int32_t title_id, const data::item_list_t& list) {
  char text[64];
  std::snprintf(text, sizeof text, " %u/%u", static_cast<unsigned>(list.items.size()), list.limit);
  const std::string out = std::string(trade_text(title_id).view()) + text;
  return basic_string_t(std::string_view(out));
}

// Centres the list on a width of 1280 and then shifts it 50 to the left: a width of 480 gives
// (1280 - 480) / 2 - 50 = 350.
void centre_position(point_t& position, std::int32_t width) {
  position.x = static_cast<std::int32_t>(std::nearbyint((1280.0 - width) * 0.5 - 50.0));
  position.y = 133;
}

// Turns the chosen row into a count. The back row (true) closes the list with a sound; a value
// that is no integer, such as the empty one of a message row, or a number below 1 closes it
// silently; false leaves it open. All of these return 0, so a caller goes on only with a count of
// at least 1, and the list is then still open for it to close.
std::int64_t chosen_count(menu_node_t& list, const any::CAny* value, inputter::state_t& state) {
  if (is_bool(value)) {
    if (!value->get_bool()) return 0;
    sound::play_se("se002");
    state.input_ready = false;
    list.suicide();
    return 0;
  }
  const any::CAny* n = integer_or_null(value);
  if (!n || n->get_int64() < 1) {
    state.input_ready = false;
    list.suicide();
    return 0;
  }
  return n->get_int64();
}

// Shared by both execute methods. `offered` is a reference on purpose: make() runs the count
// list's constructor, which clears the flag and sets it again if there are counts, and the sound
// is picked from it afterwards. A copy taken at the call would hold the answer of the previous
// list.
std::int32_t open_count_list(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                             const std::function<std::shared_ptr<camp::node_t>()>& make, const bool& offered) {
  const cursor_snapshot_t snapshot = cursor_snapshot(menu.menu);
  const std::shared_ptr<camp::node_t> child = make();
  if (!child || !child->attached) {
    sound::play_se("se003");
    return -1;
  }
  // The cursor is remembered only once the child is attached, so a failed opening leaves the
  // earlier remembered row and scroll as they were.
  menu.remembered_row = snapshot.row;
  menu.remembered_scroll = snapshot.scroll;
  item.SetColors(kOpenRowColour);
  state.input_ready = false;
  sound::play_se(offered ? "se001" : "se003");
  return 0;
}

}  // namespace detail

// ---- rows ----

void trade_menu_t::data_t::describe_change(parts_t& parts, std::int64_t change, std::int32_t mode) const {
  if (money_viewer_t* viewer = system->money_viewer.get(); viewer && price != 0)
    parts.push_back(viewer->push_change(clamp_money(change)));
  item_data_t::describe_item(parts, mode);
}

void trade_menu_t::data_t::describe_item(parts_t& parts, std::int32_t mode) const {
  describe_change(parts, price, mode);
}

std::int32_t sell_menu_t::data_t::execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                                          bool) const {
  system_t* camp = system;
  return detail::open_count_list(
      menu, item, state, [&] { return pre_shared::make_pre_shared<sell_menu_t>(camp, menu.path, *this); },
      count_offered());
}

void sell_menu_t::data_t::clone(std::unique_ptr<itemlike_data_t>& out) const {
  out = std::make_unique<data_t>(system, item, price);
}

// The price is negative here, so the preview is a loss: 4 units at -300 show -1200.
void sell_menu_t::data_t::describe_count(parts_t& parts, std::int32_t n) const {
  describe_change(parts, static_cast<std::int64_t>(price) * n, 1);
}

// The first number is what the player already has, found in one of three ways: 1 or 0 from the
// row's own flag for sub-kind 5, the number of storage bits set for sub-kind 7, otherwise the
// units tallied in `owned`. Flags of 0x7000 have bits 12 to 14 set and show 3. The price is
// negated so that the cost reads as a positive number.
basic_string_t sell_menu_t::data_ex::count_text() const {
  std::int64_t owned_units = 0;
  const info::unitinf_t* row = item.master;
  const auto flags = static_cast<std::uint32_t>(data::ivalue(17));
  if (row && stackable_kind(row->kind) && sub_kind(*row) == 5) {
    owned_units = (flags & item_flag_mask(*row)) ? 1 : 0;
  } else if (row && sub_kind(*row) == 7) {
    owned_units = std::popcount(flags & kStorageBits);
  } else if (owned) {
    const auto found = owned->find(item.id);
    owned_units = found == owned->end() ? 0 : found->second;
  }
  char text[64];
  std::snprintf(text, sizeof text, "    %u %6d", static_cast<unsigned>(std::min<std::int64_t>(owned_units, UINT32_MAX)),
                clamp_money(-static_cast<std::int64_t>(price)));
  return basic_string_t(std::string_view(text));
}

// The price shown for a stack is that of one unit, not of the whole stack.
basic_string_t buy_menu_t::data_t::count_text() const {
  char text[64];
  if (item.single())
    std::snprintf(text, sizeof text, "%6d", price);
  else
    std::snprintf(text, sizeof text, "x%d %6d", item.count, price);
  return basic_string_t(std::string_view(text));
}

std::int32_t buy_menu_t::data_t::execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                                         bool) const {
  system_t* camp = system;
  return detail::open_count_list(
      menu, item, state, [&] { return pre_shared::make_pre_shared<buy_menu_t>(camp, menu.path, *this); },
      count_offered());
}

// List and index go along with the copy because the count list later removes the units from that
// very entry.
void buy_menu_t::data_t::clone(std::unique_ptr<itemlike_data_t>& out) const {
  out = std::make_unique<data_t>(system, item, price, list, index);
}

void buy_menu_t::data_t::describe_count(parts_t& parts, std::int32_t n) const {
  describe_change(parts, static_cast<std::int64_t>(price) * n, 3);
}

// ---- plug-ins ----

sell_menu_t::plugin_t::plugin_t(system_t* system, std::int32_t kind_in) : itemlike_plugin_t(system), kind(kind_in) {
  // The shop's own mode overrides the argument, which counts only when the facilitator is no shop.
  if (shop_t* shop = shop_of(system)) kind = shop->shop_mode;
}

void sell_menu_t::plugin_t::adjust_position(point_t& position) { detail::centre_position(position, width()); }

basic_string_t sell_menu_t::plugin_t::header_text() {
  return detail::list_header(kind == 0 ? 59 : 67, data::game_sections().items.get());
}

basic_string_t sell_menu_t::plugin_t::header_right_text() { return trade_text(kind == 0 ? 180 : 181); }

// Builds the catalogue rows. With kind 0 the storage expansion row is first adapted to the current
// expansion step, so this must run before a count list reads that row's flag mask.
void sell_menu_t::plugin_t::add_rows(widget::menu::menu_t& menu, itemlike_menu_t&) {
  shop_t* shop = shop_of(system);
  if (!shop) return;
  std::map<std::int32_t, std::int64_t> owned;
  for (const data::item_t& item : data::game_sections().items.get().items)
    owned[item.id] += item.single() ? 1 : std::max(item.count, 0);

  catalogue_t& catalogue = shop->catalogue;
  const std::int32_t step = kind == 0 ? data::expansion_index() : -1;
  // Step 3 gives 1 << 15, one of the storage bits from 12 upwards. The value is written into the
  // shared catalogue row, where item_flag_mask picks it up for both the room check and the
  // purchase.
  if (kind == 0 && catalogue.expansion_row)
    catalogue.expansion_row->grow_id = step < 0 ? 0 : static_cast<std::int32_t>(1u << (step + 12));
  for (const info::unitinf_t* row : catalogue.rows) {
    if (!row) continue;
    // The expansion row disappears once the limit is reached. The unsigned cast also turns a step
    // of -1 into the largest value, which hides the row when there is no valid step.
    if (kind == 0 && row->kind == 11 && sub_kind(*row) == 7 &&
        static_cast<std::uint32_t>(step) >= catalogue.expansion_limit)
      continue;
    data::item_t item(row, 2);
    // Stored as a cost, hence negative. Kind 0 takes the item's base value; other kinds take the
    // price from bit 21 upwards of weapon_mask, so 5 << 21 becomes -5.
    std::int64_t price = 0;
    if (kind == 0)
      price = -static_cast<std::int64_t>(data::item_base_value(*row, &item));
    else
      price = -static_cast<std::int64_t>(row->weapon_mask >> 21);
    add_row(menu, std::make_unique<data_ex>(system, item, clamp_money(price), &owned));
  }
}

buy_menu_t::plugin_t::plugin_t(system_t* system)
    : itemlike_plugin_t(system), packed_itemlike_plugin_t(system, &data::game_sections().items) {}

void buy_menu_t::plugin_t::adjust_position(point_t& position) { detail::centre_position(position, width()); }

basic_string_t buy_menu_t::plugin_t::header_text() { return detail::list_header(60, data::game_sections().items.get()); }

basic_string_t buy_menu_t::plugin_t::header_right_text() { return trade_text(182); }

void buy_menu_t::plugin_t::make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item,
                                    std::uint32_t index) {
  // An item without a master row is priced 0, for which the count list offers nothing and
  // on_decide refuses.
  const std::int32_t price = item.master ? data::item_sell_value(*item.master, &item) : 0;
  out = std::make_unique<data_t>(system, item, price, list, index);
}

std::vector<std::int32_t> buy_menu_t::plugin_t::tidy_keys() {
  std::vector<std::int32_t> keys = packed_itemlike_plugin_t::tidy_keys();
  // Puts the two price orders, highest first and then lowest first, behind the first key. The
  // inherited keys must not be empty, or begin() + 1 would point past the end.
  keys.insert(keys.begin() + 1, {120, 119});
  return keys;
}

// ---- the count lists ----

bool& trade_menu_t::count_offered() {
  static bool offered = false;
  return offered;
}

// `row` is null when the data passed in is not a trade row; both build methods then return without
// making a menu. The derived constructors call build, after `row` and `position` have been set
// here.
trade_menu_t::trade_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                           const itemlike_data_t& row_in)
    : itemlike_submenu_t(self, system, opener, row_in),
      row(dynamic_cast<const data_t*>(data.get())),
      position(cursor_anchor(0.0f, 1.0f)) {}

// Counts run from the highest at the top down to 1, so paging down on left lowers the count and
// paging up on right raises it.
menu2::Input_ID trade_menu_t::translate_input(menu2::Input_ID id, bool, bool) {
  if (id == menu2::kInputLeft) return menu2::kInputPageDown;
  if (id == menu2::kInputRight) return menu2::kInputPageUp;
  return static_cast<menu2::Input_ID>(0);
}

money_viewer_t* trade_menu_t::money() const { return system->money_viewer.get(); }

// The back row previews a change of 0 and a count row the change for its number. A message row
// carries an empty value and previews nothing.
void trade_menu_t::on_cursor(const any::CAny* value, keep_t& keep) {
  money_viewer_t* viewer = money();
  if (is_bool(value)) {
    if (viewer) keep.push_back(viewer->push_change(0));
    if (value->get_bool() && system->balloon_viewer) keep.push_back(system->balloon_viewer->describe_text(57));
    return;
  }
  const any::CAny* n = integer_or_null(value);
  if (!n || !viewer || !row) return;
  row->describe_count(keep, static_cast<std::int32_t>(std::max<std::int64_t>(n->get_int64(), 1)));
}

// Makes one of three menus: a lone message when `message` is not 0, a confirmation and a back row
// when a single unit has a confirm text, or the counts from `count` down to 1 followed by the back
// row.
void trade_menu_t::make_count_list(std::int32_t kind, std::int32_t message, std::int64_t count, std::int32_t prompt,
                                   std::int32_t confirm) {
  const bool confirming = message == 0 && count == 1 && confirm != 0;
  // The message row alone, or every count row and the back row up to a page.
  const std::int64_t rows = message != 0 ? 1 : confirming ? 2 : std::min<std::int64_t>(count + 1, kPageRows);
  point_t at = message == 0 ? position : point_t{};
  const std::int32_t anchor = message == 0 ? -1 : 0;
  make_menu(kind, at, static_cast<std::int32_t>(rows), -1, 0, anchor, anchor, [&](const menu_ptr& m) {
    if (message != 0) {
      m->add_aligned(2, std::string(trade_text(message).view()), any::CAny(), kEnabledColour, 2);
      return;
    }
    if (confirming) {
      m->add_aligned(0, std::string(trade_text(confirm).view()), any::CAny(std::int64_t{1}), kEnabledColour, 0);
    } else {
      for (std::int64_t n = count; n >= 1; --n)
        m->add_pair(formatted(prompt, n), "", any::CAny(n), kEnabledColour);
    }
    m->add_aligned(0, std::string(trade_text(57).view()), any::CAny(true), kEnabledColour, 0);
    // Starts the cursor on the smallest count: for a count of 3 the rows are 3, 2, 1 and back, and
    // row 2 is the 1.
    m->set_pending_row(confirming ? 0 : static_cast<std::int32_t>(count - 1));
    count_offered() = true;
  });
}

sell_menu_t::sell_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                         const itemlike_data_t& row_in)
    : trade_menu_t(self, system, opener, row_in) {
  build();
}

// Works out how many units the player can take, first by room and then by money, so a lack of room
// is reported even when the money is short too.
void sell_menu_t::build() {
  count_offered() = false;
  if (!row) return;
  money_viewer_t* viewer = money();
  const std::int64_t money_now = viewer ? viewer->value() : 0;
  const bool kotodama = viewer && (viewer->kind == 1 || viewer->kind == 2);
  const std::int32_t prompt = kotodama ? 167 : 164;
  const std::int32_t refusal = kotodama ? 159 : 158;

  const info::unitinf_t* master = row->item.master;
  const data::item_list_t& belongings = data::game_sections().items.get();
  std::int64_t room = 0;
  // Tested before the entries are counted, because full belongings must not stop a purchase that
  // is only a flag.
  if (master && is_flag_purchase(*master)) {
    room = (static_cast<std::uint32_t>(data::ivalue(17)) & item_flag_mask(*master)) == 0 ? 1 : 0;
  } else {
    const std::int64_t entries = static_cast<std::int64_t>(belongings.items.size());
    // Free entries, floored at 0. For stackable kinds each free entry holds a full stack, and the
    // gaps in existing stacks of the same item are added: 2 free entries, a limit of 99 and a
    // stack of 90 give 2 * 99 + 9 = 207.
    room = std::max<std::int64_t>(static_cast<std::int64_t>(belongings.limit) - entries, 0);
    if (master && stackable_kind(master->kind)) {
      const std::int64_t limit = std::max(master->stack_limit, 0);
      room *= limit;
      for (const data::item_t& entry : belongings.items)
        if (entry.id == row->item.id && !entry.single() && entry.count < limit) room += limit - entry.count;
    }
  }

  std::int32_t message = 0;
  std::int64_t count = 0;
  if (room < 1) {
    message = 160;
  } else if (row->price < 0) {
    // Whole units the money covers: 1000 at a price of -300 gives 3. Rows that cost nothing take
    // the other branch, which avoids dividing by 0 and offers one unit.
    count = std::min<std::int64_t>(room, money_now / -static_cast<std::int64_t>(row->price));
    if (count < 1) message = refusal;
  } else {
    count = 1;
  }
  make_count_list(kCountLayout, message, count, prompt, 0);
}

// Buys unit by unit, testing money and room again before each, so a purchase that cannot be
// completed stops early and charges just for the units that were added.
void sell_menu_t::on_decide(const menu2::CMenu2Item*, const any::CAny* value, inputter::state_t& state, bool) {
  // Keeps this node alive to the end of the call, since chosen_count may close the list and `row`
  // is read after that.
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  const std::int64_t n = detail::chosen_count(*this, value, state);
  if (n < 1 || !row) return;
  money_viewer_t* viewer = money();
  if (!viewer) {
    sound::play_se("se003");
    return;
  }
  const std::int64_t start = viewer->value();
  std::int64_t money_left = start;
  const std::int64_t cost = row->price < 0 ? -static_cast<std::int64_t>(row->price) : 0;
  std::int32_t result = -1;
  const info::unitinf_t* master = row->item.master;
  for (std::int64_t unit = 0; unit < n; ++unit) {
    if (money_left < cost) break;
    if (master && is_flag_purchase(*master)) {
      // The new bit is merged with those already set, so earlier purchases survive the write.
      const auto flags = static_cast<std::uint32_t>(data::ivalue(17)) | item_flag_mask(*master);
      data::set_ivalue(17, static_cast<std::int32_t>(flags));
      money_left -= cost;
      result = 2;
      if (sub_kind(*master) == 7) {
        // Must come before the notice, which shows the storage limit as it stands after the
        // expansion.
        data::apply_storage_expansions(flags);
        std::string notice;
        format_checked(notice, trade_text(247).c_str(),
                       {static_cast<std::int32_t>(data::game_sections().strage.get().limit)});
        Interface::notice_msgbox_t::create(*system, notice, nullptr);
      }
      // A flag can be bought once, so the loop ends here whatever n is.
      break;
    }
    if (!system->io->can_add_to_belongings(row->item)) break;
    const std::int32_t added = system->io->add_to_belongings(row->item);
    // Keeps the highest result of all units, so a failure after some successes does not turn the
    // outcome into -1. The failed unit leaves the loop before it is charged.
    result = std::max(result, added);
    if (added == -1) break;
    money_left -= cost;
  }
  // A purchase that cost nothing leaves the balance, the viewer and the shop's `sold` mark
  // untouched.
  if (money_left != start) {
    viewer->set_value(clamp_money(money_left));
    viewer->refresh();
    if (shop_t* shop = shop_of(system)) shop->sold = true;
  }
  sound::play_se(result != -1 ? "se087" : "se003");
  handle_result(result, state);
}

buy_menu_t::buy_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                       const itemlike_data_t& row_in)
    : trade_menu_t(self, system, opener, row_in) {
  build();
}

// Works out how many units the player can part with: no more than are owned, and no more than the
// money cap has room for.
void buy_menu_t::build() {
  count_offered() = false;
  const auto* sold = dynamic_cast<const data_t*>(row);
  if (!sold) return;
  money_viewer_t* viewer = money();
  const std::int64_t money_now = viewer ? viewer->value() : 0;
  const std::vector<data::item_t>& items = data::game_sections().items.get().items;
  // A single item stands for itself alone, even if others share its id; for a stack, the units of
  // all its stacks are added up.
  const std::int64_t owned = sold->item.single() ? 1 : units_of(items, sold->item.id);
  std::int32_t message = 0;
  std::int32_t confirm = 0;
  std::int64_t count = 0;
  if (owned < 1) {
    message = 161;
  } else {
    // A row the shop pays nothing for offers nothing (no division by 0).
    count = sold->price > 0 ? std::min((money_cap() - money_now) / sold->price, owned) : 0;
    if (count < 1)
      message = 157;
    else if (count == 1 && sold->item.single())
      confirm = 237;
  }
  make_count_list(kBuyLayout, message, count, 165, confirm);
}

// Removes the units entry by entry, as the chosen count may span several stacks of the same item,
// and credits what was really taken. If nothing could be removed, the list stays open.
void buy_menu_t::on_decide(const menu2::CMenu2Item*, const any::CAny* value, inputter::state_t& state, bool) {
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  const std::int64_t n = detail::chosen_count(*this, value, state);
  const auto* sold = dynamic_cast<const data_t*>(row);
  if (n < 1 || !sold) return;
  money_viewer_t* viewer = money();
  if (sold->price <= 0 || !viewer || !sold->list) {
    sound::play_se("se003");
    return;
  }
  // The entry left the list (or changed) since the list was opened.
  if (!sold->entry(sold->item)) {
    sound::play_se("se003");
    return;
  }
  const std::int64_t price = sold->price;
  const std::int64_t cap = money_cap();
  const std::int64_t start = viewer->value();
  std::int64_t money_now = start;
  std::int64_t left = n;
  std::int32_t index = static_cast<std::int32_t>(sold->index);
  const std::int32_t id = sold->item.id;
  const bool single_item = sold->item.single();
  data::item_list_section& list = *sold->list;
  // Room for one more unit is checked before each removal. Within a removal the cap holds because
  // build already limited n by it.
  while (cap >= price + money_now) {
    const std::size_t before = list.get().items.size();
    // May take fewer units than asked, so the count it returns, not `left`, drives the sums below.
    const count_result_t taken = system->io->remove_count(list, index, clamp_money(left));
    if (taken.count <= 0) break;
    left -= taken.count;
    money_now += static_cast<std::int64_t>(taken.count) * price;
    // Goes on to another stack only if units are still wanted and the last removal emptied its
    // entry, which shows as a changed list size.
    if (left < 1 || list.get().items.size() == before || single_item) break;
    const std::vector<data::item_t>& items = list.get().items;
    const auto size = static_cast<std::int32_t>(items.size());
    std::int32_t next = -1;
    // Searches from the same index, since later entries move up when one is removed. With stacks
    // of 5 at index 4 and 10 at index 7, selling 12 empties the first, finds the second at 6 and
    // takes 7 there.
    for (std::int32_t i = std::max(index, 0); i < size && next < 0; ++i)
      if (items[static_cast<std::size_t>(i)].id == id) next = i;
    // Reached without a match ahead, this picks the last stack that lies before the index.
    for (std::int32_t i = size - 1; i >= 0 && next < 0; --i)
      if (items[static_cast<std::size_t>(i)].id == id) next = i;
    if (next < 0) break;
    index = next;
  }
  if (money_now != start) {
    viewer->set_value(clamp_money(money_now));
    viewer->refresh();
  }
  // Even a partial sale counts as done: it marks the shop and closes the list.
  if (left < n) {
    if (shop_t* shop = shop_of(system)) shop->bought = true;
    sound::play_se("se087");
    state.input_ready = false;
    suicide();
  } else {
    sound::play_se("se003");
  }
}

}  // namespace ostrel::camp
