/*
 * Lets the player distribute a valet's youkon or give all of it back to the pool. A row of the
 * valet list opens a sub menu whose three commands carry their text id as value, and on_cursor and
 * on_decide both branch on that id. Distributing opens a further menu. Giving back asks first,
 * then takes a progress snapshot, resets the parts and reports the change. The callbacks of the
 * boxes refer to the sub menu weakly, as it may be gone by the time they run.
 */
#include "camp/valets/youkon_menu.h"

#include <algorithm>
#include <string>

#include "base/checked_format.h"
#include "base/log_print.h"
#include "camp/message_boxes.h"
#include "camp/system.h"
#include "camp/valets/distribute_menu.h"
#include "camp/valets/valet_progress.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/rank_popup.h"
#include "core/any.h"
#include "core/pre_shared.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/game_sections.h"
#include "data/valets.h"
#include "data/youkon.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kDistributeCommand = 76;
constexpr std::int32_t kResetCommand = 75;
constexpr std::int32_t kCloseCommand = 57;
constexpr std::uint32_t kDistributeColour = 0xffffff00u;

const basic_string_t& youkon_menu_text(std::int32_t id) { return data::text_t::instance().find(0, id); }

// Guards the calls of get_int64: a null value or one that is not a 64-bit integer is no command.
bool is_youkon_command(const any::CAny* value) {
  return value && (value->kind() == any::CAny::kind_int64 || value->kind() == any::CAny::kind_uint64);
}

// The stored parts 1 to 3 of a valet (zero without a record).
struct youkon_parts_t {
  std::int32_t words[3] = {0, 0, 0};
};
// Shifts the stored words 1 to 3 to the indices 0 to 2. Negated, they serve as the change a reset
// makes: 5, 0, 12 become -5, 0, -12.
youkon_parts_t stored_parts(std::int32_t valet_id, bool negated) {
  youkon_parts_t out;
  const data::youkon_words_t words = data::valet_youkon_words(valet_id);
  for (int i = 0; i < 3; ++i) out.words[i] = negated ? -words.words[i + 1] : words.words[i + 1];
  return out;
}

}  // namespace

// ---- the valet list ----

basic_string_t youkon_menu_t::data_t::count_text() const {
  return basic_string_t(std::string_view(std::to_string(data::valet_youkon(valet_id, 4))));
}

std::int32_t youkon_menu_t::data_t::execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                                            bool) const {
  // Taken before the sub menu is made, so that the list can return to the row the player chose.
  const cursor_snapshot_t snapshot = cursor_snapshot(menu.menu);
  const auto sub = pre_shared::make_pre_shared<youkon_sub_menu_t>(owner, menu.path, valet_id);
  // A sub menu object without a menu counts as failed; step_opened then sounds the refusal and
  // leaves the list's state alone.
  if (!step_opened(menu, snapshot, item, state, sub && sub->menu)) return -1;
  sound::play_se("se001");
  return 0;
}

void youkon_menu_t::data_t::describe_valet(parts_t& parts, balloon_viewer_t* viewer) const {
  if (viewer) {
    parts.push_back(viewer->describe_valet(valet_id, 2));
    // The stored youkon shown as the change: the parts it holds stand out.
    const youkon_parts_t stored = stored_parts(valet_id, false);
    balloon_viewer_t::valet_change_t change;
    change.mode = 2;
    change.youkon.deltas = stored.words;
    change.youkon.ignore_stored = true;
    parts.push_back(viewer->describe_valet(valet_id, change));
  }
  // Stands outside the viewer test, so the ranks are shown even without a balloon.
  parts.push_back(show_youkon_ranks(valet_id, 4, nullptr, 0));
}

youkon_menu_t::plugin_t::plugin_t(system_t* system)
    : itemlike_plugin_t(system), valet_step_menu_t::plugin_t<data_t>(system) {
  // The cast gives null without a system, without a panel or with a panel of another kind; the
  // plug-in then holds no token.
  if (auto* panel = dynamic_cast<dynamic_youkon_viewer_t*>(system ? system->money_viewer.get() : nullptr))
    pool_token = panel->push_target(std::make_shared<dynamic_youkon_viewer_t::target_t>(
                                        dynamic_youkon_viewer_t::kPoolTarget),
                                    true);
}

