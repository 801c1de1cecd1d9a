/*
 * Runs the configuration list and the battle options list as two menu nodes. Each constructor
 * fixes its position and then calls build(), which stores an integer in the rows; on_cursor()
 * turns that integer into balloon text and on_decide() acts on it. The first list opens its
 * children through open_child() or hands the manual over to the facade or the script. The second
 * changes values through store_battle_option() and rebuilds its rows, with tidy modes stored as
 * negative integers beside the positive text ids.
 */
#include "camp/commands/config_menu.h"

#include <regex>
#include <string>

#include "base/log_print.h"
#include "base/registry_store.h"
#include "camp/commands/key_config_menu.h"
#include "camp/facilitator.h"
#include "camp/surroundings_service.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "core/any.h"
#include "core/pre_shared.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "host/text/text.h"
#include "ui/menu2/grid_menu.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kConfigLayout = 20;
constexpr std::uint32_t kConfigHeading = 0xFF00FFFFu;
constexpr std::uint32_t kConfigWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kTidyHeading = 0xFF8CFF8Cu;
constexpr std::uint32_t kConfigActed = 0xFF40FF80u;
constexpr std::int32_t kConfigKeys = 82;
constexpr std::int32_t kConfigOptions = 87;
constexpr std::int32_t kConfigManual = 98;
constexpr std::int32_t kConfigBack = 57;

struct option_row_t {
  std::int32_t id;
  const char* name;
  std::uint32_t fallback;
};
// build() and on_decide() both walk this table. The id is at once the text id and the row's value,
// so it has to be positive and different from kConfigBack.
constexpr option_row_t kOptionRows[] = {
    {89, "BtlSkipEnable", 0}, {90, "BtlTextVisible", 1}, {92, "BtlExclamation", 1}};
constexpr std::uint32_t kSortDefault = 2;

constexpr const char* kTidyNames[] = {"整頓しない", "ダンジョンでは整頓しない", "整頓できる", "自動で整頓する"};
// tidy_help_body() picks a mode's description by position, so the tabbed lines must stand in mode
// order. Tabs may appear only in those lines, and the Shift note must follow the last of them.
constexpr const char* kTidyHelp =
    "道具を整頓するかどうかを決めます。\n\n"
    "整頓しない\t\t整頓コマンドが表示されません。\n"
    "ダンジョンでは整頓しない\tダンジョン内では整頓コマンドが表示されません。\n"
    "整頓できる\t\t整頓コマンドが表示されます。\n"
    "自動で整頓する\t\t道具一覧を開くたびに自動で整頓します。\n\n"
    "Shiftキーを押しながら道具一覧を開いたときは この設定を無視し、整頓コマンドを表示します。";

const basic_string_t& config_text(std::int32_t id) { return data::text_t::instance().find(0, id); }

bool config_integer(const any::CAny* value, std::int64_t& out) {
  if (!value || (value->kind() != any::CAny::kind_int64 && value->kind() != any::CAny::kind_uint64)) return false;
  out = value->get_int64();
  return true;
}

// "%s{00} %s": the tidy rows indented by one more icon; a row that is on
// (or chosen) shows its mark as the second part after a backquote.
std::string option_label(std::string_view label, bool tidy, bool on) {
  // A chosen tidy row X becomes "{00}{00} X`{00}{20}", and an option that is on becomes "{00}
  // X`{20}".
  std::string out = tidy ? "{00}" : "";
  out += "{00} ";
  out += label;
  if (on) out += tidy ? "`{00}{20}" : "`{20}";
  return out;
}

void add_option_row(widget::menu::menu_t& m, const std::string& label, const any::CAny& value,
                    std::uint32_t colour, std::int32_t flags) {
  const std::int32_t backquoted = label.find('`') != std::string::npos ? widget::menu::menu_t::kBackquoted : 0;
  m.add_aligned(2, label, value, colour, flags | backquoted);
}

std::uint32_t* option_value(const char* name) { return surroundings_service().battle_option(name); }

}  // namespace

void store_battle_option(const char* name, std::uint32_t value, std::uint32_t fallback) {
  if (std::uint32_t* stored = option_value(name)) *stored = value;
  // Writing over an existing entry matters when an option returns to its default: with fallback 1,
  // a stored 0 has to be replaced by 1, or the 0 would remain. With no entry and value 1 nothing
  // is written.
  if (value != fallback || RegValueExists("main", name)) RegWriteDword("main", name, value);
  print_log("camp: the battle option \"%s\" is now %u", name, static_cast<unsigned>(value));
  surroundings_service().settings_changed();
}

std::string tidy_mode_name(std::int32_t mode) {
  if (mode < 0 || mode > 3) return {};
  return host::text::utf8_to_cp932(kTidyNames[mode]);
}

