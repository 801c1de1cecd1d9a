/*
 * Decides when the player may act in a running battle and what happens as that moment arrives.
 * check_floor_end drives it: update_phase combines is_ready, the window state and the presence of
 * a player into player_phase, and the defeat question or the win event follows from the result.
 * Those steps queue screen work or open windows, which makes is_busy true and closes the phase
 * again, so the phase is recomputed after them. Windows, queued actors, a script hold and
 * unrecorded turn counters all keep the node from being ready. make_main builds the node and ties
 * it to the world's core; free functions at the end answer for a world without a node.
 */
#include "battle/world/main_node.h"

#include <sstream>

#include "base/checked_format.h"
#include "base/clock.h"
#include "battle/board/main_queries.h"
#include "battle/input/input_tests.h"
#include "battle/input/main_input.h"
#include "battle/btSystem.h"
#include "battle/world/debug_text.h"
#include "battle/world/lifecycle.h"
#include "battle/log_serial.h"
#include "battle/stratum/grid.h"
#include "battle/world/turn_warnings.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "core/core.h"
#include "core/pre_shared.h"
#include "core/process.h"
#include "core/process_wrapper.h"
#include "core/sound/sound.h"
#include "core/debugdraw.h"
#include "core/frame_input.h"
#include "core/input_info.h"
#include "core/input_layer.h"
#include "data/dungeon_record.h"
#include "data/floor_progress.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "data/btText.h"
#include "data/keycfg.h"
#include "data/text_args.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

std::int32_t cell_number(std::int32_t x, std::int32_t y) {
  return stratum::to_grid_no({x, y});
}

std::uint32_t current_floor_type(const system_t& world) { return floor_type_of(world.current_floor.floor_word); }

// Tests bits 8 to 15 of the type: a boss with 0x0200 gives 2 and counts, while a unit with only
// the player bit 0x01 gives 0. Being listed in world.units is enough; hit points are not looked
// at.
bool has_hostile_unit(const system_t& world) {
  for (const auto& [serial, object] : world.units) {
    const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
    if (u && ((u->type >> 8) & 0xFFu) != 0) return true;
  }
  return false;
}

bool result_recorded() { return data::result_section().result != -1; }

// The dungeon record's last floor whose boss spoke, and its byte that asks
// the player to speak on the next floor.
std::uint32_t& boss_voice_floor(data::dungeon_record_t& record) { return record.value_n; }
std::uint8_t& floor_voice_pending(data::dungeon_record_t& record) { return record.flag_j; }

}  // namespace

// Collects the voices for entering a floor and uses up the marks that asked for them, so calling
// it has lasting effects. The boss branch returns even when no unit spoke, which leaves the
// pending byte set for a later call.
unit::voice_requests_t floor_intro_voices(system_t& world) {
  unit::voice_requests_t voices;
  auto& dungeon = data::dungeon_section();
  if (current_floor_type(world) == kFloorBoss && boss_voice_floor(dungeon.get()) != world.current_floor.serial) {
    // Recorded before the units are asked, so a boss floor takes this branch once per serial; a
    // second call on the same floor falls through to the pending byte.
    boss_voice_floor(dungeon.get_for_update()) = world.current_floor.serial;
    for (const auto& [serial, object] : world.units) {
      const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
      if (!u || (row_field<std::uint8_t>(u->data, 70) & 0x20u) == 0) continue;
      if ((u->type & 0x0200u) == 0) continue;  // bosses and special enemies
      u->add_voice_request(voices, 1, 0);
    }
    return voices;
  }
  if (floor_voice_pending(dungeon.get()) != 0) {
    floor_voice_pending(dungeon.get_for_update()) = 0;
    for (const auto& [id, reserved, kind] : world.player_event(1))
      voices.push_back({static_cast<std::int32_t>(id), reserved, kind});
  }
  return voices;
}

void play_voice_requests(const unit::voice_requests_t& voices) {
  std::vector<sound::voice_key_t> keys;
  keys.reserve(voices.size());
  for (const auto& v : voices) keys.push_back({v.id, v.reserved, v.kind});
  sound::play_voice(keys);
}

