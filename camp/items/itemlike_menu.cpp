/*
 * Runs the generic list menu: build() settles the tidying and makes the widget menu, fill() writes
 * the title, command rows and item rows, and the on_ methods answer the player. The kind of a
 * row's value decides who handles it: an integer is the menu's own command, a boxed text id goes
 * to the plug-in and a boxed row to the item handler. Their results end in handle_result(), which
 * may close the node during the call. input() turns number keys and pad buttons into shortcut
 * slots or row numbers. The end holds the ways to open such a menu and the base of the menus
 * opened on a single row.
 */
#include "camp/items/itemlike_menu.h"

#include <string>
#include <utility>

#include "base/log_print.h"
#include "camp/items/tidy.h"
#include "camp/message_boxes.h"
#include "camp/surroundings_service.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/any.h"
#include "core/frame_input.h"
#include "core/pre_shared.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/game_sections.h"
#include "data/keycfg.h"
#include "ui/menu2/grid_menu.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kLayout = 20;
constexpr const char* kItemMenuIcons = "battle\\bt_icons16";
constexpr std::uint32_t kHeaderColour = 0xff00ffffu;
constexpr std::uint32_t kEmptyRowColour = 0xffa0a0a0u;
constexpr std::uint32_t kActedColour = 0xff40ff80u;
// The grid's repeat limit takes one of these two values. fill() chooses by whether the plug-in
// allows marking, and on_decide() drops to the plain one when a row is refused or its result isn't
// handled.
constexpr int kMarkingLimit = 19;
constexpr int kPlainLimit = 18;
constexpr int kLeftShift = 42;
constexpr int kRightShift = 54;

const basic_string_t& menu_text(std::int32_t id) { return data::text_t::instance().find(0, id); }

std::string menu_joined(const basic_string_t& a, const basic_string_t& b) {
  std::string s(a.view());
  s += b.view();
  return s;
}

// The saved list entry a row stands for is still there (rows of no list
// always are).
bool row_present(const itemlike_data_t& row) {
  // The place and the item whose id it is checked against sit in two separate bases, so both casts
  // must succeed before the check means anything.
  const auto* holding = dynamic_cast<const item_data_t::holding_t*>(&row);
  const auto* item_row = dynamic_cast<const item_data_t*>(&row);
  return !holding || !item_row || holding->entry(item_row->item) != nullptr;
}

// A shortcut slot's value: the id in the low word, the extra word above it.
std::uint64_t shortcut_word(std::pair<std::int32_t, std::int32_t> key) {
  // Both halves go through the unsigned 32-bit type first, so a negative value can't spread its
  // sign into the other half. Key (0x12, 3) gives 0x0000000300000012.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.second)) << 32 |
         static_cast<std::uint32_t>(key.first);
}

}  // namespace

itemlike_menu_t::itemlike_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                                 std::unique_ptr<itemlike_plugin_t> plugin_in, item_handler_t handler)
    : menu_node_t(self, system, opener), inputter::node_t(kInputPriority), plugin(std::move(plugin_in)) {
  if (plugin->shows_balloon() && system->balloon_viewer) {
    std::shared_ptr<void> shown = system->balloon_viewer->show();
    if (plugin->balloon_in_dungeon()) {
      // One token owns both the shown balloon and its look, so dropping the token releases the two
      // together.
      balloon_token = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(
          std::move(shown), system->balloon_viewer->sheer(false));
    } else {
      balloon_token = std::move(shown);
    }
  }
  item_handler = std::move(handler);
  // The tidy keys and the position must be set before build(), which reads both while it makes and
  // fills the menu.
  if (auto* organizable = dynamic_cast<organizable_t*>(plugin.get())) tidy_key_list = organizable->tidy_keys();
  position = submenu_anchor();
  plugin->adjust_position(position);
  build();
}

itemlike_menu_t::~itemlike_menu_t() = default;

void itemlike_menu_t::attach(bool keep_alive) {
  if (keep_alive) {
    // The pointer shares ownership with the camp node but points at its inputter base, so the
    // input list refers to this object without a second reference count.
    if (std::shared_ptr<camp::node_t> self = weak_from_this().lock()) {
      system->input_nodes().push(
          std::shared_ptr<inputter::node_t>(self, static_cast<inputter::node_t*>(this)));
    }
  }
  menu_node_t::attach(keep_alive);
}

