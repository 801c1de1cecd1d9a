/*
 * Moves items between the belongings, the storage and the delivery list, and swaps a carried item
 * with one on the floor. A plug-in builds the rows, and a row keeps its entry's index, so choosing
 * it first checks that index against the live list and then hands the move to the game-state
 * interface. The send-all row takes another path: decide_command tries the transfer on copies,
 * asks the player, and runs it on the real sections once the answer is yes. The three lists are
 * shared game sections, so their menu must be rebuilt after a transfer.
 */
#include "camp/items/storage_menu.h"

#include <string>
#include <utility>
#include <vector>

#include "base/checked_format.h"
#include "camp/items/belongings_menu.h"
#include "camp/items/trade_menu.h"
#include "camp/message_boxes.h"
#include "camp/system.h"
#include "core/any.h"
#include "core/frame_input.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/game_sections.h"
#include "ui/msgbox/message_boxes.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr int kLeftCtrl = 29;
constexpr int kRightCtrl = 157;
constexpr std::int32_t kListWidth = 337;
constexpr std::int32_t kEmptyDeliveryText = 252;
constexpr std::int32_t kStorageFullText = 253;
// The "all" texts are used when the trial on copies empties the delivery list, the "some" texts
// when entries would be left over.
constexpr std::int32_t kAskAllText = 248;
constexpr std::int32_t kAskSomeText = 250;
constexpr std::int32_t kSentAllText = 249;
constexpr std::int32_t kSentSomeText = 251;

const basic_string_t& storage_text(std::int32_t id) { return data::text_t::instance().find(0, id); }

// Either Ctrl key held now: the whole entry moves.
bool ctrl_held() {
  // The keys are read when the row is executed, not taken from the input state that execute
  // receives.
  const input_info::frame_input_t& in = input_info::frame_input();
  return in.key_down(kLeftCtrl) || in.key_down(kRightCtrl);
}

// These return the section, not its list, so a caller can choose get() for reading or
// get_for_update() before a change.
data::item_list_section& belongings_section() { return data::game_sections().items; }
data::item_list_section& storage_section() { return data::game_sections().strage; }
data::item_list_section& delivery_section() { return data::game_sections().delivery; }

// Moves units of the entry at `index` while the destination takes them; how
// many moved.
int move_units(data::item_list_t& to, data::item_list_t& from, std::size_t index) {
  // With 5 units in the entry and room for 3, three units move, the fourth check refuses, and the
  // entry stays with 2.
  int moved = 0;
  // The check is repeated before each unit because the unit just moved may have used up the last
  // room.
  while (index < from.items.size() && to.can_move(from, from.items[index]) == data::kItemAllowed) {
    const std::size_t before = from.items.size();
    to.move(from, from.items[index], false);
    ++moved;
    // Once the last unit has gone, the next entry slides into `index`; without this stop the loop
    // would go on to move that one too.
    if (from.items.size() < before) break;
  }
  return moved;
}

// Whether the send-all row can act: something to send and room for it.
bool send_all_enabled() {
  const data::item_list_t& storage = storage_section().get();
  const data::item_list_t& delivery = delivery_section().get();
  if (delivery.items.empty()) return false;
  // A storage at its limit can still take units that join existing stacks, so the costly trial on
  // copies runs just in that case. Below the limit the row is enabled without a trial, even if
  // some entries may not fit.
  const bool full = storage.items.size() >= storage.limit && !all_would_fit(storage, delivery);
  return !full;
}

}  // namespace

// Changes both lists it is given: the copies of all_would_fit, or the live sections after the
// player's yes.
bool send_all(data::item_list_t& storage, data::item_list_t& delivery) {
  // Stacks join only once both sides know whether they are identified.
  for (data::item_t& entry : storage.items) entry.identified();
  for (data::item_t& entry : delivery.items) entry.identified();
  std::size_t i = 0;
  while (i < delivery.items.size()) {
    // If A leaves [A, B, C] completely, B is now at i, so i must not advance. Each round either
    // shortens the list or raises i, which ends the loop.
    const std::size_t before = delivery.items.size();
    move_units(storage, delivery, i);
    // An entry that gave all its units is gone; one that kept some stays.
    if (delivery.items.size() == before) ++i;
  }
  return delivery.items.empty();
}

