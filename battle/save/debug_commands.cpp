/*
 * Carries out debug words typed during the player's phase, as long as the battle has no result.
 * run_debug_commands is the entry: it takes words from the end of the typed buffer, and the
 * helpers change the world or the game data, log a floor report and show the change through the
 * facade. A return of true means that a result was recorded and the run ends; false lets the
 * battle go on, even if a command did something. Level changes and recovery are only noted while
 * words are matched and carried out afterwards, so that healing uses the new maxima.
 */
#include "battle/save/debug_commands.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/log_print.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/input/input_tests.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/roster/valet_arrival.h"
#include "battle/populate/initial_items.h"
#include "battle/populate/stops_traps.h"
#include "battle/rewards/floor_events.h"
#include "battle/save/floor_report.h"
#include "battle/stratum/grid.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/valet_unit.h"
#include "core/sound/sound.h"
#include "data/btConfig.h"
#include "data/dropped.h"
#include "data/floor_progress.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/status_record.h"
#include "data/valets.h"
#include "interface/implement.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/state/SystemFlags.h"

namespace ostrel::battle {

namespace {

// Result values with the top bit set, which makes them negative as signed numbers: this one is
// -2147483647. They therefore cannot collide with a floor number, which is zero or more.
constexpr std::int32_t way_next = static_cast<std::int32_t>(0x80000001u);
constexpr std::int32_t way_skip = static_cast<std::int32_t>(0x80000002u);

void debug_play(const debug_input_t& input, const char* name) {
  // The caller can supply its own player for the sound; without one the sound module plays it at
  // full volume.
  if (input.play_se)
    input.play_se(name);
  else
    sound::play_se(name, 1.0f);
}

void debug_consume(debug_input_t& input) { input.unconsumed = false; }

void debug_remove(const debug_input_t& input) {
  if (input.remove_node) input.remove_node();
}

// The displays of the debug commands run on the facade's free-running
// container.
void debug_show(system_t& world, Interface::handle_t node) { world.interface->container()->push(std::move(node)); }

void debug_show_footer(system_t& world, const unit::unit_t& u) {
  debug_show(world, world.interface->footer_hp(u.serial, u.hp(), u.max_hp(), u.in_danger() ? 1 : 0));
}

// A boss counts as alive from 1.0 HP upwards, so one left with 0.5 is taken as defeated.
bool debug_boss_alive(const system_t& world) {
  for (const auto& [serial, object] : world.units) {
    const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
    if (u && (u->type & 0x0200u) != 0 && u->hp() >= 1.0) return true;
  }
  return false;
}

void debug_report(system_t& world, const char* prefix) { log_floor_report(world, prefix); }

// The level lock of the difficulty: bit 0x40 of its flag byte.
bool level_locked(const system_t& world) { return world.difficulty && (world.difficulty->flags & 0x40u) != 0; }

// N of a typed "Nf": the digits before the final f, without overflow; -1
// when the buffer is no such word, -2 when the number does not fit.
std::int64_t typed_floor_number(const std::string& typed) {
  if (typed.size() < 2 || (typed.back() != 'f' && typed.back() != 'F')) return -1;
  // Walks back from the final letter over the digits only, so whatever was typed earlier is
  // ignored: both "12f" and "xy12f" give 12.
  std::size_t first = typed.size() - 1;
  while (first > 0 && std::isdigit(static_cast<unsigned char>(typed[first - 1]))) --first;
  // No digit stood before the letter, as in "af"; the buffer is then left for the other commands.
  if (first == typed.size() - 1) return -1;
  std::int64_t n = 0;
  for (std::size_t i = first; i + 1 < typed.size(); ++i) {
    n = n * 10 + (typed[i] - '0');
    // Checked after every digit, so n stays small enough that the next step cannot overflow 64
    // bits, however long the typed number is.
    if (n > std::numeric_limits<std::int32_t>::max()) return -2;
  }
  return n;
}

// The floor jump; true when it handled the input (jumped or refused).
bool floor_jump(system_t& world, debug_input_t& input, bool& result) {
  // Three outcomes have to be kept apart: no floor word leaves the buffer for other commands, a
  // refused jump is handled with result false, and an accepted one is handled with result true.
  const std::int64_t n = typed_floor_number(*input.typed);
  if (n == -1) return false;
  // From here the word is used up, whether the jump succeeds or not. For "0f" the function still
  // returns false, but the later commands find an empty buffer.
  input.typed->clear();
  if (n == 0) return false;
  const auto refuse = [&] {
    debug_play(input, "se003");
    result = false;
    return true;
  };
  if (n < 0) {
    print_log("debug command: the floor number typed is too large");
    return refuse();
  }
  const std::uint32_t word = world.floor_record.floor_word;
  // Jumps start only from a floor of type 0 whose word has the top bit clear.
  if (floor_type_of(word) != 0 || (word & 0x80000000u) != 0) return refuse();
  const info::dungeon_context_t& context = info::dungeon_context();
  // The block is the thousands part of a floor number. Kind 0 uses block 0, kind 1 the dungeon
  // level, kind 3 block 6; other kinds have no jump.
  std::int64_t block;
  if (context.dungeon_kind == 0)
    block = 0;
  else if (context.dungeon_kind == 1 && context.dungeon_level >= 0)
    block = context.dungeon_level;
  else if (context.dungeon_kind == 3)
    block = 6;
  else
    return refuse();
  // Typed floors count from 1, row numbers from 0: floor 5 in block 2 is row 2004. The 64-bit
  // arithmetic lets the range check below see the true value.
  const std::int64_t target = block * 1000 + n - 1;
  // Keeps the jump inside its block. In block 0, floor 1000 is row 999 and passes, while 1001
  // would be row 1000, which belongs to block 1.
  if (target > std::numeric_limits<std::int32_t>::max() || target / 1000 != block) return refuse();
  const info::floorinf_t* row = find_floor_row(static_cast<std::int32_t>(target));
  if (!row) return refuse();
  data::result_record_t& record = data::game_sections().result.get_for_update();
  // A result already marked with the skip value is not overwritten by a jump.
  if (record.value == way_skip) return refuse();

  std::ostream& os = logstream::instance();
  os << '@' << n << 'F' << logstream::endl_crlf;
  debug_report(world, "before");
  os << "after ";
  write_floor_row(os, nullptr, static_cast<std::uint32_t>(target), static_cast<std::uint32_t>(row->level),
                  row->floor_word);
  os << logstream::endl_crlf << logstream::endl_crlf;
  record.result = 4;
  record.value = way_next;
  // Result 4 with the next value only says that the floor is left; the number of the floor to go
  // to travels in game value 33.
  data::set_ivalue(33, static_cast<std::int32_t>(target));
  debug_consume(input);
  debug_play(input, "se001");
  debug_remove(input);
  result = true;
  return true;
}

// "win": a way out on the floor decides the result; otherwise every enemy
// that is no boss is defeated. Returns the run's result.
bool win_command(system_t& world, debug_input_t& input) {
  // The current result goes into the trigger search, and the answer replaces all four of its
  // fields together. A kind of -1 means that no way out was found.
  const data::result_record_t& current = data::result_section();
  const trap_trigger_t pick =
      world
          .pending_trap_trigger({current.result, current.value, static_cast<std::int32_t>(current.flags),
                                 current.boss_alive})
          .trigger;
  if (pick.kind != -1) {
    data::result_record_t& record = data::game_sections().result.get_for_update();
    record.result = pick.kind;
    record.value = pick.state;
    record.flags = static_cast<std::uint32_t>(pick.value);
    record.boss_alive = pick.flag;
    debug_report(world, "@WIN");
    debug_consume(input);
    debug_play(input, "se001");
    debug_remove(input);
    return true;
  }
  // Defeating enemies records no result here, so this branch returns false and the battle
  // continues. Empty orders mean there was nobody to defeat, which is answered with the refusal
  // sound.
  const logic::orders_t orders = logic::defeat_all(world);
  if (!orders.empty()) {
    debug_report(world, "@WIN massacre");
    act::run_orders_now(world.interface, orders);
    debug_play(input, "se001");
  } else {
    debug_play(input, "se003");
  }
  return false;
}

// The player's HP, MP, TP and DP to their maxima, every valet to its full
// HP, then every stored valet still standing.
void full_recovery(system_t& world, debug_input_t& input) {
  // Values are set first and then read back for the display, so the panels show what was really
  // stored.
  Interface::interface_t& screen = *world.interface;
  if (const auto player = world.active_player()) {
    const double max_hp = player->max_hp();
    unit::player_status::set_hp(*player, max_hp);
    debug_show(world, screen.change_hp(player->hp(), max_hp));
    debug_show_footer(world, *player);
    const std::int32_t mp_max = unit::player_status::mp_max();
    const std::int32_t tp_max = unit::player_status::tp_max();
    unit::player_status::set_mp(mp_max);
    unit::player_status::set_tp(tp_max);
    unit::player_status::set_dp(32767.0f);
    debug_show(world, screen.change_mp(unit::player_status::mp(), mp_max, false));
    debug_show(world, screen.change_tp(player->serial, unit::player_status::tp(), tp_max));
    debug_show(world, screen.change_dp(unit::player_status::dp(), false));
  }
  world.each_acting_unit(
      [&](const std::shared_ptr<unit::unit_t>& u) {
        u->set_hp(u->max_hp(), true);
        debug_show(world, screen.change_valet_hp(u->serial, u->hp(), u->max_hp()));
        debug_show_footer(world, *u);
      },
      false);
  // The second pass goes over the stored valets, including those without a unit on this floor. One
  // below 1.0 HP counts as fallen and is not revived.
  auto& valets = data::status_section().get_for_update().valets;
  for (auto& [id, status] : valets) {
    if (status.get().hit_points < 1.0) continue;
    if (const auto u = world.find_unit(id, false)) {
      u->set_hp(u->max_hp(), true);
      debug_show(world, screen.change_valet_hp(u->serial, u->hp(), u->max_hp()));
    } else {
      // There is no unit to ask for the maximum here, so the largest double stands for full HP,
      // both in the record and for the display.
      status.get_for_update().hit_points = DBL_MAX;
      debug_show(world, screen.change_valet_hp_by_id(id, DBL_MAX, DBL_MAX));
    }
  }
  debug_consume(input);
  debug_play(input, "se001");
}

// The player's level shows on the player panel, a valet's on its own.
void show_level(system_t& world, const unit::unit_t& u, std::int32_t before) {
  // Nothing is shown for an unchanged level, for instance when a unit was already at the limit.
  if (u.level() == before) return;
  Interface::interface_t& screen = *world.interface;
  debug_show(world, (u.type & 0x01u) != 0 ? screen.make_pc_level_callback(u.level())
                                          : screen.make_valet_level_callback(u.serial, u.level()));
}

// "full": the player to the configured top level, every valet to the valet
// level limit.
void raise_levels(system_t& world) {
  // Acting units are changed through their own setters so that the display follows; the stored
  // valet records are raised separately at the end.
  if (const auto player = world.active_player()) {
    const std::int32_t before = player->level();
    unit::player_status::set_level(*player, data::config_t::instance().get_int(6, 99));
    show_level(world, *player, before);
  }
  const std::int32_t limit = std::min(data::valet_max_level(), 99);
  world.each_acting_unit(
      [&](const std::shared_ptr<unit::unit_t>& u) {
        const std::int32_t before = u->level();
        // Raises only. A valet already above the limit keeps its level.
        if (before < limit) u->set_level(limit);
        show_level(world, *u, before);
      },
      false);
  for (auto& [id, record] : data::game_sections().dvalet.get_for_update()) {
    record.levels.level = std::max(record.levels.level, limit);
    // Keeps the best level at or above the level. With a limit of 50, a record at level 40 and
    // best 55 becomes 50 and 55; at 40 and 45 it becomes 50 and 50.
    record.levels.best_level = std::max(record.levels.best_level, record.levels.level);
  }
}

void change_level(system_t& world, std::int32_t delta, const char* prefix) {
  debug_report(world, prefix ? prefix : delta > 0 ? "@LV+" : "@LV-");
  const auto player = world.active_player();
  if (!player) return;
  const std::int32_t before = player->level();
  // Starts from the level in the game data and adds in 64 bits, so a level at the edge of the
  // 32-bit range is clamped instead of wrapping around.
  const std::int64_t level = static_cast<std::int64_t>(data::pc_section().level) + delta;
  unit::player_status::set_level(
      *player, static_cast<std::int32_t>(std::clamp<std::int64_t>(level, std::numeric_limits<std::int32_t>::min(),
                                                                   std::numeric_limits<std::int32_t>::max())));
  show_level(world, *player, before);
}

struct reveal_word_t {
  const char* word;
  // Zero is no bit of its own but means the whole word, see toggle_reveal.
  std::uint32_t bits;
};

constexpr reveal_word_t reveal_words[] = {{"opm", 0},         {"rmap", 0x01},  {"runit", 0x02}, {"rportal", 0x04},
                                          {"rtrap", 0x08},    {"rfount", 0x10}, {"ritem", 0x20}};

void toggle_reveal(system_t& world, debug_input_t& input, const reveal_word_t& r) {
  std::uint32_t& word = world.state.fixed4;
  bool on;
  if (r.bits == 0) {
    // Any bit set counts as on. With 0x05 set the whole-word command therefore clears everything
    // first, and only its next use sets all bits.
    word = word == 0 ? 0xFFFFFFFFu : 0u;
    on = word != 0;
  } else {
    // Flips one kind and keeps the others. After everything was switched on, the bit 0x02 leaves
    // 0xFFFFFFFD and reports off.
    word ^= r.bits;
    on = (word & r.bits) != 0;
  }
  const std::string prefix = std::string("@") + r.word + " " + (on ? "on " : "off");
  debug_report(world, prefix.c_str());
  // The display below is given the combined state, so the changed word has to be merged in before
  // it.
  world.state.merge_flags();
  Interface::interface_t& screen = *world.interface;
  // The reveal is queued behind the new scope; the other way round it would still work with the
  // former one.
  screen.push_after(screen.container()->push(screen.scope(world.state.combined)), screen.reveal(false));
  reveal_on_floor(world);
  debug_play(input, on ? "se001" : "se002");
  debug_consume(input);
}

void log_route(system_t& world, const unit::unit_t& player, stratum::point_t goal) {
  const std::vector<stratum::grid_no> route =
      stratum::find_route(world.stratum, stratum::to_grid_no(player.cell()), stratum::to_grid_no(goal), {});
  std::ostream& os = logstream::instance();
  const std::uint64_t cells = static_cast<std::uint64_t>(stratum::grid_width) * stratum::grid_height;
  for (const stratum::grid_no n : route) {
    // A number outside the grid cannot be converted to a cell, so it is printed as the empty
    // point. The check for below zero comes first, because the comparison itself is unsigned.
    const bool inside = n >= 0 && static_cast<std::uint64_t>(n) < cells;
    const stratum::point_t p = inside ? stratum::from_grid_no(n) : stratum::none_point;
    os << '(' << p.x << ',' << p.y << "), ";
  }
  os << logstream::endl_crlf;
}

// The commands that only change the player's resources: word, report and
// the change.
bool resource_commands(system_t& world, debug_input_t& input) {
  Interface::interface_t& screen = *world.interface;
  std::string* typed = input.typed;
  const auto player = world.active_player();
  // Runs before the change itself, so the report in the log shows the state the command started
  // from.
  const auto act = [&](const char* prefix) {
    debug_report(world, prefix);
    debug_play(input, "se001");
    debug_consume(input);
  };
  // The words are tested one after the other and not as alternatives, and any tells whether at
  // least one matched.
  bool any = false;
  if (take_typed_suffix(typed, "dying")) {
    act("@DYING");
    if (player) {
      unit::player_status::set_hp(*player, 1.0);
      debug_show(world, screen.change_hp(player->hp(), player->max_hp()));
      debug_show_footer(world, *player);
    }
    any = true;
  }
  if (take_typed_suffix(typed, "barely")) {
    act("@BARELY");
    world.each_acting_unit(
        [&](const std::shared_ptr<unit::unit_t>& u) {
          u->set_hp(1.0, false);
          debug_show(world, screen.change_valet_hp(u->serial, u->hp(), u->max_hp()));
          debug_show_footer(world, *u);
        },
        false);
    any = true;
  }
  if (take_typed_suffix(typed, "flabby")) {
    act("@FLABBY");
    unit::player_status::set_mp(0);
    debug_show(world, screen.change_mp(0, unit::player_status::mp_max(), false));
    any = true;
  }
  if (take_typed_suffix(typed, "denied")) {
    act("@DENIED");
    // Only a positive value is set to zero; one that is already zero or below stays.
    if (unit::player_status::dp() > 0.0f) unit::player_status::set_dp(0.0f);
    debug_show(world, screen.change_dp(unit::player_status::dp(), false));
    any = true;
  }
  if (take_typed_suffix(typed, "hungry")) {
    act("@HUNGRY");
    unit::player_status::set_tp(0);
    debug_show(world, screen.change_tp(player ? player->serial : 0u, 0, unit::player_status::tp_max()));
    any = true;
  }
  for (const bool up : {true, false}) {
    if (!take_typed_suffix(typed, up ? "spup" : "spdn")) continue;
    act(up ? "@SPUP" : "@SPDN");
    // The MP is read against the old maximum before value 14 changes and written back afterwards.
    // The maximum for the display is asked for again at the end.
    const std::int32_t m = unit::player_status::mp_within(unit::player_status::mp_max());
    const std::int64_t limit = data::ivalue(14);
    // Steps of two with a floor of 2 and no overflow at the top: 10 goes down to 8, while 3 would
    // give 1 and ends at 2.
    data::set_ivalue(14, static_cast<std::int32_t>(up ? std::min<std::int64_t>(limit + 2, INT32_MAX)
                                                      : std::max<std::int64_t>(limit - 2, 2)));
    unit::player_status::set_mp(m);
    debug_show(world, screen.change_mp(unit::player_status::mp(), unit::player_status::mp_max(), false));
    any = true;
  }
  return any;
}

}  // namespace

bool result_command(system_t& world, debug_input_t& input, std::string_view word, std::int32_t code,
                    std::int32_t value) {
  // Nothing is touched unless the word was typed, so callers can try one ending after another.
  if (!take_typed_suffix(input.typed, word)) return false;
  debug_consume(input);
  debug_play(input, "se001");
  data::result_record_t& record = data::game_sections().result.get_for_update();
  record.result = code;
  // The fields depend on the code: 3 notes whether a boss still stands, and only 4 takes the value
  // passed in. For other codes the value argument has no effect.
  if (code == 3) record.boss_alive = debug_boss_alive(world);
  if (code == 4) record.value = value;
  return true;
}

bool run_debug_commands(system_t& world, debug_input_t& input) {
  // A result of -1 means undecided. Once a result is recorded, by a command or otherwise, no
  // further debug input is taken.
  if (!input.player_phase || !input.unconsumed || data::result_section().result != -1) return false;
  std::string* typed = input.typed;
  std::int32_t level_delta = 0;
  const char* level_prefix = nullptr;
  bool recover = false;
  // With the key held the full word list applies; without it only the two short level words
  // further down, and those only after the debug flag was set.
  if (typed && input.apps_held) {
    bool jumped = false;
    // Tried first, because its word is a number and not one from the fixed lists.
    if (floor_jump(world, input, jumped)) return jumped;
    if (take_typed_suffix(typed, "log")) {
      debug_report(world, "@LOG");
      log_battle_dump(world);
      debug_play(input, "se001");
      return false;
    }
    if (result_command(world, input, "lose", 3, 0)) {
      debug_report(world, "@LOSE");
      // Set separately, since result_command stores a value only for code 4.
      data::game_sections().result.get_for_update().value = way_next;
      debug_remove(input);
      return true;
    }
    const struct {
      const char* word;
      const char* prefix;
      std::int32_t code;
      std::int32_t value;
    } endings[] = {{"esc", "@ESC", 1, 0}, {"out", "@OUT", 2, 0}, {"next", "@NEXT", 4, way_next}};
    for (const auto& e : endings) {
      if (!result_command(world, input, e.word, e.code, e.value)) continue;
      debug_report(world, e.prefix);
      debug_remove(input);
      return true;
    }
    if (take_typed_suffix(typed, "win")) return win_command(world, input);
    if (take_typed_suffix(typed, "save")) {
      if (world.save_disabled) {
        debug_play(input, "se003");
      } else {
        // System flag 1 set means saving is allowed; the command turns it round and uses the new
        // value for the report and the sound too.
        const bool allowed = !Script::GetSystemFlag(1);
        Script::SetSystemFlag(1, allowed);
        debug_report(world, allowed ? "@SAVE on " : "@SAVE off");
        debug_play(input, allowed ? "se001" : "se002");
      }
    }
    for (const reveal_word_t& r : reveal_words)
      if (take_typed_suffix(typed, r.word)) toggle_reveal(world, input, r);
    if (take_typed_suffix(typed, "cure")) {
      debug_report(world, "@CURE");
      // Only noted. The recovery runs once at the end, after any level change, even if several
      // words ask for it.
      recover = true;
    }
    if (take_typed_suffix(typed, "full")) {
      debug_report(world, "@FULL");
      // A difficulty with the level lock skips the raise, but the recovery still takes place.
      if (!level_locked(world)) raise_levels(world);
      recover = true;
    }
    resource_commands(world, input);
    if (take_typed_suffix(typed, "sweetfruit")) {
      debug_report(world, "@SWEETFRUIT");
      const auto player = world.active_player();
      const stratum::point_t cell = player ? player->cell() : stratum::none_point;
      const info::unitinf_t* row = data::find_unit_row(0x06000004);
      // The conditions are evaluated from left to right, so nothing is placed without a player to
      // give the cell or without a unit row.
      const bool placed =
          player && row && put_item(world, row, cell, data::item_t(row, 0), present_handle_t{}, true).first;
      if (placed) {
        debug_show(world, world.interface->update_markers());
        debug_play(input, "se001");
        debug_consume(input);
      } else {
        debug_play(input, "se003");
      }
    }
    if (take_typed_suffix(typed, "itm")) {
      debug_report(world, "@ITM");
      add_initial_items(world, true);
      debug_show(world, world.interface->update_markers());
      debug_play(input, "se001");
      debug_consume(input);
    }
    if (take_typed_suffix(typed, "trp")) {
      debug_report(world, "@TRP");
      add_initial_traps_by_floor(world, true, false);
      debug_show(world, world.interface->update_markers());
      debug_play(input, "se001");
      debug_consume(input);
    }
    if (take_typed_suffix(typed, "route")) {
      debug_report(world, "@ROUTE");
      if (const auto player = world.active_player()) {
        log_route(world, *player, input.pointer_cell);
        debug_play(input, "se001");
        debug_consume(input);
      }
    }
    if (take_typed_suffix(typed, "lvu")) {
      // Besides changing the level, this word switches the debug flag on, which makes the short
      // words work without the key held. write_save stores the flag, so it survives a saved
      // battle.
      world.state.debug_flag = true;
      level_delta = 1;
      level_prefix = "@LVU";
    }
    if (take_typed_suffix(typed, "lvd")) {
      world.state.debug_flag = true;
      level_delta = -1;
      level_prefix = "@LVD";
    }
  } else if (typed && world.state.debug_flag) {
    if (take_typed_suffix(typed, "uu")) {
      level_delta = 1;
      level_prefix = "@UU";
    } else if (take_typed_suffix(typed, "nn")) {
      level_delta = -1;
      level_prefix = "@NN";
    }
  }
  // The level lock stops both the change and the recovery that goes with it.
  if (level_delta != 0 && !level_locked(world)) {
    change_level(world, level_delta, level_prefix);
    recover = true;
  }
  if (recover) full_recovery(world, input);

  // In a resumed battle, cancelling leaves with result 1, the same code as the word for escaping.
  // The second pad button counts only without the shortcut modifier.
  if (world.resumed &&
      (input.escape_pressed || input.right_button_pressed || (input.pad_second_pressed && !input.shortcut_modifier_held))) {
    debug_consume(input);
    debug_play(input, "se002");
    data::game_sections().result.get_for_update().result = 1;
    debug_remove(input);
    return true;
  }
  return false;
}

}  // namespace ostrel::battle
