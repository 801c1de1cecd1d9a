/*
 * Builds the camp's command list and carries out the row the player decides on. The camp place
 * supplies the rows through add_commands, and a row's value is its command id, negated when the
 * command is disabled. on_decide reads that value back and either refuses it or finds its handler
 * in dispatcher(), which opens a child menu, a system screen or a question box. Saving and loading
 * go through to_system_screen, which leaves the choice to the script when a script opened the
 * camp. The menu reaches system and place without owning them, so both must outlive it.
 */
#include "camp/commands/command_menu.h"

#include <map>
#include <string>

#include "base/checked_format.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "camp/surroundings_service.h"
#include "camp/facilitator.h"
#include "camp/commands/config_menu.h"
#include "camp/items/belongings_menu.h"
#include "camp/items/itemlike_menu.h"
#include "camp/items/lower_menu.h"
#include "camp/items/refine_menu.h"
#include "camp/items/storage_menu.h"
#include "camp/items/summon_menu.h"
#include "camp/items/target_menu.h"
#include "camp/items/trade_menu.h"
#include "camp/valets/buildup_menu.h"
#include "camp/valets/shortcuts_menu.h"
#include "camp/valets/skill_menu.h"
#include "camp/valets/youkon_menu.h"
#include "camp/valets/youriki_menu.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/status_viewer.h"
#include "core/any.h"
#include "core/pre_shared.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/floor_progress.h"
#include "data/game_sections.h"
#include "data/master_rows.h"
#include "host/win/win.h"
#include "scenario/Script.h"
#include "scenario/state/SystemFlags.h"
#include "scenario/save/SaveContainer.h"
#include "ui/msgbox/message_boxes.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kBackToTitleCommand = 41036;
constexpr std::int32_t kAppraiseSource = 0x6200008;
constexpr std::int32_t kTransferSource = 0x620001F;

// Variant 0 is the row's plain label; on_decide asks for variant 3 to explain a refused command.
// The result is a reference, so callers that keep the text copy it into a string.
const basic_string_t& command_text(std::int32_t id, std::int32_t variant = 0) {
  return variant == 0 ? data::text_t::instance().find(0, id) : data::text_t::instance().find_variant(0, id, variant);
}

// The cast is to a reference, so a facilitator of another kind throws std::bad_cast here instead
// of giving a null place.
command_facilitator_t& command_place(system_t* system) {
  // Only the command places' launch opens this menu.
  return dynamic_cast<command_facilitator_t&>(*system->facilitator);
}

// Null both when the place is not a camp_t and when it is one that no script opened;
// to_system_screen takes null to mean that it opens the screen itself.
camp_t* script_camp(facilitator_t& place) {
  auto* camp = dynamic_cast<camp_t*>(&place);
  return camp && camp->opened_by_script ? camp : nullptr;
}

}  // namespace

std::string suspend_save_title() {
  // Entry 7 exists only when the section holds at least eight values; a shorter section counts as
  // floor 0.
  const std::int32_t floor = data::ivalue_section().size() > 7 ? data::ivalue(7) : 0;
  const std::string name = battle::floor_name_ex(floor);
  // A floor without a name gets the fixed text 33; otherwise the name is put into the format of
  // text 146.
  if (name.empty()) return std::string(command_text(33).view());
  std::string title;
  format_checked(title, command_text(146).c_str(), {name.c_str()});
  return title;
}

void return_to_title_screen() {
  // The script has the first say, and the window command is only the fallback. It is posted, not
  // sent, so this function returns before the window handles it.
  if (CallScript("battle", "return_title")) return;
  print_log("camp: the script \"battle\" could not return to the title; the window's command does");
  PostMessageA(g_MainWindow, WM_COMMAND, kBackToTitleCommand, 0);
}

