/*
 * Runs one frame of a battle's input, from raw keys, mouse and pad to steps, turns, skills and
 * windows. run_battle_input settles what is still in motion first (a continuation, the floor step,
 * script flows), then updates the pointer and finally looks for a new command. The menu, shortcut
 * and quick-use functions run twice a frame: step_latching samples a press into a latch, and
 * step_commands takes it out once the player may act. Steps share input_fields_t and signal each
 * other through it, so their order matters. Opening a window clears input_ready, which keeps later
 * steps of the same frame from acting too.
 */
#include "battle/input/battle_input.h"

#include <bit>
#include <cmath>
#include <limits>

#include "base/log_print.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/input/input_tests.h"
#include "battle/logic/range/range_order_scopes.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/range/range_sight.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/range/watched_units.h"
#include "battle/logic/roster/valet_arrival.h"
#include "battle/logic/rules.h"
#include "battle/save/debug_commands.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/grid_lines.h"
#include "battle/unit/hug.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "battle/world/lifecycle.h"
#include "battle/world/main_node.h"
#include "battle/world/turn_warnings.h"
#include "camp/camp_service.h"
#include "core/debugdraw.h"
#include "core/frame_input.h"
#include "core/input_layer.h"
#include "core/nodes.h"
#include "core/sound/sound.h"
#include "data/game_sections.h"
#include "data/key_codes.h"
#include "data/keycfg.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

namespace kc = data::KEYCFG;

constexpr std::int32_t kMouseLeft = 0;
constexpr std::int32_t kMouseRight = 1;
constexpr std::int32_t kMouseMiddle = 2;
constexpr std::int32_t kMouseFourth = 3;
constexpr std::int32_t kPassiveSeesHidden = 0x85;
constexpr std::int32_t kConditionNoLookAround = 0x24000006;
constexpr std::int32_t kRadarVariable = 5;
constexpr std::uint32_t kReachColour = 0xFFFFD680u;
// How many cells ahead a target makes the reach preview show.
constexpr std::int32_t reach_look_ahead = 8;
// The three quick-use bindings 12, 13 and 14 give this value plus 0, 1 and 2, so the third is
// 0x10000052. The sum goes straight to use_skill_command, and 0 is left free to mean no press.
constexpr std::int32_t kQuickUseFirst = 0x10000050;
// The aftermath catch-up stops after this many steps in one frame, so a step
// that never settles the turn counters cannot hang the frame.
constexpr int kMaxAftermathSteps = 256;

// The primary direction input's arming time, shared by every main node.
double g_direction_arming = 0.0;


input_info::input_layer_t& input_layer() { return input_info::input_layer(); }

// Ordinary bindings are polled as enabled only with neither modifier held. The pad modifier turns
// pad buttons into shortcuts in shortcut_input, so without this test one button could act twice.
bool armed() { return !input_layer().debug_modifier_held() && input_layer().pad_modifier_state() == 0; }

kc::enables_t enables(bool flag) { return kc::enables_from(flag); }

// Bindings numbered as the key-name text numbers them: 1 and 2, then the
// twelve middle records as 3 to 14.
kc::binding_t& action(std::int32_t n) {
  // n must lie in 1 to 14. Number 3 maps to middle[0] and 14 to middle[11]; a smaller n would turn
  // into a huge index after the cast.
  kc::keycfg_t& cfg = kc::keycfg_t::instance();
  if (n == 1) return cfg.first;
  if (n == 2) return cfg.second;
  return cfg.middle[static_cast<std::size_t>(n - 3)];
}

// The default for flag is evaluated at each call, so a poll sees the modifiers as they are at that
// moment. The menu and look-around inputs use forced to pass a mouse or escape press through the
// binding.
kc::fire_t pressed(std::int32_t n, bool flag = armed(), bool forced = false) {
  return action(n).poll(enables(flag), forced);
}

bool held(std::int32_t n) { return action(n).held_or_consume(enables(armed()), false); }

// Re-arming gives a binding the armed pair: a key held now is marked used,
// so neither it nor a binding sharing it fires on that key's release.
void rearm_binding(std::int32_t n) { action(n).mark_held_both(enables(armed())); }

void rearm_all() { kc::keycfg_t::instance().mark_all_held(armed()); }

// The cursor record's directions fired at this poll are used up.
void clear_pending_directions(inputter::state_t& state) {
  if (state.cursor) state.cursor->clear_pending_directions();
}

bool mouse_control() { return input_layer().mouse_control(); }

void play_se(const char* name) { sound::play_se(name); }

bool is_odd(std::int32_t d) { return (d & 1) != 0; }

// Odd direction numbers are the diagonals. The value -1 is odd too and would pass this test, so
// callers rule out -1 before asking.
bool diagonal_allows(const input_fields_t& node, std::int32_t d) { return !node.diagonal_only_held || is_odd(d); }

// The upper edges are exclusive: an area with x0 = 3 and x1 = 4 covers only x = 3.
bool inside(const stratum::rect_t& r, stratum::point_t p) {
  return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1;
}

stratum::point_t top_left(const unit::unit_t& u) { return {u.area.x0, u.area.y0}; }

stratum::point_t step_cell(const unit::unit_t& u, std::int32_t direction) {
  const stratum::point_t o = stratum::dir_offset(direction);
  return {u.area.x0 + o.x, u.area.y0 + o.y};
}

// The direction from the centre of one area to the centre of another.
std::int32_t direction_between(const stratum::rect_t& from, const stratum::rect_t& to) {
  const stratum::float_point_t a = stratum::rect_centre(from);
  const stratum::float_point_t b = stratum::rect_centre(to);
  return stratum::angle_dir(stratum::dir_angle(b.x - a.x, b.y - a.y));
}

std::shared_ptr<unit::unit_t> as_unit(const std::shared_ptr<unit::object_t>& o) {
  return std::dynamic_pointer_cast<unit::unit_t>(o);
}