std::string tidy_help_body(std::int32_t mode) {
  // The search runs on wide text so that the patterns match whole characters and not single bytes
  // of the encoding.
  static const std::wstring source = host::text::utf8_to_wide(kTidyHelp);
  static const std::wregex description(L"\t+([^\t\r\n]+)");
  static const std::wregex last_line(L"([^\t\r\n].+)\\s*$");
  static const std::wregex breaks(L"[\r\n]+");
  std::vector<std::wstring> descriptions;
  std::size_t end_of_last = 0;
  for (auto it = std::wsregex_iterator(source.begin(), source.end(), description); it != std::wsregex_iterator();
       ++it) {
    descriptions.push_back((*it)[1].str());
    // After the loop this is the end of the fourth description, so the search for the note below
    // cannot find a line of the table.
    end_of_last = static_cast<std::size_t>(it->position(0) + it->length(0));
  }
  std::wstring body;
  if (mode >= 0 && static_cast<std::size_t>(mode) < descriptions.size())
    body = L"{00}" + descriptions[static_cast<std::size_t>(mode)];
  // Mode 2 gets no Shift note. A mode outside 0 to 3 has no description, and its body is the note
  // alone, without the leading "{00}".
  if (mode != 2) {
    std::wsmatch match;
    const std::wstring rest = source.substr(end_of_last);
    if (std::regex_search(rest, match, last_line)) {
      if (!body.empty()) body += L"\n";
      body += match[1].str();
    }
  }
  // A run of line breaks becomes one separator: mode 0 gives "{00}", its description, "/{00}" and
  // the note.
  return host::text::wide_to_cp932(std::regex_replace(body, breaks, L"/{00}"));
}

// ---- the configuration list ----

config_menu_t::config_menu_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& opener)
    : menu_node_t(self, system, opener) {
  if (system->balloon_viewer) balloon_token = system->balloon_viewer->show();
  // build() reads the position, so it has to be set first.
  position = submenu_anchor();
  build();
}

config_menu_t::~config_menu_t() = default;

void config_menu_t::build() {
  make_menu(kConfigLayout, position, -1, -1, 0, [](const menu_ptr& m) {
    m->set_icon_image("battle\\bt_icons16");
    m->add_text(std::string(config_text(88).view()), kConfigHeading);
    for (const std::int32_t id : {kConfigKeys, kConfigOptions, kConfigManual, kConfigBack})
      m->add_aligned(2, std::string(config_text(id).view()), any::CAny(static_cast<std::int64_t>(id)), kConfigWhite, 0);
  });
}

void config_menu_t::on_cursor(const any::CAny* value, keep_t& keep) {
  std::int64_t id = 0;
  if (!config_integer(value, id) || id == 0 || !system->balloon_viewer) return;
  keep.push_back(system->balloon_viewer->describe_text(static_cast<std::int32_t>(id)));
}

template <class child_t>
void config_menu_t::open_child(const menu2::CMenu2Item* item, inputter::state_t& state) {
  // The cursor is read before the child is made but remembered only once the child is attached; a
  // failed child leaves the remembered row, the colours and input_ready as they were.
  const cursor_snapshot_t snapshot = cursor_snapshot(menu);
  auto child = pre_shared::make_pre_shared<child_t>(system, path);
  if (!child || !child->attached) {
    sound::play_se("se003");
    return;
  }
  remembered_scroll = snapshot.scroll;
  remembered_row = snapshot.row;
  state.input_ready = false;
  if (item) const_cast<menu2::CMenu2Item*>(item)->SetColors(kConfigActed);
  sound::play_se("se001");
}

void config_menu_t::on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                              bool) {
  // Keeps the node alive to the end of the handler, since closing it may release the other
  // references.
  const std::shared_ptr<node_t> hold = weak_from_this().lock();
  std::int64_t id = 0;
  if (!config_integer(value, id)) id = 0;
  switch (id) {
    case kConfigBack:
      sound::play_se("se002");
      state.input_ready = false;
      suicide();
      break;
    case kConfigKeys: open_child<key_config_menu_t>(item, state); break;
    case kConfigOptions: open_child<any_config_menu_t>(item, state); break;
    case kConfigManual: {
      auto* camp = dynamic_cast<camp_t*>(facilitator);
      // In a camp opened by a script the manual is not opened from here: result 3 is set first,
      // then handle_result(6) takes over.
      if (camp && camp->opened_by_script) {
        camp->result = 3;
        sound::play_se("se001");
        state.input_ready = false;
        handle_result(6, state);
        break;
      }
      // -1 means the call failed: the menu stays and input_ready is left alone. Other results go
      // on to handle_result().
      const std::int32_t result = io->facade_call(state, 0);
      if (result == -1) {
        sound::play_se("se003");
        break;
      }
      state.input_ready = false;
      handle_result(result, state);
      break;
    }
    default: sound::play_se("se003"); break;
  }
}