command_menu_t::command_menu_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& opener)
    : menu_node_t(self, system, opener), place(command_place(system)) {
  // Kept in a member so that the token lives as long as the menu does.
  if (place.shows_balloon() && system->balloon_viewer) balloon_token = system->balloon_viewer->show();
  place.clear_floor_objects();
  build();
}

command_menu_t::~command_menu_t() = default;

// The callback receives the menu being filled and adds one row for each command the place reports,
// in the place's order.
void command_menu_t::build() {
  place.clear_floor_objects();
  make_menu(kLayout, point_t{70, 133}, -1, -1, 0, [this](const menu_ptr& m) {
    const bool several_players = data::player_id_set().size() >= 2;
    place.add_commands(*io, several_players, [&m](std::int32_t id, bool enabled, std::uint32_t colour) {
      // The sign carries the enabled state: command 61 is stored as 61 when enabled and as -61
      // when disabled, which on_decide turns back into a refusal. Widening before negating keeps
      // even the smallest 32-bit id from overflowing.
      const std::int64_t value = enabled ? id : -static_cast<std::int64_t>(id);
      m->add_aligned(0, std::string(command_text(id).view()), any::CAny(value), enabled ? colour : kRowGrey, 0);
    });
  });
}

void command_menu_t::on_cursor(const any::CAny* value, keep_t& keep) {
  if (!value || !place.shows_balloon() || !system->balloon_viewer) return;
  const any::CAny::kind_t kind = value->kind();
  if (kind != any::CAny::kind_int64 && kind != any::CAny::kind_uint64) return;
  // A disabled row arrives here with its negative id and is passed on as it is; only 0 is left
  // without a description.
  const std::int64_t id = value->get_int64();
  if (id != 0) keep.push_back(system->balloon_viewer->describe_text(static_cast<std::int32_t>(id)));
}

void command_menu_t::on_decide(const menu2::CMenu2Item*, const any::CAny* value, inputter::state_t& state, bool flag) {
  // An action may close this menu while its handler is still running, so this reference keeps the
  // node alive until on_decide returns.
  const std::shared_ptr<node_t> hold = weak_from_this().lock();
  const bool integer = value && (value->kind() == any::CAny::kind_int64 || value->kind() == any::CAny::kind_uint64);
  const std::int64_t id = integer ? value->get_int64() : 0;
  // Covers disabled rows and values that are not integers. A value of -61 gives reason 61 and
  // shows variant 3 of text 61; a missing or non-integer value gives 0, and only the sound plays.
  if (id <= 0) {
    sound::play_se("se003");
    const std::int64_t reason = -id;
    if (reason > 0 && reason <= INT32_MAX)
      Interface::notice_msgbox_t::create(*system, command_text(static_cast<std::int32_t>(reason), 3).view(), nullptr);
    return;
  }
  const auto& rows = dispatcher();
  // Ids beyond 32 bits must not be narrowed before the lookup: 4294967343, for example, could wrap
  // to 47 and run that command.
  const auto row = id <= INT32_MAX ? rows.find(static_cast<std::int32_t>(id)) : rows.end();
  if (row == rows.end()) {
    sound::play_se("se003");
    return;
  }
  row->second(*this, static_cast<std::int32_t>(id), state, flag);
}

void command_menu_t::open_lower_menu(inputter::state_t& state) {
  // The cursor is read before the child menu is made but remembered only once the child is
  // attached, so a failed opening leaves the earlier remembered position alone.
  const cursor_snapshot_t snapshot = cursor_snapshot(menu);
  auto lower = pre_shared::make_pre_shared<lower_menu_t>(system, path, place.floor_objects());
  if (!lower || !lower->attached) {
    sound::play_se("se003");
    return;
  }
  remembered_scroll = snapshot.scroll;
  remembered_row = snapshot.row;
  state.input_ready = false;
  sound::play_se("se001");
}