// A unit counts as standing on the cell when its area covers it and the
// player could not simply walk there: the player sees hidden units, or the
// unit is hidden.
bool unit_blocks(system_t& world, const unit::unit_t& player, stratum::point_t cell) {
  for (const auto& [serial, object] : world.units) {
    const auto u = as_unit(object);
    if (!u || !inside(u->area, cell)) continue;
    if (player.has_passive(kPassiveSeesHidden) || u->is_hidden()) return true;
  }
  return false;
}

// Two NaN coordinates count as equal. NaN never equals itself, so with a plain comparison a
// pointer without a position would seem to move on every frame and keep turning the player.
bool same_position(stratum::float_point_t a, stratum::float_point_t b) {
  const auto same = [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  return same(a.x, b.x) && same(a.y, b.y);
}

std::int32_t step_direction(system_t&, const unit::unit_t& player, std::int32_t wanted, float analogue) {
  return logic::slide_step(player, wanted, analogue);
}

stratum::implement_t* floor_model(system_t& world) { return world.stratum.model; }

// Without a floor model the result is an empty overlay. The straight rays are built for the
// player's facing at this moment and do not follow a later turn, which is why refresh_turn_overlay
// exists; the oblique ones depend on the area alone.
overlay_t make_overlay(system_t& world, const unit::unit_t* player, bool diagonal) {
  overlay_t o;
  stratum::implement_t* model = floor_model(world);
  if (!model) return o;
  o.lines = model->grid_lines();
  if (player) {
    o.rays = diagonal ? std::shared_ptr<void>(model->acquire_grid_oblique(player->area))
                      : std::shared_ptr<void>(model->acquire_grid_dir(player->area, player->dir));
  }
  if (o.lines && world.interface) world.interface->register_drawing(o.lines);
  return o;
}

void clear_latches(input_fields_t& node) {
  node.click.value = 0;
  node.decide.value = 0;
  node.menu.value = {};
  node.shortcut.value = {};
  node.quick_use.value = {};
}

// A sampled press goes into its latch, except a release-type press while
// the next one is to be swallowed: that one is dropped. A release-type press
// without a value (the menu key while turn-only is held) still counts as the
// dropped one.
void latch_press(input_fields_t& node, latch_t<press_t>& l, const press_t& p) {
  if (p.value == 0 && !p.release) return;
  if (p.release && node.swallow_next) {
    node.swallow_next = false;
    return;
  }
  latch(node, l, p);
}

// The sampling functions check this before they touch their latch, so a press made during another
// phase stays stored until the player can act.
bool may_take(const main_t& main, const inputter::state_t& state) {
  return main.player_phase && main.no_result && state.input_ready;
}

void push_stack(std::vector<input_info::binding_entry_t>& stack, std::int32_t& id, std::uint32_t word) {
  input_info::binding_entry_t entry;
  // Ids start at 1 because 0 in binding_ids means not registered. One more than the last id is
  // unused as long as entries are appended in rising order, and erasing one from the middle keeps
  // that order.
  entry.id = stack.empty() ? 1 : stack.back().id + 1;
  // Unpacks the word from its lowest byte upwards: 0x00002541 gives the codes 0x41, 0x25, 0 and 0.
  for (int i = 0; i < 4; ++i) entry.codes[static_cast<std::size_t>(i)] = static_cast<std::int32_t>((word >> (8 * i)) & 0xFF);
  stack.push_back(entry);
  id = entry.id;
}

// Removes the entry by id and not from the top, since another owner may have pushed above it.
// Setting the id back to 0 makes a second release do nothing, which the destructor relies on when
// the frame step has already released.
void drop_from_stack(std::vector<input_info::binding_entry_t>& stack, std::int32_t& id) {
  if (id == 0) return;
  std::erase_if(stack, [id](const input_info::binding_entry_t& e) { return e.id == id; });
  id = 0;
}

// The timer is a double kept bit for bit in a 64-bit integer field. Both accessors must be used
// together: the integer read as a number is meaningless, and a numeric conversion could not hold
// the negative infinity stored by step_condition_icons.
double icon_timer(const system_t& world) { return std::bit_cast<double>(world.input_value64); }
void set_icon_timer(system_t& world, double v) { world.input_value64 = std::bit_cast<std::int64_t>(v); }

// ---- the steps of the frame ----

void step_bindings(system_t& world, input_fields_t& node, const inputter::state_t& state) {
  // The bindings are registered only while this layer is on top of a running battle, and are
  // released as soon as either ends. Re-arming before each registration marks keys already held as
  // used, so a key pressed for another layer does not fire here when it is let go.
  if (!(state.on_top && world.running())) {
    release_bindings(node);
    return;
  }
  const kc::keycfg_t& cfg = kc::keycfg_t::instance();
  if (node.binding_ids[0] == 0) {
    rearm_all();
    push_stack(input_info::action_bindings(), node.binding_ids[0], cfg.first.code);
  }
  if (node.binding_ids[1] == 0) {
    rearm_all();
    push_stack(input_info::arrow_bindings(), node.binding_ids[1], cfg.direction_word(0));
  }
  if (node.binding_ids[2] == 0) {
    rearm_all();
    push_stack(input_info::diagonal_bindings(), node.binding_ids[2], cfg.direction_word(1));
  }
}

void step_latching(main_t& main, inputter::state_t& state) {
  input_fields_t& node = main.input_side;
  if (!main.windows_open() && main.script_hold_free()) {
    // Disabled input samples nothing but leaves the latches as they are. Only an open window or a
    // script hold empties them, further down.
    if (!state.input_enabled) return;
    // The swallow mark lasts only while the node is busy. It has to be dropped before the sampling
    // below, or it would eat an unrelated press made long after the window that set it.
    if (node.swallow_next && !main.is_busy()) node.swallow_next = false;
    if (pressed(2).fired) latch(node, node.decide, std::uint16_t{1});
    if (node.pointing.on_screen && mouse_button_pressed(*state.input, kMouseLeft))
      latch(node, node.click, std::uint16_t{1});
    latch_press(node, node.menu, menu_input(main, state, true));
    latch_press(node, node.shortcut, shortcut_input(main, state, true));
    latch_press(node, node.quick_use, quick_use_input(main, state, true));
    return;
  }
  // Presses stored before a window opened or a script took hold must not act once it ends. The
  // flag makes the emptying happen once and not on every frame of the wait.
  if (node.latched_pending) {
    node.latched_pending = false;
    clear_latches(node);
  }
}

// The continuation: true when the frame goes on with the script flows, false
// when it goes on with the aftermath catch-up.
bool step_continuation(main_t& main, inputter::state_t& state) {
  system_t& world = main.world;
  input_fields_t& node = main.input_side;
  main.step_phase(state);
  // When the battle is not ready the continuation is kept untouched and the aftermath gets the
  // frame instead.
  if (!(state.window_active && state.input_enabled && main.is_ready())) return false;
  continuation_t& c = *node.continuation;
  for (const auto& [serial, cell] : c.moves) {
    const auto u = world.unit_by_serial(static_cast<std::uint32_t>(serial));
    if (!u) continue;
    // The facing comes from the old area towards the new cell, so it must be worked out before
    // move_to changes the area.
    u->dir = stratum::angle_dir(stratum::offset_angle(cell.x - u->area.x0, cell.y - u->area.y0));
    u->move_to(cell);
    if (Interface::interface_t* screen = world.interface) {
      const auto actor = screen->actor_container()->push(screen->with_actor(u->serial, u->dir, false, false));
      screen->push_after(actor, screen->make_move_callback(u->serial, {cell.x, cell.y}));
    }
  }
  // The moves are carried out once, on the first ready frame; the remaining count can keep the
  // continuation alive for more frames.
  c.moves.clear();
  // Each ready frame spends one count on a follow command. With remaining at 2, two frames run a
  // command and return true, and the third removes the continuation and returns false.
  if (c.remaining > 0) {
    --c.remaining;
    if (const auto player = world.active_player()) {
      if (top_left(*player) != c.last_cell) {
        c.last_cell = top_left(*player);
        main.contacts.emplace_back(player->area, false);
      }
      node.last_step_time = GetTime();
      // A direction stored before the forced step was meant for the old cell, so it is dropped.
      // The step time set just above makes held directions wait out the repeat delay again.
      node.stored_direction.reset();
      main.run_command(*player, state, {logic::player_command_t::KIND::follow, -1, nullptr, false});
    }
    return true;
  }
  node.continuation.reset();
  return false;
}

// The floor step after the player's turn, one phase per call; an object's
// presentation or question plays before the next object is looked at.
void step_aftermath(main_t& main, inputter::state_t& state) {
  if (!state.input_enabled) return;
  // Runs floor steps until step_state reaches 4, and leaves early when one of them opens a window.
  // The next frame then goes on from the state reached, since nothing here resets it.
  for (int n = 0; main.step_state < 4; ++n) {
    if (n == kMaxAftermathSteps) {
      print_log("battle input: the floor step did not settle within %d steps", kMaxAftermathSteps);
      return;
    }
    if (main.windows_open()) return;
    const std::int32_t before = main.step_state;
    main.run_floor_step(state);
    // One object per frame: its presentation runs before the next.
    if (before == 1 && main.step_state == 1) return;
  }
}

void step_flows(main_t& main, const inputter::state_t& state) {
  system_t& world = main.world;
  if (state.window_active && state.input_enabled && main.is_ready()) {
    // At most one kind starts per idle moment: the next only while the node
    // is still ready (which a started flow's token prevents).
    using flow_t = bool (*)(system_t&);
    const flow_t flows[] = {&main_t::run_capture_flow, &main_t::run_youkon_flow, &main_t::run_kotodama_flow};
    for (const flow_t flow : flows) {
      if (flow(world) && !main.is_ready()) break;
    }
  }
  logic::forget_lost_sight(world);
}

void step_exclamation(main_t& main) {
  system_t& world = main.world;
  // Counted before the call so that the log line reports the number of spotted units as it stood
  // then.
  const std::size_t spotted = world.spotted_ids.size();
  if (!logic::take_spotted_exclamation(world)) return;
  const auto player = world.active_player();
  if (!player) return;
  const stratum::point_t cell = top_left(*player);
  if (logic::is_open_cell(world.stratum.model, cell)) {
    print_log("battle: the player spots %zu enem%s, an exclamation over it", spotted, spotted == 1 ? "y" : "ies");
    if (Interface::interface_t* screen = world.interface)
      screen->push_after({}, screen->pop_exclamation({cell.x, cell.y}));
    main.idle_deadline = GetTime() + exclamation_idle;
  }
}

// The watched npc units' visibility orders for the player, seen from the
// player's cell and run at once.
void refresh_visibility_for_player(system_t& world, unit::player_unit_t& player) {
  std::vector<std::shared_ptr<act::order_t>> orders;
  logic::refresh_watched_units(orders, &player);
  if (orders.empty()) return;
  logic::update_player_after_step(orders, player, stratum::to_grid_no(top_left(player)), player.pass_limit(), false,
                                  false);
  act::run_orders_now(world.interface, orders);
}

void step_upkeep(system_t& world) {
  world.input_handle.reset();
  if (world.input_values[0] != static_cast<std::int32_t>(world.ex_turn)) check_turn_warnings(world, false);
  // The flag is spent here even when the turn is not 1 or there is no player, so the refresh gets
  // one chance per setting.
  if (world.en_is_one) {
    world.en_is_one = false;
    const auto player = world.active_player();
    if (world.en_turn == 1 && player) refresh_visibility_for_player(world, *player);
  }
}

void step_condition_icons(system_t& world, const inputter::state_t& state) {
  // A new turn restarts the timer, and the icons appear once condition_icon_delay has passed in
  // that turn.
  if (world.input_values[2] != static_cast<std::int32_t>(world.ex_turn)) {
    world.input_values[2] = static_cast<std::int32_t>(world.ex_turn);
    set_icon_timer(world, 0.0);
    return;
  }
  const double t = icon_timer(world) + state.dt;
  set_icon_timer(world, t);
  if (!(t > condition_icon_delay)) return;
  // Adding dt to negative infinity leaves it unchanged, so the icons are pushed once and the timer
  // stays below the delay until the turn changes. It is set before the interface check, so a frame
  // without an interface also uses up the turn's showing.
  set_icon_timer(world, -std::numeric_limits<double>::infinity());
  Interface::interface_t* screen = world.interface;
  if (!screen) return;
  for (const auto& [serial, object] : world.units) {
    const auto u = as_unit(object);
    if (u && u->hp() >= 1.0 && !u->is_hidden())
      screen->actor_container()->push(screen->actor_condition(u->serial, u->sorted_keys()));
  }
}

void step_log_history(main_t& main, inputter::state_t& state) {
  system_t& world = main.world;
  input_fields_t& node = main.input_side;
  if (!main.ready) return;
  std::int32_t n = 0;
  if (state.input_ready) {
    if (node.open_log_request) {
      n = -1;
    } else if (state.cursor) {
      const std::int32_t wheel = wheel_accumulator(*state.cursor);
      if (!node.wheel_base || *node.wheel_base != wheel) {
        // The first reading becomes its own base, so it never counts as movement. Afterwards a
        // base of 10 and a reading of 12 give -1, however large the difference, and 12 becomes the
        // new base.
        const std::int32_t base = node.wheel_base.value_or(wheel);
        node.wheel_base = wheel;
        if (wheel > base) n = -1;
        if (wheel < base) n = 1;
      }
    }
    // The keys add to the wheel's result, so opposite inputs in one frame cancel to 0 and open
    // nothing.
    if (pressed(10).fired) --n;
    if (pressed(11).fired) ++n;
  }
  if (n == 0) return;
  node.right_press_armed = false;
  node.open_log_request = false;
  adopt_window(main, state,
               world.interface ? world.interface->show_log_history(n) : std::shared_ptr<Interface::window_t>());
}

void step_radar(main_t& main, inputter::state_t& state) {
  system_t& world = main.world;
  input_fields_t& node = main.input_side;
  std::int32_t delta = mouse_button_pressed(*state.input, kMouseMiddle) ? 1 : 0;
  if (pressed(8).fired) --delta;
  if (pressed(9).fired) ++delta;
  if (delta == 0) return;
  const std::int32_t stored = data::ivalue(kRadarVariable);
  // A stored 0 means the mode was never chosen and counts as mode 2. With a delta of 1 the first
  // change therefore goes to mode 3.
  const std::int32_t old_mode = stored != 0 ? stored : 2;
  const std::int32_t mode = next_radar_mode(old_mode, delta);
  data::set_ivalue(kRadarVariable, mode);
  std::int32_t shown = 1;
  if (Interface::interface_t* screen = world.interface) {
    screen->set_radar_mode(mode);
    shown = screen->radar_mode();
  }
  // The interface is asked which mode it really took. If that is still the old one, there is no
  // sound, no save and no swallowed press.
  if (shown == old_mode) return;
  after_window(main, state, true);
  autosave(true, true, false);
  node.swallow_next = true;
}

void step_commands(main_t& main, inputter::state_t& state, bool& handled) {
  system_t& world = main.world;
  input_fields_t& node = main.input_side;
  // Kept from the start of the step, because the commands below may end the player's phase. The
  // autosave test uses this copy, while the window and radar tests read the current value again.
  const bool phase = main.player_phase;
  if (phase && !main.no_result) main.suicide();

  const input_info::frame_input_t& in = *state.input;
  // The cursor's second direction turns the player without stepping, so it acts like the turn-only
  // key and cancels any look-around request.
  if (state.cursor && state.cursor->right.fire != 0) {
    node.turn_only_held = true;
    node.look_around = {};
  } else {
    node.turn_only_held = held(5) || mouse_button_down(in, kMouseFourth);
    const bool debug = input_layer().debug_modifier_held();
    const bool forced = node.turn_only_held && mouse_button_pressed(in, kMouseFourth);
    // Look-around is polled as enabled only while turn-only is held. The fourth mouse button does
    // both jobs: holding it sets turn-only, and the frame of its press also forces this binding.
    const kc::fire_t f = pressed(6, node.turn_only_held && !debug && armed(), forced);
    node.look_around = {f.fired, f.second != 0};
  }
  node.diagonal_only_held = held(4);
  update_target_preview(world, node);

  const command_t command = command_input(main, state);
  if (command.kind != 0) handled = main.action_request(state, command);

  // The latch is emptied even when the command above was handled, so that press is dropped and
  // does not run as a second action later.
  const press_t quick = quick_use_input(main, state, false);
  if (quick.value != 0 && !handled) handled = main.use_skill_command(state, quick.value);

  // A pending save waits for a frame that began in the player's phase and in which no command was
  // handled, so it does not record a half-finished action.
  if (autosave_pending && phase && !handled) {
    autosave(true, true, false);
    if (Interface::interface_t* screen = world.interface) screen->actor_container()->push(screen->make_cancel_move_time_callback());
  }

  if (menu_input(main, state, false).value != 0) {
    // The press is marked for swallowing only if the camp really opened a window. The count before
    // and after is the test.
    const std::size_t before = main.open_windows.size();
    main.open_camp_place(state);
    if (main.open_windows.size() > before) main.input_side.swallow_next = true;
  }

  const press_t slot = shortcut_input(main, state, false);
  if (slot.value != 0) {
    node.right_press_armed = false;
    // Shortcut values start at 1 so that 0 can mean no press; taking off 1 turns value 1 into slot
    // 0.
    adopt_window(main, state, camp::camp_service().make_facilitator(10, slot.value - 1));
  }

  step_log_history(main, state);

  if (main.player_phase) {
    if (main.no_result && state.input_ready && key_just_pressed(in, kc::f2_key)) {
      node.right_press_armed = false;
      adopt_window(main, state,
                   world.interface ? world.interface->manual() : std::shared_ptr<Interface::window_t>());
    }
    if (main.no_result && state.input_ready) step_radar(main, state);
  }

  // Copied first, because direction_input clears the field whether or not it uses the request.
  const press_t look = node.look_around;
  const auto [d, from_mouse] = direction_input(main, state);
  if (d != -1) {
    const auto player = world.active_player();
    // The comparison needs the old facing, so it comes before face_direction. Once the held key
    // has turned the player it is marked used, and its release no longer counts as a press of its
    // own.
    if (player && d != player->dir && look.value == 0 && node.turn_only_held) rearm_binding(5);
    main.face_direction(d, false);
  }

  // Runs after direction_input on purpose: the auto_face_pending it sets is what direction_input
  // reads on the next frame.
  update_target_marks(main);

  if (main.player_phase && main.no_result && node.diagonal_only_held) {
    if (!node.diagonal_overlay) node.diagonal_overlay = make_overlay(world, world.active_player().get(), true);
  } else {
    node.diagonal_overlay.reset();
  }
  update_turn_overlay(main);
  update_reach_preview(world, node, handled || !main.player_phase);
}

}  // namespace