// The turn record is a reference to the caller's array, so that array must outlive the node. The
// raw pointer is read from pointing_owner, which works only while the owner is declared before it
// in the class.
main_t::main_t(system_t& world, std::uint32_t (&main_values)[2])
    : keys(data::KEYCFG::keycfg_t::instance()),
      world(world),
      recorded_turns(main_values),
      pointing_owner(std::make_unique<pointing_t>()),
      pointing(pointing_owner.get()) {}

main_t::~main_t() {
  release_bindings();
  input_side.continuation.reset();
  pending_lowers.reset();
  contacts.clear();
  diagonal_overlay.reset();
  turn_only_overlay.reset();
  target.markers.clear();
  pointing = nullptr;
  pointing_owner.reset();
  stored_direction.reset();
  open_windows.clear();
  held_windows.clear();
  debug_lines.clear();
}

void main_t::input(inputter::state_t& state) { handle_main_input(*this, state); }

// Asking also tidies up, and the order matters: closed windows lose their reference in
// held_windows first, so that their entries in open_windows can expire within the same call. Only
// the back of the list is popped, so an expired entry under a live one stays until that one goes.
bool main_t::is_busy() {
  std::erase_if(held_windows, [](const auto& window) { return !window->is_open(); });
  const bool had_windows = !open_windows.empty();
  while (!open_windows.empty() && open_windows.back().expired()) open_windows.pop_back();
  // The last window closed: the screen must be drawn anew.
  if (had_windows && open_windows.empty()) world.state_maker().redraw = true;
  if (!world.interface->actor_container()->is_idle()) return true;
  if (!open_windows.empty()) return true;
  return !script_hold_free();
}

// The top_process request is answered once: it is cleared when the top process turns out to carry
// this world, and until then every call returns false. A top process of another type fails the
// cast and counts as not on top.
bool main_t::script_hold_free() {
  if (world.busy != 0) return false;
  if (world.top_process) {
    // The scripts asked for the battle to be on top before it goes on.
    const auto* top = dynamic_cast<const process::common::process_t::body_t*>(GetTopProcess());
    if (!top || top->core.get() != static_cast<core::core_t*>(&world)) return false;
    world.top_process = false;
  }
  return true;
}

// Leaves held_windows alone, so a window still kept there counts as open until is_busy lets it go.
bool main_t::windows_open() {
  while (!open_windows.empty() && open_windows.back().expired()) open_windows.pop_back();
  return !open_windows.empty();
}

// Slot 0 belongs to pc_turn and slot 1 to en_turn. With {3, 5} recorded, pc_turn 3 and en_turn 6
// give false, and the node is not ready until both match.
bool main_t::turns_recorded() const {
  return recorded_turns[0] == world.pc_turn && recorded_turns[1] == world.en_turn;
}

bool main_t::player_idle() const { return GetTime() > input_side.last_step_time + player_wait; }

// The cheap turn test comes first; when it fails, is_busy does not run and no window entries are
// dropped in this call.
bool main_t::is_ready() { return turns_recorded() && !is_busy() && GetTime() > idle_deadline; }

// Works on changes of state: ready needs no player, player_phase does, and the resets below run
// only on the call where the phase turns from false to true.
void main_t::update_phase(inputter::state_t& state) {
  const bool now_ready = state.window_active && state.input_enabled && is_ready();
  bool phase = now_ready && (!world.active_player_cache.expired() || world.active_player() != nullptr);
  // The wheel total is noted only as the node becomes ready, so that turning done before then is
  // not counted from this base.
  if (now_ready && !ready && state.cursor) wheel_base = static_cast<std::int32_t>(state.cursor->wheel.total);
  ready = now_ready;
  // A drag the cursor still holds from before is dropped first; the phase
  // begins with the next frame.
  input_info::input_layer_t& input = input_info::input_layer();
  if (phase && !player_phase && input.cursor_drag_held()) {
    input.cancel_cursor_drag();
    phase = false;
  }
  if (phase && !player_phase) {
    last_step_time = 0;
    look_around[0] = look_around[1] = 0;
    stored_direction.reset();
    target.last_cell[0] = target.last_cell[1] = pointing_t::none;
    // A key held as the phase begins must not fire on its release.
    data::KEYCFG::keycfg_t::instance().mark_all_held(!input.debug_modifier_held());
    // A button still down keeps its hold mode across the start of the phase.
    if (!mouse_button_down(*state.input, 0)) mouse_hold_mode = 0;
    if (world.floor_intro_pending) {
      world.floor_intro_pending = false;
      const unit::voice_requests_t voices = floor_intro_voices(world);
      if (!voices.empty()) play_voice_requests(voices);
    }
  }
  // Stored last because the tests above compare against the previous value.
  player_phase = phase;
  no_result = !result_recorded();
}

