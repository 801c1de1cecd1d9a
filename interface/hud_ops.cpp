// The battle screen's operations of the heads-up display: each command
// traces its line as the default does and changes the cockpit as it runs.
#include <algorithm>
#include <cmath>
#include <utility>

#include "data/btConfig.h"
#include "interface/battle_log.h"
#include "interface/battle_screen.h"
#include "interface/caption.h"
#include "interface/click_wait.h"
#include "interface/describe.h"
#include "interface/hud_status.h"
#include "interface/hud_valets.h"

namespace ostrel::Interface {


handle_t battle_screen_t::log(std::uint64_t log_serial, std::string text) {
  // The line is built in its own statement because the capture below moves text away; inside one
  // call the order of the two would not be fixed.
  std::string line = describe("log", log_serial, text);
  return make_command(std::move(line), [this, log_serial, text = std::move(text)] { cockpit().log(log_serial, text); });
}

// The link is captured weakly, so a queued command does not keep its object alive. A null suppress
// pointer counts as not suppressed.
handle_t battle_screen_t::show_log(std::uint64_t log_serial, std::string text, std::weak_ptr<void> link,
                                   std::shared_ptr<bool> suppress) {
  std::string line = describe("show_log", log_serial, text, link);
  // The suppress flag is read as the command runs, so a queued line can
  // still be cancelled.
  return make_command(
      std::move(line),
      [this, log_serial, text = std::move(text), link] { cockpit().log(log_serial, text, link); },
      [suppress = std::move(suppress)] { return !suppress || !*suppress; });
}

handle_t battle_screen_t::make_log_callback(std::uint64_t log_serial, std::string text) {
  std::string line = describe("make_log_callback", log_serial, text);
  return make_command(std::move(line), [this, log_serial, text = std::move(text)] { cockpit().log(log_serial, text); });
}

handle_t battle_screen_t::change_dp(double dp, bool immediate) {
  // hud_whole turns the DP into a whole number when the command runs: 45.9 becomes 45 and NaN
  // becomes 0. The trace line still carries the value as given.
  return make_command(describe("change_dp", dp, immediate),
                      [this, dp, immediate] { cockpit().change_dp(hud_whole(dp), immediate); });
}

handle_t battle_screen_t::make_dp_callback(double dp) {
  // Unlike change_dp this offers no choice of jumping: the DP display is always told to follow
  // gradually.
  return make_command(describe("make_dp_callback", dp), [this, dp] { cockpit().change_dp(hud_whole(dp), false); });
}

// ---- the player panel --------------------------------------------------------------------

handle_t battle_screen_t::change_hp(double hp, double max_hp, std::int32_t value) {
  return make_command(describe("change_hp", hp, max_hp, value), [this, hp, max_hp, immediate = value != 0] {
    // set_hp stores the values in any case and returns true only when the target or maximum
    // changed. refresh then brings the maximum, the gauge's range and its colour up to date; the
    // current HP number is written by the panel's own advance.
    if (pc_drawer_t* panel = cockpit().pc_drawer(); panel && panel->set_hp(hp, max_hp, immediate)) panel->refresh();
  });
}

namespace {

void raise_player_level(cockpit_t& cockpit, std::int32_t level) {
  pc_drawer_t* panel = cockpit.pc_drawer();
  // Without a player panel the change is dropped, not kept for a panel made later. An equal level
  // needs no redraw.
  if (!panel || panel->level == level) return;
  panel->level = level;
  panel->show_level();
}

void swap_player_face(cockpit_t& cockpit, std::int32_t unit_id) {
  pc_drawer_t* panel = cockpit.pc_drawer();
  // face_unit must be stored before reload_face, which reads it to pick the picture.
  if (!panel || panel->face_unit == unit_id) return;
  panel->face_unit = unit_id;
  panel->reload_face();
}

// Both MP commands end here, and their flash flag arrives as immediate: true makes the number
// jump, false lets it follow. The pips change at once either way.
void follow_mp(cockpit_t& cockpit, double mp, double max_mp, bool immediate) {
  if (mp_drawer_t* shown = cockpit.mp_drawer()) shown->set(hud_whole(mp), hud_whole(max_mp), immediate);
}

// The TP display follows the TP within its maximum; the unit's actor turns
// hungry while the TP share is below btConfig 27.
void follow_tp(implement_t& screen, std::uint32_t serial, double tp, double max_tp) {
  if (tp_drawer_t* shown = screen.cockpit().tp_drawer()) shown->set(hud_whole(tp), hud_whole(max_tp));
  // The share is the whole TP over a fixed 100, so TP 20 gives 0.2 and is hungry under a threshold
  // of 0.25. Equality is not hungry. The test runs even when there is no TP display.
  const bool hungry =
      data::config_t::instance().get_float(27, 0.0f) > static_cast<float>(hud_whole(tp)) / 100.0f;
  if (auto actor = screen.actor(serial)) actor->set_hungry(hungry);
}

// Shared by the lookups by serial and by id, which may find no panel; then nothing happens. The HP
// follows gradually, and the panel is rebuilt only when set_hp reports a change.
void follow_valet_hp(const std::shared_ptr<vl_drawer_t>& panel, double hp, double max_hp) {
  if (panel && panel->set_hp(hp, max_hp, false)) panel->rebuild_hp(false);
}

// The level is stored before rebuild_level, and a missing panel or an unchanged level ends the
// call without a rebuild.
void store_valet_level(const std::shared_ptr<vl_drawer_t>& panel, std::int32_t level) {
  if (!panel || panel->level == level) return;
  panel->level = level;
  panel->rebuild_level(false);
}

}  // namespace

handle_t battle_screen_t::change_level(std::int32_t level) {
  // The cockpit is asked for its panel when the command runs, not when it is made, so the panel
  // present at that moment gets the level.
  return make_command(describe("change_level", level), [this, level] { raise_player_level(cockpit(), level); });
}

handle_t battle_screen_t::make_pc_level_callback(std::int32_t level) {
  return make_command(describe("make_pc_level_callback", level), [this, level] { raise_player_level(cockpit(), level); });
}

handle_t battle_screen_t::change_face(std::int32_t serial) {
  // The serial is used as a unit id here: it becomes face_unit, which make_face looks up in the
  // actor table.
  return make_command(describe("change_face", serial), [this, serial] { swap_player_face(cockpit(), serial); });
}

handle_t battle_screen_t::make_cockpit_character_callback(std::int32_t character_id) {
  return make_command(describe("make_cockpit_character_callback", character_id),
                      [this, character_id] { swap_player_face(cockpit(), character_id); });
}

// ---- MP and TP -------------------------------------------------------------------------------

handle_t battle_screen_t::change_mp(double mp, double max_mp, bool flash) {
  return make_command(describe("change_mp", mp, max_mp, flash),
                      [this, mp, max_mp, flash] { follow_mp(cockpit(), mp, max_mp, flash); });
}

handle_t battle_screen_t::make_mp_callback(double mp, double max_mp, bool flash) {
  return make_command(describe("make_mp_callback", mp, max_mp, flash),
                      [this, mp, max_mp, flash] { follow_mp(cockpit(), mp, max_mp, flash); });
}

handle_t battle_screen_t::change_tp(std::uint32_t serial, double tp, double max_tp) {
  return make_command(describe("change_tp", serial, tp, max_tp),
                      [this, serial, tp, max_tp] { follow_tp(*this, serial, tp, max_tp); });
}

// The serial comes last here but first in change_tp and follow_tp. The integer and double types
// convert silently, so a swapped argument would still compile.
handle_t battle_screen_t::make_tp_callback(double tp, double max_tp, std::uint32_t serial) {
  return make_command(describe("make_tp_callback", tp, max_tp, serial),
                      [this, serial, tp, max_tp] { follow_tp(*this, serial, tp, max_tp); });
}

handle_t battle_screen_t::mp_flash(std::int32_t pip) {
  return make_command(describe("mp_flash", pip), [this, pip] {
    // The flash needs the core as well as the MP display, because it joins the core's advancers
    // and self-removal registry. If either is missing, the command does nothing.
    if (mp_drawer_t* shown = cockpit().mp_drawer(); shown && core_) shown->mp_flash(pip, *core_);
  });
}

// ---- companion panels ------------------------------------------------------------------------

handle_t battle_screen_t::add_valet_cockpit(std::uint32_t serial, std::int32_t data_id, std::int32_t level,
                                            double hp, double max_hp, std::int32_t panel_value, bool panel_flag) {
  // panel_value and panel_flag are packed into one key when the command is made, and bind_valet
  // receives them together.
  return make_command(describe("add_valet_cockpit", serial, data_id, level, hp, max_hp, panel_value, panel_flag),
                      [this, serial, data_id, level, hp, max_hp, key = valet_order_t{panel_value, panel_flag}] {
                        // The panel is added first, then the serial is bound using the same data
                        // id. Later changes by serial look the panel up through that binding.
                        cockpit().add_valet(data_id, level, false, hp, max_hp);
                        // Captured values are const inside this lambda, so the id is copied into a
                        // local that can be passed on as a modifiable variable.
                        std::int32_t bound = data_id;
                        cockpit().bind_valet(serial, key, bound, false);
                      });
}

handle_t battle_screen_t::settle_valet_cockpit() {
  return make_command(describe("settle_valet_cockpit"), [this] { cockpit().settle_valets(); });
}

handle_t battle_screen_t::refresh_party() {
  // Does the same work as settle_valet_cockpit; only the traced name differs.
  return make_command(describe("refresh_party"), [this] { cockpit().settle_valets(); });
}

handle_t battle_screen_t::change_valet_hp(std::uint32_t serial, double hp, double max_hp) {
  // The panel is looked up by its bound serial inside the command, so one bound after the command
  // was made can still be found.
  return make_command(describe("change_valet_hp", serial, hp, max_hp),
                      [this, serial, hp, max_hp] { follow_valet_hp(cockpit().find_bound_valet_panel(serial), hp, max_hp); });
}

handle_t battle_screen_t::change_valet_hp_by_id(std::int32_t valet_id, double hp, double max_hp) {
  // Looks the panel up by valet id instead of by bound serial; the rest is shared with
  // change_valet_hp.
  return make_command(describe("change_valet_hp_by_id", valet_id, hp, max_hp),
                      [this, valet_id, hp, max_hp] { follow_valet_hp(cockpit().find_valet_panel(valet_id), hp, max_hp); });
}

handle_t battle_screen_t::change_valet_level(std::uint32_t serial, std::int32_t level) {
  return make_command(describe("change_valet_level", serial, level),
                      [this, serial, level] { store_valet_level(cockpit().find_bound_valet_panel(serial), level); });
}

handle_t battle_screen_t::make_valet_level_callback(std::uint32_t serial, std::int32_t level) {
  // Has the same effect as change_valet_level under another traced name, so a change to
  // store_valet_level reaches both.
  return make_command(describe("make_valet_level_callback", serial, level),
                      [this, serial, level] { store_valet_level(cockpit().find_bound_valet_panel(serial), level); });
}

handle_t battle_screen_t::change_valet_level_by_id(std::int32_t valet_id, std::int32_t level) {
  // The id goes to find_valet_panel and must not be mixed up with a serial, which
  // find_bound_valet_panel takes.
  return make_command(describe("change_valet_level_by_id", valet_id, level),
                      [this, valet_id, level] { store_valet_level(cockpit().find_valet_panel(valet_id), level); });
}

// ---- caption and the status displays -------------------------------------------------------------

handle_t battle_screen_t::caption(std::string text, std::shared_ptr<void> hold, std::int32_t mode) {
  // Text and hold are described before the capture moves them out; afterwards both parameters are
  // empty.
  std::string line = describe("caption", text, hold, mode);
  // The command keeps the hold as long as it lives; the band only watches it.
  return make_command(std::move(line), [this, text = std::move(text), hold = std::move(hold), cut = mode != 0] {
    // Any nonzero mode becomes cut = true. With no caption band the text is dropped.
    if (caption_drawer_t* band = cockpit().caption_drawer()) band->show(text, hold, cut);
  });
}

void battle_screen_t::make_status_drawers(std::int32_t unit_id, std::int32_t level, const status_values_t& current,
                                          const status_values_t& maximum, std::uint32_t floor) {
  // Runs at once instead of making a command, so it does not wait for commands made earlier.
  cockpit().make_status_drawers(unit_id, level, current, maximum, floor);
}

std::shared_ptr<window_t> battle_screen_t::show_log_history(std::int32_t steps) {
  // The caller needs the window straight away, so no command is made and the trace line is written
  // here by hand.
  write_trace(describe("show_log_history", steps));
  return cockpit().show_log_history(steps, {});
}

handle_t battle_screen_t::reset_counter() {
  return make_command(describe("reset_counter"), [this] { cockpit().reset_counter(13); });
}

std::shared_ptr<window_t> battle_screen_t::manual() {
  write_trace(describe("manual"));
  // The cockpit returns a weak pointer. Locking it gives the caller a share in the window, or null
  // if the window is already gone.
  return cockpit().show_manual({}).lock();
}

}  // namespace ostrel::Interface