input_fields_t::~input_fields_t() { release_bindings(*this); }

void reset_direction_arming() { g_direction_arming = 0.0; }

std::int32_t wheel_accumulator(const input_info::input_inf_t& cursor) {
  return static_cast<std::int32_t>(static_cast<std::uint64_t>(cursor.wheel.total));
}

void release_bindings(input_fields_t& node) {
  drop_from_stack(input_info::action_bindings(), node.binding_ids[0]);
  drop_from_stack(input_info::arrow_bindings(), node.binding_ids[1]);
  drop_from_stack(input_info::diagonal_bindings(), node.binding_ids[2]);
}

// Changes only the returned copy. On an open cell of the running battle the second value becomes
// true whatever the unit itself reported.
std::pair<std::int32_t, bool> pass_limit_here(const unit::unit_t& u) {
  std::pair<std::int32_t, bool> p = u.pass_limit();
  system_t* world = running_system();
  if (world && logic::is_open_cell(world->stratum.model, u.cell())) p.second = true;
  return p;
}

// Cycles through 1, 2 and 3. Forward, 3 gives 3 % 3 + 1 = 1; backward, 1 gives 2 % 3 + 1 = 3 and 3
// gives 4 % 3 + 1 = 2. A delta of 0 would also step back, so the caller filters it out. Modes
// outside the range come back unchanged.
std::int32_t next_radar_mode(std::int32_t mode, std::int32_t delta) {
  if (mode < 1 || mode > 3) return mode;
  if (delta > 0) return mode % 3 + 1;
  return (mode + 1) % 3 + 1;
}