// Runs the same code as the real transfer, so the forecast follows the same stacking and order.
// The copies keep the caller's lists unchanged.
bool all_would_fit(const data::item_list_t& storage, const data::item_list_t& delivery) {
  data::item_list_t to = storage;
  data::item_list_t from = delivery;
  return send_all(to, from);
}

// ---- rows ----

std::int32_t move_row_t::execute(itemlike_menu_t&, menu2::CMenu2Item&, inputter::state_t&, bool) const {
  io_t& io = *system->io;
  const std::int32_t at = checked_index(*this, "move");
  // The result stays -1 when the index is stale or can_move refuses; that value picks the refusal
  // sound and is passed on to the menu.
  std::int32_t result = -1;
  if (at >= 0 && io.can_move(*destination, *list, at)) result = io.move(*destination, *list, at, ctrl_held());
  sound::play_se(result != -1 ? "se001" : "se003");
  return result;
}

entrust_menu_t::data_t::data_t(system_t* system, const data::item_t& item, std::uint32_t index)
    : move_row_t(system, item, &belongings_section(), index, &storage_section()) {}

// The source list is a parameter because the delivery menu uses this same row type with its own
// section.
withdraw_menu_t::data_t::data_t(system_t* system, const data::item_t& item, data::item_list_section* list,
                                std::uint32_t index)
    : move_row_t(system, item, list, index, &belongings_section()) {}

bool swap_menu_t::data_t::enabled() const {
  // Asked against the live list each time, so a row whose entry has gone counts as disabled.
  const std::int32_t at = checked_index(*this, "swap");
  return at >= 0 && system->io->can_drop(at);
}

std::int32_t swap_menu_t::data_t::execute(itemlike_menu_t&, menu2::CMenu2Item&, inputter::state_t&, bool) const {
  const std::int32_t at = checked_index(*this, "swap");
  // place_item may clear this byte, and then no sound is played here. It starts at 1 so that a
  // refusal before the call is still heard.
  std::uint8_t sound = 1;
  const std::int32_t result = at >= 0 && floor_object ? system->io->place_item(floor_object.get(), &sound, at) : -1;
  if (sound != 0) sound::play_se(result != -1 ? "se001" : "se003");
  return result;
}

// ---- plug-ins ----

void move_plugin_t::adjust_position(point_t& position) { detail::centre_position(position, kListWidth); }

basic_string_t move_plugin_t::header_text() {
  // `counted` is the destination, not the list on show: entrusting shows how full the storage is,
  // for example 12 entries of 100.
  const data::item_list_t& shown = counted->get();
  std::string out;
  format_checked(out, storage_text(format_id).c_str(),
                 {storage_text(title_id).c_str(), static_cast<std::int32_t>(shown.items.size()),
                  static_cast<std::int32_t>(shown.limit)});
  return basic_string_t(std::string_view(out));
}

// itemlike_plugin_t is a virtual base, so the most derived class must construct it; the
// initialiser in move_plugin_t is ignored here.
entrust_menu_t::plugin_t::plugin_t(system_t* system)
    : itemlike_plugin_t(system), move_plugin_t(system, &belongings_section(), 61, 192, &storage_section()) {
  system->io->player_hook();
}

void entrust_menu_t::plugin_t::make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item,
                                        std::uint32_t index) {
  out = std::make_unique<data_t>(system, item, index);
}

withdraw_menu_t::plugin_t::plugin_t(system_t* system)
    : itemlike_plugin_t(system), move_plugin_t(system, &storage_section(), 62, 191, &belongings_section()) {}

void withdraw_menu_t::plugin_t::make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item,
                                         std::uint32_t index) {
  out = std::make_unique<data_t>(system, item, list, index);
}

delivery_menu_t::plugin_t::plugin_t(system_t* system)
    : itemlike_plugin_t(system), move_plugin_t(system, &delivery_section(), 63, 191, &belongings_section()),
      entries_when_opened(delivery_section().get().items.size()) {}