// The first block handles a floor that is ready but has no player; the second handles a requested
// win check. A win_state of 1 is looked at only as the phase begins, a higher one also in the
// middle of it.
void main_t::check_floor_end(inputter::state_t& state) {
  // A defeat may remove the node from its core; it ends after this call.
  const auto keep = self.lock();
  const bool was_phase = player_phase;
  update_phase(state);
  if (floor_start_pending && ready && !player_phase && !world.active_player()) {
    floor_start_pending = false;
    ask_defeat();
    Interface::interface_t& screen = *world.interface;
    screen.set_radar_mode(screen.radar_mode());
    screen.radar_hidden = 1;
    update_phase(state);
  }
  if (world.win_state != 0 && player_phase && (!was_phase || world.win_state > 1)) {
    if (has_hostile_unit(world)) {
      // Hostile units remain, so the check is put off: a 2 raised in mid-phase drops to 1 and
      // waits for the next phase to begin.
      world.win_state = 1;
      return;
    }
    // Cleared before the event is raised, so one request raises one event.
    world.win_state = 0;
    raise_win_event();
    update_phase(state);
  }
}

// Each path leads to suicide: at once when finishing early or when no box could be made, otherwise
// when the box answers. The answer itself is ignored.
void main_t::ask_defeat() {
  Interface::interface_t& screen = *world.interface;
  if (world.finish_asap) {
    screen.actor_container()->push();
    suicide();
    return;
  }
  auto& texts = data::text_t::instance();
  std::string question;
  format_checked(question, texts.find(0, 40).c_str(), {texts.find(1, data::ivalue(0)).c_str()});
  // Weak, so the box's callback neither keeps the node alive nor touches one that is gone.
  std::weak_ptr<main_t> weak = self;
  auto box = screen.query_msgbox(question, texts.find(0, 41).c_str(), "se001", [weak](bool) {
    if (const auto node = weak.lock()) node->suicide();
  });
  if (!box) {
    screen.actor_container()->push();
    suicide();
    return;
  }
  hold_window(box);
}

// Two lists share the work: held_windows keeps the window alive until it reports itself closed,
// and open_windows makes the node busy meanwhile. Null is ignored, so callers may pass a failed
// box straight in.
void main_t::hold_window(const std::shared_ptr<Interface::window_t>& window) {
  if (!window) return;
  held_windows.push_back(window);
  open_windows.push_back({window, {}, {}});
}

void main_t::raise_win_event() {
  Interface::interface_t& screen = *world.interface;
  if (!world.finish_asap) {
    screen.push_chain(screen.actor_container()->push(screen.wait(0.0)), {screen.call_script("win_event", {})});
    return;
  }
  // Finishing as soon as possible: the run ends with the event.
  std::weak_ptr<core::core_t> weak_world = world.shared_from_this();
  std::weak_ptr<main_t> weak = self;
  screen.push_chain(screen.actor_container()->push(screen.wait(2.0)),
                    {screen.call_script("win_event", [weak_world, weak] {
                      // Both must still exist; the locked pointers also keep world and node alive
                      // while suicide runs.
                      const auto alive = weak_world.lock();
                      const auto node = weak.lock();
                      if (alive && node) node->suicide();
                    })});
}

void main_t::announce_monster_floor() {
  const std::string text = text_args_t(6, 0).to_narrow();
  Interface::interface_t& screen = *world.interface;
  screen.actor_container()->push(screen.log(logic::show_log_serial, text));
  hold_window(screen.notice_msgbox(text));
}