void after_window(main_t& main, inputter::state_t& state, bool with_sound) {
  if (with_sound) play_se("se001");
  // With input_ready cleared, the latches can no longer be taken this frame. The phase is stepped
  // again at once so that the node's state takes account of the new window.
  state.input_ready = false;
  main.step_phase(state);
}

namespace {

bool adopt(main_t& main, inputter::state_t& state, const open_window_t& window) {
  // The window must be in the list before after_window steps the phase, or the phase would be
  // worked out without it.
  main.open_windows.push_back(window);
  after_window(main, state, true);
  main.input_side.swallow_next = true;
  return true;
}

}  // namespace

// A null window gives false and changes nothing, so callers can pass on the result of a screen
// that may not exist.
bool adopt_window(main_t& main, inputter::state_t& state, const std::shared_ptr<Interface::window_t>& window) {
  return window && adopt(main, state, {window, {}, {}});
}

bool adopt_window(main_t& main, inputter::state_t& state, const std::shared_ptr<core::core_t>& scene) {
  return scene && adopt(main, state, {{}, scene, {}});
}

// Plays the same sound as adopt_window but leaves input_ready, the phase and the swallow mark
// alone, so the frame goes on as before.
bool adopt_window_quietly(main_t& main, const std::shared_ptr<Interface::window_t>& window) {
  if (!window) return false;
  main.open_windows.push_back({window, {}, {}});
  play_se("se001");
  return true;
}