// ---- the battle options ----

any_config_menu_t::any_config_menu_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& opener)
    : menu_node_t(self, system, opener) {
  if (system->balloon_viewer) balloon_token = system->balloon_viewer->show();
  position = submenu_anchor();
  // The build registers the refresh callback.
  build();
}

any_config_menu_t::~any_config_menu_t() = default;

void any_config_menu_t::listen() {
  std::weak_ptr<node_t> weak = weak_from_this();
  // The handler holds a weak pointer, so the registration does not keep the menu alive, and a
  // message that arrives after its end does nothing.
  refresh_token = system->add_message_handler([weak](WPARAM) {
    if (std::shared_ptr<node_t> node = weak.lock()) node->rebuild();
  });
}

void any_config_menu_t::build() {
  make_menu(kConfigLayout, position, 9, 350, 0, [](const menu_ptr& m) {
    m->set_icon_image("battle\\bt_icons16");
    m->add_text(std::string(config_text(87).view()), kConfigHeading);
    for (const option_row_t& row : kOptionRows) {
      const std::uint32_t* current = option_value(row.name);
      const bool on = current ? *current != 0 : row.fallback != 0;
      add_option_row(*m, option_label(config_text(row.id).view(), false, on), any::CAny(static_cast<std::int64_t>(row.id)),
                     kConfigWhite, 0);
    }
    add_option_row(*m, option_label(config_text(246).view(), false, false), any::CAny(), kTidyHeading, 0x1A);
    const std::uint32_t* sort = option_value("BtlSortMode");
    const std::uint32_t mode = sort ? *sort : kSortDefault;
    // Modes 0 to 3 are stored as -1 to -4, which keeps them apart from the text ids and from 0,
    // the value used for "no id". A stored mode above 3 marks none of the rows.
    for (std::int32_t tidy = 0; tidy < 4; ++tidy)
      add_option_row(*m, option_label(tidy_mode_name(tidy), true, static_cast<std::uint32_t>(tidy) == mode),
                     any::CAny(static_cast<std::int64_t>(-tidy - 1)), kConfigWhite, 0);
    add_option_row(*m, option_label(config_text(kConfigBack).view(), false, false), any::CAny(static_cast<std::int64_t>(kConfigBack)),
                   kConfigWhite, 0);
  });
  // build() runs again on each refresh, and the check keeps it from registering a second handler.
  if (!refresh_token) listen();
}

void any_config_menu_t::on_cursor(const any::CAny* value, keep_t& keep) {
  std::int64_t id = 0;
  balloon_viewer_t* viewer = system->balloon_viewer.get();
  if (!config_integer(value, id) || id == 0 || !viewer) return;
  if (id > 0) {
    keep.push_back(viewer->describe_text(static_cast<std::int32_t>(id)));
    return;
  }
  // Undoes the row encoding: -3 gives mode 2.
  const auto mode = static_cast<std::int32_t>(-id - 1);
  keep.push_back(viewer->describe_texts(basic_string_t(std::string_view(tidy_mode_name(mode))),
                                        basic_string_t(std::string_view(tidy_help_body(mode))), false, false));
}

void any_config_menu_t::on_decide(const menu2::CMenu2Item*, const any::CAny* value, inputter::state_t& state,
                                  bool) {
  const std::shared_ptr<node_t> hold = weak_from_this().lock();
  std::int64_t id = 0;
  if (!config_integer(value, id)) id = 0;
  // The range is checked before the cast, so the stored mode is within 0 to 3; -4 stores 3. The
  // rebuild then moves the mark to the new row.
  if (id < 0 && id >= -4) {
    store_battle_option("BtlSortMode", static_cast<std::uint32_t>(-id - 1), kSortDefault);
    rebuild();
    sound::play_se("se001");
    return;
  }
  for (const option_row_t& row : kOptionRows) {
    if (id != row.id) continue;
    const std::uint32_t* current = option_value(row.name);
    const std::uint32_t flipped = current && *current != 0 ? 0 : 1;
    store_battle_option(row.name, flipped, row.fallback);
    rebuild();
    sound::play_se("se001");
    return;
  }
  if (id == kConfigBack) {
    // Listening ends before the node closes, so a settings message no longer rebuilds a menu that
    // is on its way out.
    refresh_token.reset();
    sound::play_se("se002");
    state.input_ready = false;
    suicide();
    return;
  }
  sound::play_se("se003");
}

}  // namespace ostrel::camp