data::item_list_t* itemlike_menu_t::tidy_list() {
  // For a plug-in of an item list this marks the list as changed, so ask for it only when a sort
  // follows.
  auto* organizable = dynamic_cast<organizable_t*>(plugin.get());
  return organizable ? organizable->tidy_list() : nullptr;
}

void itemlike_menu_t::sort_list(data::item_list_t& list) {
  tidy(list, kTidyDefault, io->player_id(), io->player_base_params());
}

void itemlike_menu_t::build() {
  bool offer_tidy = true;
  const input_info::frame_input_t& in = input_info::frame_input();
  // Shift held while the menu is built: the tidy row, and no automatic tidy.
  if (!in.key_down(kLeftShift) && !in.key_down(kRightShift)) {
    // Mode 0 offers no tidy row, mode 1 offers it only outside a dungeon, and mode 3 sorts at once
    // and then needs no row. If mode 3 finds no list or the policy declines, the row stays on
    // offer, as it does for any other mode.
    switch (surroundings_service().sort_mode()) {
      case 0: offer_tidy = false; break;
      case 1: offer_tidy = !io->in_dungeon(); break;
      case 3: {
        const std::int32_t policy = plugin->auto_tidy_policy();
        if ((policy == 0 && !tidy_key_list.empty()) || policy == 2) {
          if (data::item_list_t* list = tidy_list()) {
            // The sort has to come before make_menu(), because each row copies its item and its
            // list position when it is filled in.
            sort_list(*list);
            offer_tidy = false;
          }
        }
        break;
      }
      default: break;
    }
  }
  make_menu(kLayout, position, plugin->visible_rows(), plugin->width(), 1,
            [this, offer_tidy](const menu_ptr& made) { fill(*made, offer_tidy); });
}

void itemlike_menu_t::fill(widget::menu::menu_t& made, bool offer_tidy) {
  made.set_icon_image(kItemMenuIcons);
  made.grid().max_repeat_id = plugin->allows_marking() ? kMarkingLimit : kPlainLimit;

  const basic_string_t header = plugin->header_text();
  const basic_string_t header_right = plugin->header_right_text();
  const std::string left = made.indent() + std::string(header.view());
  if (header_right.empty()) {
    made.set_title(menu2::CMenu2Item(0x1a, left, kHeaderColour), menu2::CMenu2Item());
  } else {
    made.set_title(menu2::CMenu2Item(0x1a, left, kHeaderColour),
                   menu2::CMenu2Item(0x2001a, std::string(header_right.view()) + made.indent(), kHeaderColour));
  }

  const basic_string_t prefix = plugin->row_prefix();
  const bool tidy_row = offer_tidy && !tidy_key_list.empty();
  if (tidy_row) made.add_aligned(0, menu_joined(prefix, menu_text(65)), any::CAny(kTidyRow), kEnabledColour, 0x200);

  // Counting from here, after the tidy row, shows whether the plug-in itself added anything. If it
  // didn't, the rows are cleared, which also removes the tidy row, and one grey row with the empty
  // text takes their place.
  const std::size_t before = made.item_count();
  plugin->add_rows(made, *this);
  const bool back_row = plugin->has_back_row();
  if (made.item_count() == before) {
    made.clear_rows();
    const basic_string_t empty_prefix = back_row ? prefix : basic_string_t();
    made.add_aligned(0, menu_joined(empty_prefix, menu_text(plugin->empty_text_id())), any::CAny(kEmptyRow),
                     kEmptyRowColour, back_row ? 0x20a : 0x202);
  }
  // Added after the emptiness test, so that the back row never counts as an entry.
  if (back_row) made.add_aligned(0, menu_joined(prefix, menu_text(57)), any::CAny(kBackRow), kEnabledColour, 0x200);

  std::int32_t cursor = plugin->initial_cursor();
  // When the plug-in names no cursor, a menu with a tidy row starts at row 0. That is the tidy
  // row, or the empty text if the rows were cleared.
  if (cursor == -1 && tidy_row) cursor = 0;
  if (cursor != -1) made.set_pending_row(cursor);
}