press_t menu_input(main_t& main, inputter::state_t& state, bool sample) {
  input_fields_t& node = main.input_side;
  const input_info::frame_input_t& in = *state.input;
  const bool was_armed = node.right_press_armed;
  bool cleared = false;
  // The right button opens the menu on release, not on press. A press over the screen arms it, and
  // a release while armed forces binding 7 below. This part runs in both passes, so a release
  // during a frame without sampling just disarms it.
  if (node.right_press_armed && !mouse_button_down(in, kMouseRight)) {
    node.right_press_armed = false;
    cleared = true;
  }
  if (!sample) {
    if (!may_take(main, state)) return {};
    return take_latch(node.menu).value_or(press_t{});
  }
  bool forced = false;
  if (node.pointing.on_screen) {
    if (!was_armed) {
      if (mouse_button_pressed(in, kMouseRight)) node.right_press_armed = true;
    } else if (cleared && mouse_button_released(in, kMouseRight)) {
      forced = true;
    }
  }
  if (key_just_pressed(in, kc::escape_key)) forced = true;
  const kc::fire_t f = pressed(7, armed(), forced);
  if (!f.fired) return {};
  // With turn-only held the value is 0 but the release mark is kept, because latch_press lets such
  // a press use up the swallow mark without opening the menu.
  return {node.turn_only_held ? 0 : 1, f.second != 0};
}