void command_menu_t::open_config(inputter::state_t& state) {
  const cursor_snapshot_t snapshot = cursor_snapshot(menu);
  auto config = pre_shared::make_pre_shared<config_menu_t>(system, path);
  // Nothing is said when the list could not be made.
  if (!config || !config->attached) return;
  remembered_scroll = snapshot.scroll;
  remembered_row = snapshot.row;
  state.input_ready = false;
  sound::play_se("se001");
}

const std::map<std::int32_t, command_menu_t::action_t>& command_menu_t::dispatcher() {
  using m = command_menu_t;
  // Built once and shared by all command menus, so a handler must use the menu passed to it and
  // capture none. An id that add_commands offers but this table lacks is refused in on_decide with
  // a sound.
  static const std::map<std::int32_t, action_t> rows = {
      {47, [](m& c, std::int32_t id, inputter::state_t& s, bool) {
         // Commands 47 and 48 open the same menu; the id handed to the plugin is what tells them
         // apart.
         c.open_item_menu(std::make_unique<belongings_menu_t::plugin_t>(c.system, id), s);
       }},
      {48, [](m& c, std::int32_t id, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<belongings_menu_t::plugin_t>(c.system, id), s);
       }},
      {49, [](m& c, std::int32_t, inputter::state_t& s, bool) { c.open_lower_menu(s); }},
      {50, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<skill_menu_t::plugin_t>(c.system, -1), s);
       }},
      {51, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<devil_menu_t::plugin_t>(c.system, -1), s);
       }},
      {54, [](m& c, std::int32_t, inputter::state_t& s, bool) { c.load(s); }},
      {55, [](m& c, std::int32_t, inputter::state_t& s, bool) { c.save(s); }},
      {56, [](m& c, std::int32_t, inputter::state_t& s, bool) { c.return_to_title(s); }},
      {57, [](m& c, std::int32_t, inputter::state_t& s, bool flag) { c.on_cancel(s, flag); }},
      {58, [](m& c, std::int32_t, inputter::state_t& s, bool) { c.open_refine(s); }},
      {59, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         // Command 67 opens this menu too, with 2 in place of 0.
         c.open_item_menu(std::make_unique<sell_menu_t::plugin_t>(c.system, 0), s);
       }},
      {60, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<buy_menu_t::plugin_t>(c.system), s);
       }},
      {61, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<entrust_menu_t::plugin_t>(c.system), s);
       }},
      {62, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<withdraw_menu_t::plugin_t>(c.system), s);
       }},
      {63, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<delivery_menu_t::plugin_t>(c.system), s);
       }},
      {64, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<shortcuts_menu_t::plugin_t>(c.system, 0), s);
       }},
      {67, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<sell_menu_t::plugin_t>(c.system, 2), s);
       }},
      {68, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<buildup_menu_t::plugin_t>(c.system), s);
       }},
      {73, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<youkon_menu_t::plugin_t>(c.system), s);
       }},
      {79, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<repos_menu_t::plugin_t>(c.system, -1), s);
       }},
      {80, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<youriki_menu_t::plugin_t>(c.system), s);
       }},
      {88, [](m& c, std::int32_t, inputter::state_t& s, bool) { c.open_config(s); }},
      // Sources the belongings may not hold: their rows are then refused.
      {108, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<appraise_menu_t::plugin_t>(c.system, kAppraiseSource, 0), s);
       }},
      {109, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<summon2_menu_t::plugin_t>(c.system, kSummonSkill), s);
       }},
      {111, [](m& c, std::int32_t, inputter::state_t& s, bool) {
         c.open_item_menu(std::make_unique<transfer_menu_t::plugin_t>(c.system, kTransferSource, 0), s);
       }},
  };
  return rows;
}

void command_menu_t::open_refine(inputter::state_t& state) {
  // Stays empty without a status viewer or a row for the player; the refine menu opens all the
  // same, and otherwise takes over the token.
  std::shared_ptr<void> token;
  if (status_viewer_t* status = system->status_viewer.get()) {
    if (const info::unitinf_t* player = data::find_unit_row(io->player_id()))
      token = status->remark((player->flags72 & 0x40u) ? 3 : 1);
  }
  open_item_menu(std::make_unique<refine_menu_t::plugin_t>(system, std::move(token)), state);
}