std::int32_t itemlike_menu_t::closing_result(std::int32_t result, inputter::state_t& state) {
  // Results below 2 pass unchanged and the plug-in isn't asked. From 2 up its cancel answer wins:
  // a result of 6 becomes 0 if the plug-in answers 0, and stays 6 if it answers -2.
  if (result < 2) return result;
  const std::int32_t cancel = plugin->cancel_result(state);
  return cancel != -2 ? cancel : result;
}

void itemlike_menu_t::on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                                bool extra) {
  // Without a handler nothing can be decided, not even the back row.
  if (!item_handler || !value) return;
  // A result may close this node while it still runs.
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  const any::CAny::kind_t kind = value->kind();
  if (kind == any::CAny::kind_int64 || kind == any::CAny::kind_uint64) {
    const std::int64_t v = value->get_int64();
    if (v == kBackRow || v == kEmptyRow) {
      sound::play_se("se002");
      std::int32_t result = plugin->cancel_result(state);
      if (result == -2) result = 2;
      handle_result(result, state);
    } else if (v == kTidyRow) {
      data::item_list_t* list = tidy_list();
      // No sort has happened yet at this point, so a missing list just gives the refusal sound and
      // leaves the menu as it is.
      if (!list) {
        sound::play_se("se003");
        return;
      }
      sound::play_se("se001");
      sort_list(*list);
      // The rows hold copies and positions from before the sort, so they must be made again. The
      // item and value passed in belonged to the old rows and are not used after this.
      rebuild();
      handle_result(0, state);
    }
    return;
  }
  if (const command_value_t* command = value->boxed<command_value_t>()) {
    const std::int32_t result = plugin->decide_command(command->first, command->second, state);
    handle_result(closing_result(result, state), state);
    return;
  }
  const row_value_t* row = value->boxed<row_value_t>();
  if (!row || !row->first) return;
  // Two separate checks: the flag tells whether the row was enabled when it was added, and
  // row_present() whether the list still holds its item at that position. Without the second, an
  // action could hit a different item after the list changed.
  if (!row->second || !row_present(*row->first)) {
    if (menu) menu->grid().max_repeat_id = kPlainLimit;
    sound::play_se("se003");
    return;
  }
  // The item belongs to this node's own widget menu.
  auto& decided = const_cast<menu2::CMenu2Item&>(*item);
  std::int32_t result = item_handler(*this, decided, *row->first, state, extra);
  // The handler may have dropped the menu, so it is tested again before each use. Result 1
  // restores the limit that the plug-in's marking calls for.
  if (result == 1 && menu) menu->grid().max_repeat_id = plugin->allows_marking() ? kMarkingLimit : kPlainLimit;
  result = closing_result(result, state);
  if (!handle_result(result, state) && menu) menu->grid().max_repeat_id = kPlainLimit;
}

void itemlike_menu_t::on_cancel(inputter::state_t& state, bool) {
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  sound::play_se("se002");
  // Marks the press as used; input() does nothing once this flag is off.
  state.input_ready = false;
  std::int32_t result = plugin->cancel_result(state);
  if (result == -2) result = 2;
  handle_result(result, state);
}

void itemlike_menu_t::on_cursor(const any::CAny* value, keep_t& keep) {
  if (!value) return;
  if (const row_value_t* row = value->boxed<row_value_t>()) {
    // The row appends what it shows to `keep`, which holds those parts for as long as they should
    // stay visible.
    if (row->first) row->first->describe(keep);
    return;
  }
  balloon_viewer_t* balloon = system->balloon_viewer.get();
  if (!plugin->shows_balloon() || !balloon) return;
  if (const command_value_t* command = value->boxed<command_value_t>()) {
    keep.push_back(balloon->describe_text(command->first.id));
    return;
  }
  const any::CAny::kind_t kind = value->kind();
  // The menu's own commands double as text ids, so tidy, empty and back rows are described by 65,
  // 178 and 57. The empty row keeps 178 even when the plug-in gives it another label.
  if ((kind == any::CAny::kind_int64 || kind == any::CAny::kind_uint64) && value->get_int64() != 0)
    keep.push_back(balloon->describe_text(static_cast<std::int32_t>(value->get_int64())));
}

void itemlike_menu_t::on_menu_made(const menu_ptr& made) { plugin->on_menu_made(*this, *made); }

void itemlike_menu_t::on_switch_player(std::int32_t) {
  if (!menu) return;
  if (plugin->rebuild_on_player_switch())
    rebuild();
  else
    refresh();
}