press_t shortcut_input(main_t& main, inputter::state_t& state, bool sample) {
  input_fields_t& node = main.input_side;
  if (!sample) {
    if (!may_take(main, state)) return {};
    return take_latch(node.shortcut).value_or(press_t{});
  }
  kc::keycfg_t& cfg = kc::keycfg_t::instance();
  const bool flag = armed();
  press_t result;
  // Every binding is polled and re-armed even after one has fired, so none keeps a stale press. If
  // several fire together, the lowest number wins.
  for (std::size_t i = 0; i < cfg.numbered.size(); ++i) {
    kc::binding_t& b = cfg.numbered[i];
    const kc::fire_t f = b.just_pressed(kc::keyboard, flag);
    b.rearm(kc::keyboard, flag, false);
    if (f.fired && result.value == 0) result = {static_cast<std::int32_t>(i) + 1, f.second != 0};
  }
  if (result.value != 0) return result;
  const input_info::frame_input_t& in = *state.input;
  const std::int32_t modifier = input_layer().pad_modifier_state();
  if (modifier != 1 && modifier != 2) return {};
  // Pad modifier 1 reaches shortcuts 1 to 5 and modifier 2 reaches 6 to 10. Button 2 with modifier
  // 2 gives 5 + 2 + 1 = 8, and buttons 4 and 5 both give the fifth of the group.
  const std::int32_t base = modifier == 1 ? 0 : 5;
  for (int button = 0; button < 4; ++button) {
    if (in.pad_pressed(button)) return {base + button + 1, false};
  }
  if (in.pad_pressed(4) || in.pad_pressed(5)) return {base + 5, false};
  return {};
}

press_t quick_use_input(main_t& main, inputter::state_t& state, bool sample) {
  input_fields_t& node = main.input_side;
  if (!sample) {
    if (!may_take(main, state)) return {};
    return take_latch(node.quick_use).value_or(press_t{});
  }
  for (std::int32_t i = 0; i < 3; ++i) {
    const kc::fire_t f = pressed(12 + i);
    if (f.fired) return {kQuickUseFirst + i, f.second != 0};
  }
  return {};
}

command_t command_input(main_t& main, inputter::state_t& state) {
  system_t& world = main.world;
  input_fields_t& node = main.input_side;
  const double now = GetTime();
  static const input_info::direction_t no_direction;
  const input_info::direction_t& primary = state.cursor ? state.cursor->main : no_direction;
  const bool primary_active = primary.fire != 0 && primary.index8 != -1;
  // A direction must be held past an arming time before it causes a step, which leaves time to add
  // a second key for a diagonal. 0.0 means not armed. This runs before the may_take check, so the
  // wait also passes while the player cannot act yet.
  if (!primary_active) {
    g_direction_arming = 0.0;
  } else if (g_direction_arming == 0.0) {
    g_direction_arming = now + direction_arming_delay + state.dt;
  }
  if (!may_take(main, state)) return {};

  const bool decided = take_latch(node.decide).has_value();
  if (decided || held(2)) {
    const bool stay = held(1) || held(3);
    return {stay ? 2 : 3, -1};
  }

  const auto player = world.active_player();
  if (!node.turn_only_held && primary_active && now > g_direction_arming && player) {
    const std::int32_t wanted = primary.index8;
    // The step may slide to a direction other than the wanted one, so the diagonal-only rule is
    // tested on the result and not on the input.
    const std::int32_t d = step_direction(world, *player, wanted, primary.angle);
    if (d != -1 && diagonal_allows(node, d)) {
      clear_pending_directions(state);
      node.target.last_cell = stratum::none_point;
      return {1, d};
    }
    // No step is possible, but a unit counts as standing there: command 2 goes out with the wanted
    // direction. Pending and stored directions are cleared so that the same input does not also
    // turn the player.
    if (unit_blocks(world, *player, step_cell(*player, wanted))) {
      rearm_all();
      rearm_all();
      clear_pending_directions(state);
      node.stored_direction.reset();
      node.target.last_cell = stratum::none_point;
      return {2, wanted};
    }
    // A direction that gave neither a step nor a command is kept for direction_input, which runs
    // later in the frame and turns the player that way.
    if (wanted >= 0 && wanted <= 7 && diagonal_allows(node, wanted)) node.stored_direction = primary;
  }

  const input_info::frame_input_t& in = *state.input;
  // The click leaves its latch here even if no case below uses it, so it cannot act on a target
  // pointed at later.
  const bool clicked = take_latch(node.click).has_value();
  const bool click_mode = node.mouse_hold_mode == 0 || node.mouse_hold_mode == 3;
  if (clicked && click_mode && player &&
      ((node.target.valid && !node.target.on_self) || (node.turn_only_held && !node.target.valid))) {
    // update_target_marks turns the player only when the pointer has moved. If the player has
    // turned since, this faces the target again before the command goes out.
    if (!node.auto_face_pending && !node.target.markers.empty() && node.target.rect != player->area)
      main.face_direction(direction_between(player->area, node.target.rect), false);
    return {3, -1};
  }

  if (!mouse_button_down(in, kMouseLeft)) {
    node.mouse_hold_mode = 0;
    return {};
  }
  // In mode 0 a hold counts only from the frame in which the button went down over the screen. A
  // button dragged in from elsewhere starts nothing.
  if (node.mouse_hold_mode == 0 && !(node.pointing.on_screen && mouse_button_pressed(in, kMouseLeft))) return {};
  if (!player) return {};
  if (mouse_button_down(in, kMouseRight)) return click_mode ? command_t{3, -1} : command_t{};

  if (!node.target.valid || !node.target.on_self) {
    const std::int32_t pointed = node.pointing.direction;
    if (pointed == -1 || node.turn_only_held) return {};
    const std::int32_t mode = node.mouse_hold_mode;
    if (mode == 0 || mode == 1 || mode == 5) {
      const std::int32_t d = step_direction(world, *player, pointed, node.pointing.angle);
      if (d != -1 && diagonal_allows(node, d)) {
        input_layer().clear_drag_list();
        return {1, d};
      }
    }
    if (unit_blocks(world, *player, step_cell(*player, pointed))) return {2, -1};
    return {};
  }
  if (node.mouse_hold_mode == 0 || node.mouse_hold_mode == 2) return {2, -1};
  return {};
}