void command_menu_t::to_system_screen(std::int32_t script_result, const std::function<bool()>& open,
                                      inputter::state_t& state) {
  // The script that opened the camp decides what follows.
  if (camp_t* camp = script_camp(place)) {
    // The result is 1 for save and 2 for load. It is set before handle_result, and open is not
    // called on this path.
    camp->result = script_result;
    sound::play_se("se001");
    state.input_ready = false;
    handle_result(6, state);
    return;
  }
  if (open()) {
    sound::play_se("se001");
    state.input_ready = false;
  } else {
    sound::play_se("se003");
  }
}

void command_menu_t::load(inputter::state_t& state) { to_system_screen(2, [] { return surroundings_service().OpenLoadMenu(); }, state); }

void command_menu_t::save(inputter::state_t& state) {
  const bool in_run = io->in_dungeon();
  const bool flag1 = Script::GetSystemFlag(1);
  // Outside a run this needs system flag 1; inside one it needs battle_flag_clear, whatever flag 1
  // says. When neither holds, the step is skipped but the save screen is still asked for.
  if ((!in_run && flag1) || (in_run && io->battle_flag_clear())) {
    // Inside a run the record keeps the previous title; the run has no save
    // label of its own here, so the label is empty.
    if (in_run && flag1)
      Script::GetData("*", "", false, true, false, 0);
    else
      Script::GetData(nullptr, nullptr, false, true, false, 0);
  }
  surroundings_service().clear_autosave_pending();
  to_system_screen(1, [] { return surroundings_service().OpenSaveMenu(); }, state);
}

void command_menu_t::return_to_title(inputter::state_t& state) {
  // The answer may come after this menu is gone, so the callbacks hold it weakly and do nothing
  // once it has expired. The raw camp and game pointers are used only after that check.
  std::weak_ptr<node_t> weak = weak_from_this();
  system_t* camp = system;
  io_t* game = io;
  auto answered = [weak, camp, game](bool yes) {
    if (!yes || !weak.lock()) return;
    if (game->in_dungeon() && game->battle_flag_clear()) {
      const std::string title = suspend_save_title();
      Script::GetData(title.c_str(), "", true, false, true, 1);
    }
    // Runs on every yes, including outside a dungeon, where the block above is skipped.
    surroundings_service().clear_autosave_pending();
    Interface::notice_msgbox_t::create(*camp, command_text(46).view(), [weak] {
      // Holds the node through close_all, which may release its other owners. The menus are closed
      // before the title is requested.
      std::shared_ptr<node_t> node = weak.lock();
      if (!node) return;
      node->close_all();
      return_to_title_screen();
    });
  };
  const std::weak_ptr<Interface::query_msgbox_t> box = Interface::query_msgbox_t::create(
      *system, command_text(44).view(), command_text(45).view(), std::move(answered), false);
  // An expired handle means the question did not open, so input stays ready and the menu remains
  // usable.
  if (box.expired()) {
    sound::play_se("se003");
    return;
  }
  state.input_ready = false;
  sound::play_se("se001");
}

std::shared_ptr<node_t> command_first_nodes_t::command_menu(system_t& system) {
  // The empty path marks a first node, one with no opener. A menu that did not attach is dropped
  // and reported as null.
  auto menu = pre_shared::make_pre_shared<command_menu_t>(&system, node_t::path_t{});
  if (!menu || !menu->attached) return nullptr;
  return menu;
}

std::shared_ptr<node_t> command_first_nodes_t::shortcuts_menu(system_t& system, std::int32_t slot) {
  return open_shortcuts_menu(system, slot);
}

}  // namespace ostrel::camp