void itemlike_menu_t::tidy_by(std::int32_t key) {
  auto* organizable = dynamic_cast<organizable_t*>(plugin.get());
  if (!organizable) return;
  organizable->tidy_by(key);
  // The cursor is saved around the rebuild and put back afterwards, so it returns to the same row
  // number; it doesn't follow the item that stood there.
  const float scroll = remembered_scroll;
  const std::int32_t row = remembered_row;
  rebuild();
  remembered_scroll = scroll;
  remembered_row = row;
  if (!menu) return;
  menu2::CMenu2& grid = menu->grid();
  // The tidy row is searched for by its value, since build() may have left it out; then no row is
  // coloured. The kind is tested before the integer is read because item rows hold boxed values.
  for (std::int32_t r = 0; r < static_cast<std::int32_t>(menu->item_count()); ++r) {
    const any::CAny* v = menu->value_at(r);
    if (!v || v->kind() != any::CAny::kind_int64 || v->get_int64() != kTidyRow) continue;
    if (menu2::CMenu2Item* tidy_item = grid.GetItem(menu2::Grid{0, r})) tidy_item->SetColors(kActedColour);
    break;
  }
}

void itemlike_menu_t::input(inputter::state_t& state) {
  if (!state.input_ready || !menu || !menu->grid().IsActive()) return;
  if (!plugin->allows_shortcuts() && !plugin->number_keys_decide()) return;
  std::int32_t slot = -1;
  data::KEYCFG::keycfg_t& keys = data::KEYCFG::keycfg_t::instance();
  // The loop runs through all the bindings even after one has fired, so that each is rearmed in
  // this frame. If several fire together, the lowest slot wins.
  for (std::size_t i = 0; i < keys.numbered.size(); ++i) {
    data::KEYCFG::binding_t& binding = keys.numbered[i];
    const data::KEYCFG::fire_t fired = binding.just_pressed(data::KEYCFG::keyboard, true);
    binding.rearm(data::KEYCFG::keyboard, true, false);
    if (fired.fired && slot < 0) slot = static_cast<std::int32_t>(i);
  }
  if (slot < 0) {
    // A trigger held picks the bank: four face buttons, then either
    // shoulder for the fifth slot.
    const input_info::frame_input_t& in = *state.input;
    const int bank = in.trigger_state();
    if (bank == 1 || bank == 2) {
      // Bank 1 covers slots 0 to 4 and bank 2 slots 5 to 9: in bank 2, button 3 gives slot 8 and a
      // shoulder slot 9. Other trigger states give no slot, and the pad is read only when no
      // number key fired.
      const std::int32_t base = bank == 1 ? 0 : 5;
      for (int button = 0; button < 4 && slot < 0; ++button)
        if (in.pad_pressed(button)) slot = base + button;
      if (slot < 0 && (in.pad_pressed(4) || in.pad_pressed(5))) slot = base + 4;
    }
  }
  if (slot < 0) return;
  // Cleared before the slot is acted on, so the press is used up even if the shortcut is refused.
  state.input_ready = false;
  shortcut(slot, state);
}

void itemlike_menu_t::shortcut(std::int32_t slot, inputter::state_t& state) {
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  if (plugin->allows_shortcuts()) {
    const any::CAny* value = current_value();
    const row_value_t* row = value ? value->boxed<row_value_t>() : nullptr;
    if (!row || !row->first) {
      sound::play_se("se003");
      return;
    }
    const std::pair<std::int32_t, std::int32_t> key = row->first->key();
    // An id of 0 is refused because a slot value of 0 stands for an empty slot.
    if (key.first == 0 || !row->first->can_shortcut()) {
      sound::play_se("se003");
      return;
    }
    // Taken for update only after the refusals above, so a refused press doesn't touch the saved
    // table.
    data::shortcut_slots_t& slots = data::game_sections().shortcut.get_for_update();
    const std::uint64_t word = shortcut_word(key);
    // Must be read before the loop below clears the word from every slot. Pressing the slot that
    // holds the item therefore empties it, while pressing another moves the item there, and an
    // item never sits in two slots. With the item in slot 2, pressing 5 leaves it in 5 alone, and
    // pressing 5 again clears it.
    const bool held = slots[static_cast<std::size_t>(slot)] == word;
    for (std::uint64_t& entry : slots)
      if (entry == word) entry = 0;
    if (!held) slots[static_cast<std::size_t>(slot)] = word;
    // The log numbers the slots like the keys: slot 0 is 1 and slot 9 is 0.
    const basic_string_t label = row->first->label();
    print_log(held ? "camp: shortcut %d is cleared of %s" : "camp: shortcut %d holds %s", (slot + 1) % 10,
              label.c_str());
    if (menu) menu->notify_cursor();
    sound::play_se(held ? "se002" : "se001");
    return;
  }
  // The number keys decide the row of their number.
  const menu2::CMenu2Item* item = menu->grid().GetItem(menu2::Grid{0, slot});
  const any::CAny* value = item ? menu->value_of(*item) : nullptr;
  if (!value) {
    sound::play_se("se003");
    return;
  }
  // Goes the same way as an ordinary decision, so disabled and vanished rows are refused here too.
  on_decide(item, value, state, false);
}