std::int32_t take_direction(input_fields_t& node, inputter::state_t& state, const input_info::direction_t& input,
                            bool strict) {
  if (input.fire == 0 || input.index8 == -1) return -1;
  // Fire value 2 passes at once; other values wait until the repeat delay since the last step is
  // over.
  if (input.fire != 2 && !(GetTime() > node.last_step_time + direction_repeat_delay)) return -1;
  // The diagonal-only rule applies when strict is false; a strict call accepts every valid
  // direction.
  if (!strict && !diagonal_allows(node, input.index8)) return -1;
  // The input may be the record's own direction, which the clear empties.
  const std::int32_t taken = input.index8;
  clear_pending_directions(state);
  // Forgetting the cell makes update_target_preview look up the target again, although the pointer
  // may not have left its cell.
  node.target.last_cell = stratum::none_point;
  return taken;
}

std::pair<std::int32_t, bool> direction_input(main_t& main, inputter::state_t& state) {
  system_t& world = main.world;
  input_fields_t& node = main.input_side;
  const press_t look = node.look_around;
  node.look_around = {};
  const stratum::float_point_t previous = node.pointing.previous_screen;
  // The pointer position is recorded before the early return, so movement made outside the
  // player's turn is not taken for fresh movement when the turn begins.
  node.pointing.previous_screen = node.pointing.screen;
  if (!(main.player_phase && main.no_result)) return {-1, false};

  if (state.input_ready && state.cursor) {
    std::int32_t d = -1;
    bool from_primary = false;
    // Sources are tried in order: the primary direction while turn-only is held, then the stored
    // one, then the cursor's second direction. The look-around and the pointer come last, only if
    // none of these gave a result.
    if (node.turn_only_held) {
      d = take_direction(node, state, state.cursor->main, false);
      if (d != -1) {
        node.stored_direction.reset();
        from_primary = true;
      }
    }
    if (!from_primary) {
      if (node.stored_direction) {
        const input_info::direction_t stored = *node.stored_direction;
        node.stored_direction.reset();
        d = take_direction(node, state, stored, false);
      }
      if (d == -1) d = take_direction(node, state, state.cursor->right, true);
    }
    if (d != -1) return {d, false};
  }

  const auto player = world.active_player();
  if (look.value != 0 && player && !player->find_condition(kConditionNoLookAround)) {
    // The kinds are tried in this order and the first with any target decides. Directions are
    // collected in turn order from the current facing, so the front entry is the next target round
    // from where the player looks.
    for (const std::int32_t kind : {8, 7, 1}) {
      std::vector<main_t::direction_entry_t> found;
      for (std::int32_t i = 1; i <= 8; ++i) {
        const std::int32_t dir = stratum::turn_dir(player->dir, i);
        if (dir == -1) continue;
        if (auto t = logic::find_first_target_facing(*player, kind, dir, std::nullopt))
          found.emplace_back(dir, std::move(t));
      }
      if (found.empty()) continue;
      // Targets all round: the one nearest to the step beside the player.
      const std::int32_t chosen =
          found.size() == 8 ? main_t::nearest_entry(found, top_left(*player))->first : found.front().first;
      clear_pending_directions(state);
      node.target.last_cell = stratum::none_point;
      return {chosen, false};
    }
  }

  const std::int32_t pointed = node.pointing.direction;
  if (pointed != -1 && !same_position(node.pointing.screen, previous) && mouse_control() && node.auto_face_pending &&
      diagonal_allows(node, pointed))
    return {pointed, true};
  return {-1, false};
}

void update_target_preview(system_t& world, input_fields_t& node) {
  target_preview_t& t = node.target;
  if (!mouse_control()) {
    t.valid = false;
    return;
  }
  const stratum::point_t cell = node.pointing.cell;
  // The target search runs only when the pointed cell changes. Code that needs a fresh search sets
  // last_cell to none_point.
  if (cell == t.last_cell) return;
  t.last_cell = cell;
  const auto player = world.active_player();
  if (!player) {
    t.valid = false;
    return;
  }
  if (inside(player->area, cell)) {
    t.valid = true;
    t.on_self = true;
    t.rect = player->area;
    return;
  }
  const auto target =
      logic::find_unit_at_cell(*player, cell, 5, true, logic::reach_cells_of(*player), std::nullopt, 1);
  if (!target || target->special_condition()) {
    // Only valid is cleared on failure; on_self and rect keep old values, so readers must check
    // valid first.
    t.valid = false;
    return;
  }
  t.valid = true;
  t.on_self = false;
  // A unit held by another is shown with its holder's area, so the marks and the facing aim at the
  // holder.
  const auto holder = unit::lock_holder(target->hug);
  t.rect = holder ? holder->area : target->area;
}