// The body runs before members and bases are destroyed, so the token is let go while the rest of
// the plug-in still stands.
youkon_menu_t::plugin_t::~plugin_t() { pool_token.reset(); }

basic_string_t youkon_menu_t::plugin_t::header_text() { return youkon_menu_text(73); }

basic_string_t youkon_menu_t::plugin_t::header_right_text() { return youkon_menu_text(209); }

// ---- the sub menu ----

youkon_sub_menu_t::youkon_sub_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system,
                                     const path_t& opener, std::int32_t valet)
    : menu_node_t(self, system, opener), valet_id(valet) {
  // Must be set before build, which places the menu at it.
  anchor = cursor_anchor(-40.0f, 0.0f);
  build();
}

void youkon_sub_menu_t::build() {
  const bool holds = data::valet_youkon(valet_id, 4) > 0;
  make_menu(25, anchor, -1, -1, 0, [&](const menu_ptr& m) {
    const auto row = [&](std::int32_t id, std::uint32_t colour) {
      m->add_aligned(0, std::string(youkon_menu_text(id).view()), any::CAny(static_cast<std::int64_t>(id)), colour, 0);
    };
    row(kDistributeCommand, kDistributeColour);
    // The colour alone marks the row as unavailable. It can still be chosen, and on_decide answers
    // with a notice when the valet holds nothing.
    row(kResetCommand, holds ? kEnabledColour : kDisabledColour);
    row(kCloseCommand, kEnabledColour);
  });
}

void youkon_sub_menu_t::on_cursor(const any::CAny* value, keep_t& keep) {
  // A value that is no command becomes 0, which matches no branch below, so nothing is shown for
  // it.
  const std::int64_t id = is_youkon_command(value) ? value->get_int64() : 0;
  balloon_viewer_t* viewer = system->balloon_viewer.get();
  if (id == kResetCommand) {
    money_viewer_t* panel = system->money_viewer.get();
    // The panel is tried as each of the two kinds separately; one that is neither adds nothing,
    // and the casts accept a null panel.
    if (dynamic_cast<dynamic_money_viewer_t*>(panel)) keep.push_back(panel->push_change(0));
    if (auto* youkon = dynamic_cast<dynamic_youkon_viewer_t*>(panel))
      keep.push_back(youkon->modify_pool(data::valet_youkon(valet_id, 4)));
    if (viewer) {
      // The deltas are the stored parts with their sign turned, so a part of 7 comes with -7 and
      // the two sum to 0, the state after a reset. ignore_stored is not set here, unlike in the
      // distribute branch.
      const youkon_parts_t lowered = stored_parts(valet_id, true);
      balloon_viewer_t::valet_change_t change;
      change.mode = 2;
      change.youkon.deltas = lowered.words;
      keep.push_back(viewer->describe_valet(valet_id, change));
    }
  } else if (id == kDistributeCommand) {
    if (viewer) {
      const youkon_parts_t stored = stored_parts(valet_id, false);
      balloon_viewer_t::valet_change_t change;
      change.mode = 2;
      change.youkon.deltas = stored.words;
      change.youkon.ignore_stored = true;
      keep.push_back(viewer->describe_valet(valet_id, change));
    }
    keep.push_back(show_youkon_ranks(valet_id, 4, nullptr, 0));
  } else if (viewer && id > 0 && id <= INT32_MAX) {
    // The bound in the condition makes this cast exact. The close command comes here too and is
    // described by its own text.
    keep.push_back(viewer->describe_text(static_cast<std::int32_t>(id)));
  }
}