std::shared_ptr<itemlike_menu_t> menu_node_t::open_item_menu(std::unique_ptr<itemlike_plugin_t> plugin,
                                                             inputter::state_t& state) {
  // Taken before the child is made and written back only once it is attached, so the cursor of
  // this menu is remembered as it was when the choice was made. On failure the input stays ready,
  // but the plug-in is gone, as this method owns it.
  const cursor_snapshot_t snapshot = cursor_snapshot(menu);
  auto child = pre_shared::make_pre_shared<itemlike_menu_t>(system, path, std::move(plugin), pass_through_handler);
  if (!child || !child->attached) {
    sound::play_se("se003");
    return nullptr;
  }
  remembered_row = snapshot.row;
  remembered_scroll = snapshot.scroll;
  state.input_ready = false;
  sound::play_se("se001");
  return child;
}

std::int32_t pass_through_handler(itemlike_menu_t& menu, menu2::CMenu2Item& item, const itemlike_data_t& row,
                                  inputter::state_t& state, bool extra) {
  return row.execute(menu, item, state, extra);
}

std::int32_t leave_on_success_handler(itemlike_menu_t& menu, menu2::CMenu2Item& item, const itemlike_data_t& row,
                                      inputter::state_t& state, bool extra) {
  // Any answer but -1 becomes 6, even 0 or 1, which would otherwise pass closing_result()
  // untouched.
  return row.execute(menu, item, state, extra) == -1 ? -1 : 6;
}

// ---- menus on one row ----

itemlike_submenu_t::itemlike_submenu_t(const std::shared_ptr<camp::node_t>& self, system_t* system,
                                       const path_t& opener, const itemlike_data_t& row)
    : menu_node_t(self, system, opener) {
  // The row passed in belongs to the parent's menu, which may be filled again while this one is
  // open, so the submenu works on its own copy.
  row.clone(data);
}

void itemlike_submenu_ex::on_decide(const menu2::CMenu2Item*, const any::CAny* value, inputter::state_t& state,
                                    bool extra) {
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  const bool integer = value && (value->kind() == any::CAny::kind_int64 || value->kind() == any::CAny::kind_uint64);
  // A missing or non-integer value is decided as 0, so decide_value() must be able to take 0.
  const auto v = integer ? static_cast<std::int32_t>(value->get_int64()) : 0;
  const std::int32_t result = decide_value(v, state, extra);
  // Saved before handle_result(), which may close this node, and skipped for negative results. An
  // unhandled command of -100 shows variant 3 of text 100.
  if (result >= 0) surroundings_service().autosave();
  // A greyed row carries its command negated: the reason is the command's.
  if (!handle_result(result, state))
    message_boxes().notice(*system, data::text_t::instance().find_variant(0, v < 0 ? -v : v, 3), nullptr);
}

void itemlike_submenu_ex::on_cursor(const any::CAny* value, keep_t& keep) {
  const bool integer = value && (value->kind() == any::CAny::kind_int64 || value->kind() == any::CAny::kind_uint64);
  // The sign is passed on unchanged, so describe_value() gets a negative id for a greyed row and 0
  // for a row without an integer.
  describe_value(integer ? static_cast<std::int32_t>(value->get_int64()) : 0, keep);
}

}  // namespace ostrel::camp