void delivery_menu_t::plugin_t::make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item,
                                         std::uint32_t index) {
  out = std::make_unique<data_t>(system, item, list, index);
}

void delivery_menu_t::plugin_t::add_rows(widget::menu::menu_t& menu, itemlike_menu_t& item_menu) {
  // decide_command needs the node later, and a weak reference avoids a cycle between the menu and
  // its plug-in.
  node = item_menu.weak_from_this();
  // The flag is stored in the row and comes back as `enabled` in decide_command, so it describes
  // the lists as they were when the rows were built.
  const bool enabled = send_all_enabled();
  const std::string label = std::string(row_prefix().view()) + std::string(storage_text(kSendAll).view());
  menu.add_aligned(0, label, any::CAny::box(command_value_t{text_id{kSendAll}, enabled}),
                   enabled ? kEnabledColour : kDisabledColour, 0);
  packed_itemlike_plugin_t::add_rows(menu, item_menu);
}

std::int32_t delivery_menu_t::plugin_t::decide_command(text_id id, bool enabled, inputter::state_t& state) {
  if (id.id != kSendAll) return itemlike_plugin_t::decide_command(id, enabled, state);
  auto* menu = dynamic_cast<itemlike_menu_t*>(node.lock().get());
  if (!menu) return itemlike_plugin_t::decide_command(id, enabled, state);
  // What the cursor showed stays until the box has gone.
  auto saved = std::make_shared<menu_node_t::keep_t>(menu->keep);
  // The closures run after this method has returned, so they capture these copies instead of
  // `this`. The weak node lets the menu close while a box is open.
  const std::weak_ptr<camp::node_t> weak = node;
  system_t* camp = system;
  // Hands the kept objects over for release at the next update, then has the cursor reported
  // again. If the menu has closed, clearing `saved` just drops the references held there.
  const auto restore = [weak, saved, camp] {
    std::shared_ptr<camp::node_t> alive = weak.lock();
    auto* list = dynamic_cast<itemlike_menu_t*>(alive.get());
    if (list) {
      for (std::shared_ptr<void>& object : *saved) camp->release_next_update(std::move(object));
      if (list->menu) list->menu->notify_cursor();
    }
    saved->clear();
  };

  // The reason is looked up in the lists as they are now. An empty delivery list comes first, so
  // it is the reason given even when the storage is full as well.
  if (!enabled) {
    const data::item_list_t& storage = storage_section().get();
    std::int32_t reason = 0;
    if (delivery_section().get().items.empty())
      reason = kEmptyDeliveryText;
    else if (storage.items.size() >= storage.limit)
      reason = kStorageFullText;
    // Neither reason holds any more, so the base class decides.
    if (reason == 0) return itemlike_plugin_t::decide_command(id, enabled, state);
    sound::play_se("se003");
    message_boxes().notice(*system, storage_text(reason), restore);
    return 0;
  }

  // Worked out once and captured, so that the question and the closing notice agree.
  const bool all_fit = all_would_fit(storage_section().get(), delivery_section().get());
  sound::play_se("se001");
  auto answered = [weak, camp, all_fit, restore](bool yes) {
    if (!yes) {
      restore();
      return;
    }
    // The sections are fetched again here because the answer arrives later, and they must be
    // opened for update before send_all changes them.
    data::item_list_t& storage = storage_section().get_for_update();
    data::item_list_t& delivery = delivery_section().get_for_update();
    send_all(storage, delivery);
    // Row indices and the send-all flag are out of date after the transfer, so the rebuild comes
    // before the notice.
    if (std::shared_ptr<camp::node_t> alive = weak.lock()) alive->rebuild();
    message_boxes().notice(*camp, storage_text(all_fit ? kSentAllText : kSentSomeText), restore);
  };
  Interface::query_msgbox_t::create(*system, storage_text(all_fit ? kAskAllText : kAskSomeText).view(), "",
                                    std::move(answered), false);
  return 0;
}

void swap_menu_t::plugin_t::make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item,
                                     std::uint32_t index) {
  out = std::make_unique<data_t>(system, item, index, floor_object);
}

}  // namespace ostrel::camp