void update_target_marks(main_t& main) {
  system_t& world = main.world;
  input_fields_t& node = main.input_side;
  // True lets direction_input turn the player towards the pointer. It goes false below when a
  // target gives a direction of its own, so the two do not pull the facing different ways.
  node.auto_face_pending = true;
  target_preview_t& t = node.target;
  if (!main.player_phase || !main.no_result || !t.valid) {
    t.markers.clear();
    return;
  }
  t.markers.clear();
  if (stratum::implement_t* model = floor_model(world)) t.markers.push_back(model->acquire_grid_enclosed(t.rect));
  const auto player = world.active_player();
  if (player && player->area != t.rect) {
    const std::int32_t d = direction_between(player->area, t.rect);
    if (d != -1) {
      // Turns the player once per pointer position. Without this test a resting pointer would undo
      // each turn made with the keys.
      if (!same_position(node.pointing.screen, node.last_facing_position)) {
        main.face_direction(d, false);
        node.last_facing_position = node.pointing.screen;
      }
      node.auto_face_pending = false;
      if (world.interface) t.markers.push_back(world.interface->cursor_shape(3));
      return;
    }
  }
  if (world.interface) t.markers.push_back(world.interface->cursor_shape(2));
}

void update_turn_overlay(main_t& main) {
  system_t& world = main.world;
  input_fields_t& node = main.input_side;
  if (main.player_phase && main.no_result && node.turn_only_held) {
    if (!node.turn_overlay) node.turn_overlay = make_overlay(world, world.active_player().get(), false);
  } else {
    node.turn_overlay.reset();
  }
}

// update_turn_overlay keeps an overlay it already has, so after a turn the rays have to be rebuilt
// here to match the new facing.
void refresh_turn_overlay(system_t& world, input_fields_t& node) {
  if (!node.turn_overlay) return;
  overlay_t fresh = make_overlay(world, world.active_player().get(), false);
  node.turn_overlay = std::move(fresh);
}

void update_reach_preview(system_t& world, input_fields_t& node, bool hide) {
  auto& r = node.reach;
  // The time field holds the preview's state: 0.0 is hidden, a time to come is waiting, and
  // DBL_MAX is settled. Hiding keeps the last direction.
  if (hide) {
    if (r.time != 0.0) {
      r.time = 0.0;
      r.handle.reset();
    }
    return;
  }
  const double now = GetTime();
  if (r.time == 0.0) {
    r.time = now + reach_preview_delay;
    // A sum of exactly 0.0 would read as hidden, so the smallest positive double takes its place.
    if (r.time == 0.0) r.time = std::numeric_limits<double>::denorm_min();
    return;
  }
  const auto player = world.active_player();
  // A facing other than the last previewed one rebuilds at once, even during the delay. With the
  // same facing, the rebuild waits for the delay to end.
  if (!player || (player->dir == r.direction && !(now > r.time))) return;
  r.direction = player->dir;
  // No clock passes DBL_MAX, so from here only a turn or a hide leads to another search.
  r.time = DBL_MAX;
  // The preview shows only while something stands within the look-ahead.
  std::vector<stratum::point_t> cells;
  if (logic::find_first_target_facing(*player, 5, player->dir, reach_look_ahead))
    cells = logic::facing_reach_cells(*player, player->dir);
  stratum::implement_t* model = floor_model(world);
  if (cells.empty() || !model) {
    r.handle.reset();
    return;
  }
  r.handle = model->acquire_grid_pts(cells, kReachColour);
}

namespace {

// The typed debug commands on this poll's input: the typed text, the Apps
// key, the presses that leave a resumed battle and the cell under the
// pointer. A command consumes the poll's input.
bool step_debug_commands(main_t& main, inputter::state_t& state) {
  system_t& world = main.world;
  input_fields_t& node = main.input_side;
  constexpr std::int32_t kPadSecond = 1;
  const input_info::frame_input_t& in = *state.input;
  debug_input_t input;
  input.typed = debugdraw::panel_hooks().typed_text();
  input.unconsumed = state.input_ready;
  input.player_phase = main.player_phase;
  input.apps_held = in.key_down(kc::apps_key);
  input.escape_pressed = key_just_pressed(in, kc::escape_key);
  input.right_button_pressed = mouse_button_pressed(in, kMouseRight);
  input.pad_second_pressed = in.pad_pressed(kPadSecond);
  input.shortcut_modifier_held = input_layer().pad_modifier_state() != 0;
  input.pointer_cell = node.pointing.cell;
  input.remove_node = [&main] { main.suicide(); };
  const bool handled = run_debug_commands(world, input);
  // The command code reports a consumed input by clearing unconsumed. Passing that on to
  // input_ready keeps the same press from acting again in the battle.
  if (!input.unconsumed) state.input_ready = false;
  return handled;
}

}  // namespace

bool run_battle_input(main_t& main, inputter::state_t& state) {
  system_t& world = main.world;
  input_fields_t& node = main.input_side;
  step_bindings(world, node, state);
  step_latching(main, state);
  logic::play_pending_valet(world);

  bool flows_next = false;
  if (node.continuation) flows_next = step_continuation(main, state);
  // A continuation that used the frame keeps the floor step from running, so the follow command is
  // not mixed with the aftermath of the same turn.
  if (!flows_next) step_aftermath(main, state);
  step_flows(main, state);
  step_exclamation(main);
  main.step_phase(state);

  const auto player = world.active_player();
  if (state.cursor) {
    const bool captured = state.cursor->captured;
    // The pointer is refreshed after the steps that may move the player and before any command, so
    // the pointed cell and direction fit the current position.
    update_pointing(node.pointing, *state.cursor, captured, player.get());
  }
  if (main.player_phase) {
    step_upkeep(world);
    step_condition_icons(world, state);
  }

  // A debug command ends the frame before step_commands, so no ordinary command runs on top of it.
  // The caller gets false, the same as for a frame without a command.
  if (step_debug_commands(main, state)) return false;
  bool handled = false;
  step_commands(main, state, handled);
  return handled;
}

}  // namespace ostrel::battle