void main_t::release_bindings() {
  for (std::int32_t& id : bindings) {
    id = 0;
  }
}

// Replaces the text, whereas grid_line and cell_line append to it.
void main_t::pointer_debug_text(std::string& text) const {
  std::ostringstream out;
  out << (pointing->captured ? "On Screen" : pointing->on_screen ? "on screen" : "OffScreen");
  write_point3(out << " world", pointing->world);
  write_point2(out << " screen", pointing->screen);
  text = out.str();
}

void main_t::grid_line(std::string& text) const {
  std::ostringstream out;
  const float gx = pointing->grid[0];
  const float gy = pointing->grid[1];
  const stratum::point_t rounded = stratum::to_int_point({gx, gy});
  // Shown coordinates are the internal ones less 2, so an internal 12 reads as 10; the part marked
  // internal keeps the raw values.
  write_point2(out << "grid", {gx - 2, gy - 2});
  out << " internal(" << gx << "," << gy << ":" << cell_number(rounded.x, rounded.y) << ")";
  write_point2(out << " offset", pointing->offset);
  out << " dir(" << pointing->angle * 57.29578f << ")";
  text += out.str();
}

void main_t::cell_line(std::string& text) const {
  std::ostringstream out;
  const std::int32_t x = pointing->cell[0];
  const std::int32_t y = pointing->cell[1];
  // The none marker is passed through unshifted, so it stays recognisable in the output.
  const auto less_two = [](std::int32_t v) { return v == pointing_t::none ? v : v - 2; };
  write_cell(out << "grid", {less_two(x), less_two(y)});
  out << " internal(" << x << "," << y << ":" << cell_number(x, y) << ")";
  write_cell(out << " offset", {pointing->cell_offset[0], pointing->cell_offset[1]});
  dir_name(out << " dir(", pointing->dir) << ")";
  out << " turn(" << world.en_turn << ":" << world.pc_turn << ":" << world.ex_turn;
  if (world.tw_turn != 0) out << "-" << world.tw_turn;
  out << ")";
  text += out.str();
}

// The separator belongs to the caller and turns into a comma after the first item, so the first
// name gets whatever the caller started with.
bool main_t::item_list_text(std::ostream& out, const char*& separator, data::item_t& item) {
  // Named as the floor report names items: the true name, no icon or level.
  out << separator << item.plain_name();
  separator = ",";
  return false;
}

std::shared_ptr<main_t> make_main(system_t& world, const std::shared_ptr<core::core_t>& self,
                                  std::uint32_t (&main_values)[2]) {
  // One block with a constructed flag: a constructor that throws frees the
  // block without running the destructor.
  auto node = pre_shared::make_pre_shared<main_t>(world, main_values);
  // Set before the node is handed to anything else, since check_floor_end and the window callbacks
  // rely on locking it.
  node->self = node;
  self->input_nodes().push(std::static_pointer_cast<inputter::node_t>(node));
  node->attach(self->registry(), node);
  // Keeps the process from ending for want of anything alive while the node exists.
  self->keep_alive().add(node);
  if (const auto& debug = self->debug_draw()) {
    main_t* raw = node.get();
    // The callbacks hold a raw pointer to the node, so their entries are kept in debug_lines,
    // which the destructor clears.
    node->debug_lines.push_back(debug->raw_push([raw](std::string& out) { raw->pointer_debug_text(out); }));
    node->debug_lines.push_back(debug->raw_push([raw](std::string& out) { raw->grid_line(out); }));
    node->debug_lines.push_back(debug->raw_push([raw](std::string& out) { raw->cell_line(out); }));
  }
  if (current_floor_type(world) == kFloorMonster) node->announce_monster_floor();
  return node;
}

// False without a node. It is more than a query, as is_ready may drop closed windows and clear the
// top_process request.
bool is_main_ready(system_t& world) {
  const auto node = world.main_node.lock();
  return node && node->is_ready();
}

bool has_main_continuation(system_t& world) {
  const auto node = world.main_node.lock();
  return node && node->input_side.continuation != nullptr;
}

bool player_idle(system_t& world) {
  const auto node = world.main_node.lock();
  return node && node->player_idle();
}

}  // namespace ostrel::battle