void youkon_sub_menu_t::on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                                  bool) {
  // A strong reference for the length of the call: suicide() and the menus opened below could
  // otherwise drop the last one while this method still runs.
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  if (!is_youkon_command(value)) {
    sound::play_se("se003");
    return;
  }
  const std::int64_t id = value->get_int64();
  const auto turn_green = [&] {
    if (item) const_cast<menu2::CMenu2Item*>(item)->SetColors(kStepChosenColour);
  };
  if (id == kCloseCommand) {
    sound::play_se("se002");
    state.input_ready = false;
    suicide();
    return;
  }
  if (id == kDistributeCommand) {
    const cursor_snapshot_t snapshot = cursor_snapshot(menu);
    const auto made = pre_shared::make_pre_shared<distribute_menu_t>(system, path, valet_id);
    // On failure the method returns before the cursor, the input and the row's colour are touched,
    // so the menu stays as it was.
    if (!made || !made->menu) {
      sound::play_se("se003");
      return;
    }
    remembered_scroll = snapshot.scroll;
    remembered_row = snapshot.row;
    state.input_ready = false;
    turn_green();
    sound::play_se("se001");
    return;
  }
  if (id != kResetCommand) {
    sound::play_se("se003");
    return;
  }
  // What the cursor showed stays while the question or the notice is open.
  auto shown = std::make_shared<keep_t>();
  // Runs the cursor's own code again to fill a separate list, which the box callbacks then own and
  // clear.
  on_cursor(value, *shown);
  const std::weak_ptr<youkon_sub_menu_t> weak = std::static_pointer_cast<youkon_sub_menu_t>(hold);
  system_t* camp = system;
  const std::int32_t valet = valet_id;
  // Nothing to give back: a notice takes the place of the question, and the menu is rebuilt when
  // it closes.
  if (data::valet_youkon(valet_id, 4) < 1) {
    message_boxes().notice(*system, youkon_menu_text(218), [weak, shown] {
      shown->clear();
      if (const auto sub = weak.lock()) sub->rebuild();
    });
    sound::play_se("se003");
    return;
  }
  turn_green();
  ask_valet_question(*system, 213, valet_id, [weak, shown, camp, valet](bool yes) {
    const std::shared_ptr<youkon_sub_menu_t> sub = weak.lock();
    // If the sub menu is gone, even a yes changes nothing.
    if (!sub) return;
    if (!yes) {
      shown->clear();
      sub->rebuild();
      return;
    }
    valet_progress_t progress;
    progress.valet = valet;
    // Has to come before the reset. With parts 5, 0, 3 the old sum is 8 and the new one 0, which
    // the report names; taken afterwards, both would be 0 and no notice would appear.
    progress.take(valet);
    reset_valet_youkon(valet);
    print_log("camp: %s gave back every youkon, the pool holds %d", data::text_t::instance().find(1, valet).c_str(),
              data::ivalue(4));
    // Made after the reset so that the sheet shows the new state, and before the preview is
    // cleared. report hands it to the notice, which outlasts the local progress object.
    if (camp->balloon_viewer) progress.keep.push_back(camp->balloon_viewer->describe_valet(valet, 2));
    progress.keep.push_back(show_youkon_ranks(valet, 4, nullptr, 0));
    shown->clear();
    progress.report(*camp,
                    [weak] {
                      if (const auto again = weak.lock()) again->rebuild();
                    },
                    kValetReportShift);
  });
}

// ---- shared ----

void reset_valet_youkon(std::int32_t valet_id) {
  // Sounds before the record is looked up, so it is heard even when there is nothing to reset.
  sound::play_se("ef098");
  // The plain lookup comes first, so the record is asked for update only when it exists.
  if (!data::valet_record(valet_id)) return;
  data::valet_record_t& record = *data::valet_record_for_update(valet_id);
  std::int64_t sum = 0;
  for (int w = 1; w <= 3; ++w) {
    sum += record.youkon[w];
    record.youkon[w] = 0;
  }
  // With all parts at 0 the pool is not written.
  if (sum == 0) return;
  // Added in 64 bits so that the sum cannot overflow before it is clamped. A pool of 10 and parts
  // 5, 0, 3 give 18; whatever would go beyond INT32_MAX is lost.
  const std::int64_t pool = static_cast<std::int64_t>(data::ivalue(4)) + sum;
  data::set_youkon(static_cast<std::int32_t>(std::clamp<std::int64_t>(pool, 0, INT32_MAX)));
}

std::shared_ptr<void> ask_valet_question(system_t& system, std::int32_t text_id, std::int32_t valet_id,
                                         std::function<void(bool yes)> on_answer) {
  std::string question;
  // The question text is a format with one argument, the valet's name.
  format_checked(question, youkon_menu_text(text_id).c_str(), {data::text_t::instance().find(1, valet_id).c_str()});
  std::shared_ptr<void> box =
      message_boxes().query(system, basic_string_t(std::string_view(question)), std::move(on_answer));
  sound::play_se("se001");
  return box;
}

}  // namespace ostrel::camp
