/*
 * Turns the battle's presentation orders into driver nodes for a run without a screen. Most orders
 * merely describe their arguments in a line and become a command with an empty body through
 * trace_only, so they keep their place in the queue but show nothing. Waits, watches, callbacks
 * and releases of held objects do real work, since the flow of other nodes can depend on them.
 * Nodes live in two containers, actor_container_ and container_, and the join methods differ
 * mainly in which one they push to. Calls that make no node go through note_only instead.
 */
#include "interface/implement.h"

#include <utility>

#include "core/nodes.h"
#include "interface/actor.h"
#include "interface/describe.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"
#include "olib/odl_read.h"
#include "puppet/definitions.h"
#include "puppet/holder.h"

namespace ostrel::Interface {

namespace {

// A body that lets go of the references when it runs.
implement_t::function_t release_body(implement_t::refs_t refs) {
  // The references sit behind one shared pointer, so copies of the function share a single list
  // and none keeps the objects alive after the run. Swapping into a local empties the list before
  // the first destructor starts; a second run finds nothing to release.
  auto held = std::make_shared<implement_t::refs_t>(std::move(refs));
  return [held] {
    implement_t::refs_t gone;
    gone.swap(*held);
  };
}

}  // namespace

// The containers are driven by the advancers at two different priorities. The address of the
// advancers is kept, so they must outlive this object. The cockpit starts as an empty one rather
// than null.
implement_t::implement_t(advancer::container_t& advancers)
    : advancers_(&advancers),
      actor_container_(driver::make_driver(advancers, actor_container_priority)),
      container_(driver::make_driver(advancers, free_container_priority)),
      cockpit_(std::make_shared<cockpit_t>()) {}

implement_t::~implement_t() = default;

// No actors are kept here, so the answer is null for every serial and callers have to cope with
// it, as figure_anchor does.
std::shared_ptr<actor_t> implement_t::actor(std::uint32_t) { return nullptr; }

// Follows the first named part of the unit's figure. Any gap on the way, from a missing actor to a
// part without a locater, gives an empty adjuster, so test the result before calling it.
implement_t::adjuster_t implement_t::figure_anchor(std::uint32_t serial) {
  const std::shared_ptr<actor_t> figure_actor = actor(serial);
  if (!figure_actor || !figure_actor->puppet) return {};
  puppet::implement_t& figure = **figure_actor->puppet;
  if (!figure.definition || figure.definition->part_names.empty()) return {};
  std::shared_ptr<puppet::locater_t> anchor = figure.locater(figure.definition->part_names.front());
  if (!anchor) return {};
  adjuster_t adjuster;
  follow_anchor(adjuster, std::move(anchor));
  return adjuster;
}

// The adjuster shares ownership of the locater and asks for its position at each call, so it
// follows a moving part. With a null anchor it leaves the point as it was.
void follow_anchor(implement_t::adjuster_t& position, std::shared_ptr<puppet::locater_t> anchor) {
  position = [anchor = std::move(anchor)](D3DXVECTOR3& at) {
    if (anchor) at = anchor->position();
  };
}

// ---- actor registry, cockpit, actor watcher ------------------------------------------------------

void implement_t::for_each_actor(const std::function<void(actor_t&)>&) {}

void implement_t::actor_watch(const std::shared_ptr<actor_t>&) { default_only("actor_watch()"); }

// Null is replaced by a fresh cockpit, which keeps the rule that cockpit_ is never null.
void implement_t::set_cockpit(std::shared_ptr<cockpit_t> cockpit) {
  cockpit_ = cockpit ? std::move(cockpit) : std::make_shared<cockpit_t>();
}

// Without a predecessor the node goes to container_, not to actor_container_.
handle_t implement_t::push_after(const handle_t& after, handle_t node) {
  if (after) return after->push(std::move(node));
  return container_->push(std::move(node));
}

// Each result becomes the predecessor of the next node. From null with a, b and c, a goes into
// container_, b after a and c after b. An empty list returns the given handle unchanged.
handle_t implement_t::push_chain(handle_t after, std::initializer_list<handle_t> nodes) {
  for (const handle_t& node : nodes) after = push_after(after, node);
  return after;
}

namespace {

// A join on units nothing is pending for finds no leaf, and the walk would
// start a placeholder at once: skipping the walk then keeps joins cheap
// however much is queued for other units.
handle_t join_units(driver::container_t& where, const std::vector<std::uint32_t>& serials) {
  // Pushing an empty handle gives the caller a node to chain on even though there is nothing to
  // wait for.
  if (!pending_mark_t::possible(serials)) return where.push(handle_t());
  return where.push_after(is_actors_t(serials));
}

handle_t join_unit(driver::container_t& where, std::uint32_t serial) {
  if (!pending_mark_t::possible(serial)) return where.push(handle_t());
  return where.push_after(is_actor_t(serial));
}

}  // namespace

// The same join exists for both containers: this one looks in actor_container_, and the variant
// ending in 2 looks in container_. A join does not see nodes queued in the other container.
handle_t implement_t::has_actor_node(std::uint32_t serial) { return join_unit(*actor_container_, serial); }

handle_t implement_t::has_actor_node2(std::uint32_t serial) { return join_unit(*container_, serial); }

handle_t implement_t::has_actors_node(const std::vector<std::uint32_t>& serials) {
  return join_units(*actor_container_, serials);
}

handle_t implement_t::has_actors_node2(const std::vector<std::uint32_t>& serials) {
  return join_units(*container_, serials);
}

// Easily confused with has_actor_nodes: the two take the same pair of units, but this one joins in
// actor_container_ and the other in container_.
handle_t implement_t::has_actors_nodes(std::uint32_t first, std::uint32_t second) {
  return join_units(*actor_container_, {first, second});
}

handle_t implement_t::has_actor_nodes(std::uint32_t first, std::uint32_t second) {
  return join_units(*container_, {first, second});
}

// Duplicates are passed on as they come: unit 5, other 7 and targets 7 and 9 give the list 5, 7,
// 7, 9.
handle_t implement_t::collect_actor_nodes(std::uint32_t unit, std::uint32_t other,
                                          const std::vector<std::uint32_t>& targets, bool first_container) {
  std::vector<std::uint32_t> serials{unit, other};
  serials.insert(serials.end(), targets.begin(), targets.end());
  return join_units(first_container ? *actor_container_ : *container_, serials);
}

handle_t implement_t::actors_idle() { return actor_container_->push(); }

// ---- time and flow ------------------------------------------------------------------

handle_t implement_t::wait(double seconds) { return make_wait(describe("wait", seconds), seconds); }

// Ends when the last owner of the token lets go. The weak copy does not prolong the token's life,
// and an empty token counts as expired from the start.
handle_t implement_t::watch(std::weak_ptr<void> token) {
  return make_watch(describe("watch", token), [token] { return token.expired(); });
}

// Holding the node weakly keeps the watch from extending its life. A node that was destroyed
// counts as finished, and so does a null handle. The locked copy keeps the node alive during the
// test.
handle_t implement_t::watch(const handle_t& node) {
  std::weak_ptr<driver::node_t> watched = node;
  return make_watch(describe("watch", node), [watched] {
    handle_t live = watched.lock();
    return !live || live->finished();
  });
}

// Behaves as watch() does on a token; the difference is the name in the line.
handle_t implement_t::watch2(std::weak_ptr<void> token) {
  return make_watch(describe("watch2", token), [token] { return token.expired(); });
}

// Tests the token like the other watches but is marked with its own watch kind.
handle_t implement_t::odd(std::weak_ptr<void> token) {
  return make_watch(describe("odd", token), [token] { return token.expired(); }, watch_kind_t::odd);
}

handle_t implement_t::callback(function_t function) {
  // Described in a statement of its own, because as arguments of one call the move could happen
  // before the description reads the function.
  std::string line = describe("callback", function);
  return make_command(std::move(line), std::move(function));
}

// The node owns the object until its turn comes, then drops the reference. Anything that watches
// the object for expiry therefore waits at least until this point in the queue, as long as the
// node is kept.
handle_t implement_t::callback(std::shared_ptr<void> held) {
  std::string line = describe("callback", held);
  return make_command(std::move(line), release_body({std::move(held)}));
}

handle_t implement_t::callback2(std::shared_ptr<void> held) {
  std::string line = describe("callback2", held);
  return make_command(std::move(line), release_body({std::move(held)}));
}

// Neither function is stored or run; they appear in the line and are dropped on return. Code that
// needs a function to run must use callback or wait_drive.
handle_t implement_t::call_script(std::string event, function_t function, function_t second) {
  return trace_only(describe("call_script", event, function, second));
}

handle_t implement_t::wait_adv() { return trace_only(describe("wait_adv")); }

// The object is not kept: this reference ends with the call.
handle_t implement_t::push_weak(std::shared_ptr<void> object) {
  return trace_only(describe("push_weak", object));
}

// Unlike the wait_adv order above, this one has a real body and runs the function when the node's
// turn comes.
handle_t implement_t::wait_drive(function_t function) {
  std::string line = describe("wait_drive", function);
  return make_command(std::move(line), std::move(function));
}

handle_t implement_t::opening() { return trace_only(describe("opening")); }

// ---- log, caption, cockpit ------------------------------------------------------------

handle_t implement_t::log(std::uint64_t log_serial, std::string text) {
  return trace_only(describe("log", log_serial, text));
}

handle_t implement_t::log(std::int32_t colour, std::int32_t second_colour, std::string text) {
  return trace_only(describe("log", colour, second_colour, text));
}

// A null flag means the line is not suppressed. The condition shares ownership of the flag, so the
// caller may drop its own pointer and others that hold it can still change it until the node runs.
handle_t implement_t::show_log(std::uint64_t log_serial, std::string text, std::weak_ptr<void> link,
                               std::shared_ptr<bool> suppress) {
  // Whether the line is suppressed is decided when the node runs.
  return trace_only(describe("show_log", log_serial, text, link), [suppress] { return !suppress || !*suppress; });
}

handle_t implement_t::make_log_callback(std::uint64_t log_serial, std::string text) {
  return trace_only(describe("make_log_callback", log_serial, text));
}

// More than a trace: the hold is released when the node runs, so code that waits for it to expire
// goes on without a caption being shown.
handle_t implement_t::caption(std::string text, std::shared_ptr<void> hold, std::int32_t mode) {
  std::string line = describe("caption", text, hold, mode);
  return make_command(std::move(line), release_body({std::move(hold)}));
}

handle_t implement_t::show_alert(bool on) { return trace_only(describe("show_alert", on)); }

handle_t implement_t::show_loss(bool on, std::int32_t value) {
  return trace_only(describe("show_loss", on, value));
}

handle_t implement_t::radar(std::int32_t kind) { return trace_only(describe("radar", kind)); }

handle_t implement_t::warning_level(std::int32_t level, bool silent) {
  return trace_only(describe("warning_level", level, silent));
}

handle_t implement_t::scope(std::uint32_t flags) { return trace_only(describe("scope", flags)); }

handle_t implement_t::scope(std::int32_t kind, std::weak_ptr<void> owner, bool on) {
  return trace_only(describe("scope", kind, owner, on));
}

handle_t implement_t::change_hp(double hp, double max_hp, std::int32_t value) {
  return trace_only(describe("change_hp", hp, max_hp, value));
}

handle_t implement_t::change_mp(double mp, double max_mp, bool flash) {
  return trace_only(describe("change_mp", mp, max_mp, flash));
}

handle_t implement_t::change_tp(std::uint32_t serial, double tp, double max_tp) {
  return trace_only(describe("change_tp", serial, tp, max_tp));
}

// Takes the serial of a unit, while change_valet_hp_by_id takes the id of the companion itself.
handle_t implement_t::change_valet_hp(std::uint32_t serial, double hp, double max_hp) {
  return trace_only(describe("change_valet_hp", serial, hp, max_hp));
}

handle_t implement_t::change_valet_hp_by_id(std::int32_t valet_id, double hp, double max_hp) {
  return trace_only(describe("change_valet_hp_by_id", valet_id, hp, max_hp));
}

handle_t implement_t::change_dp(double dp, bool immediate) {
  return trace_only(describe("change_dp", dp, immediate));
}

handle_t implement_t::make_mp_callback(double mp, double max_mp, bool flash) {
  return trace_only(describe("make_mp_callback", mp, max_mp, flash));
}

// The serial comes last here but first in change_tp. Numbers convert silently, so swapped
// arguments would still compile.
handle_t implement_t::make_tp_callback(double tp, double max_tp, std::uint32_t serial) {
  return trace_only(describe("make_tp_callback", tp, max_tp, serial));
}

handle_t implement_t::make_pc_level_callback(std::int32_t level) {
  return trace_only(describe("make_pc_level_callback", level));
}

handle_t implement_t::make_valet_level_callback(std::uint32_t serial, std::int32_t level) {
  return trace_only(describe("make_valet_level_callback", serial, level));
}

handle_t implement_t::make_cockpit_character_callback(std::int32_t character_id) {
  return trace_only(describe("make_cockpit_character_callback", character_id));
}

handle_t implement_t::add_valet_cockpit(std::uint32_t serial, std::int32_t data_id, std::int32_t valet_no, double hp,
                                        double max_hp, std::int32_t panel_value, bool panel_flag) {
  return trace_only(
      describe("add_valet_cockpit", serial, data_id, valet_no, hp, max_hp, panel_value, panel_flag));
}

handle_t implement_t::refresh_party() { return trace_only(describe("refresh_party")); }

handle_t implement_t::pop_exclamation(cell_t cell) { return trace_only(describe("pop_exclamation", cell)); }

handle_t implement_t::make_kotodama_popup_callback(std::int32_t kotodama_id, cell_t cell) {
  return trace_only(describe("make_kotodama_popup_callback", kotodama_id, cell));
}

handle_t implement_t::make_youkon_popup_callback(std::int32_t amount, cell_t cell) {
  return trace_only(describe("make_youkon_popup_callback", amount, cell));
}

handle_t implement_t::reset_counter() { return trace_only(describe("reset_counter")); }

// ---- camera, looks, overlays, sound ------------------------------------------------------

handle_t implement_t::camera(double x, double y, double z, std::uint32_t further, double lag) {
  return trace_only(describe("camera", x, y, z, further, lag));
}

handle_t implement_t::camera_follow(float x, float y, std::int32_t further, float height) {
  return trace_only(describe("camera_follow", x, y, further, height));
}

// The rectangle is split into its two corners as given, (x0, y0) and (x1, y1), and they are not
// sorted if the area is reversed.
handle_t implement_t::camera_to_cell(rect_t area, std::int32_t param, float height) {
  const cell_t low{area.x0, area.y0};
  const cell_t high{area.x1, area.y1};
  return trace_only(describe("camera_to_cell", low, high, param, height));
}

handle_t implement_t::camera_to_point(cell_t point, std::int32_t further, float height, float lag) {
  return trace_only(describe("camera_to_point", point, further, height, lag));
}

handle_t implement_t::make_camera_view_callback(float first, float second, float third, float lag) {
  return trace_only(describe("make_camera_view_callback", first, second, third, lag));
}

handle_t implement_t::make_camera_perspective_callback(float first, float second, float lag) {
  return trace_only(describe("make_camera_perspective_callback", first, second, lag));
}

handle_t implement_t::make_shake_callback(float strength, double seconds) {
  return trace_only(describe("make_shake_callback", strength, seconds));
}

handle_t implement_t::make_focus_callback(std::uint32_t serial) {
  return trace_only(describe("make_focus_callback", serial));
}

handle_t implement_t::make_unfocus_callback() { return trace_only(describe("make_unfocus_callback")); }

handle_t implement_t::anchor(std::uint32_t serial) { return trace_only(describe("anchor", serial)); }

handle_t implement_t::make_recenter_callback() { return trace_only(describe("make_recenter_callback")); }

handle_t implement_t::make_cancel_move_time_callback() {
  return trace_only(describe("make_cancel_move_time_callback"));
}

// The token is neither described nor kept, so this node has no influence on how long it lives.
handle_t implement_t::hand_token(std::weak_ptr<std::int32_t>) { return trace_only(describe("hand_token")); }

// The line holds the light's type and fades, not its colours or position. The light is read during
// the call and its reference is not stored.
handle_t implement_t::light(std::shared_ptr<void> owner, const D3DLIGHT9& light, double fade_in, double fade_out) {
  return trace_only(describe("light", owner, static_cast<std::int32_t>(light.Type), fade_in, fade_out));
}

// The holder is left as it is: nothing is put into it, so a caller must accept that it is still
// empty afterwards.
handle_t implement_t::look_effect(std::shared_ptr<std::shared_ptr<void>> holder, const look_record_t& look) {
  return trace_only(describe("look_effect", look));
}

// Empties the pointer inside the holder, which everyone sharing the holder then sees, at the
// node's turn and not at the call. A null holder is accepted.
handle_t implement_t::end_look_effect(std::shared_ptr<std::shared_ptr<void>> holder) {
  return make_command(describe("end_look_effect"), [holder] {
    if (holder) holder->reset();
  });
}

handle_t implement_t::se(std::string name, double volume) {
  return trace_only(describe("se", name, volume));
}

// A null name becomes an empty one, since building a string from a null pointer is undefined.
handle_t implement_t::sound(const char* name, double volume) {
  // Copied now: the caller's text need not outlive the node.
  std::string copy = name ? name : "";
  return trace_only(describe("sound", copy, volume));
}

handle_t implement_t::make_dark_callback(float darkness, std::int32_t mode) {
  return trace_only(describe("make_dark_callback", darkness, mode));
}

handle_t implement_t::reveal(bool on) { return trace_only(describe("reveal", on)); }

// The receiver is still called, with null, so whatever it does next is not lost. An empty receiver
// is skipped because calling one would throw.
handle_t implement_t::make_the_world_callback(std::function<void(std::shared_ptr<void>)> receiver) {
  // Without a screen there is no time-stop presentation to keep alive.
  return make_command(describe("make_the_world_callback"), [receiver] {
    if (receiver) receiver(nullptr);
  });
}

// Returns null instead of a node. Passed on to push_after as the predecessor, that starts the next
// node in container_.
handle_t implement_t::join_the_world(actor_t&) {
  note_only(describe("join_the_world"));
  return nullptr;
}

handle_t implement_t::freeze_actor(std::uint32_t serial, std::shared_ptr<const void> state) {
  return trace_only(describe("freeze_actor", serial, state));
}

handle_t implement_t::fast_forward() { return trace_only(describe("fast_forward")); }

handle_t implement_t::music(std::int32_t mode) { return trace_only(describe("music", mode)); }

handle_t implement_t::set_detect_flags(std::int32_t flags) {
  return trace_only(describe("set_detect_flags", flags));
}

handle_t implement_t::make_update_marker_callback() {
  return trace_only(describe("make_update_marker_callback"));
}

// The markers are refreshed when the node runs, not when the order is given. The body keeps a bare
// pointer to this object, which must still exist at that time.
handle_t implement_t::update_markers() {
  return make_command(describe("update_markers"), [this] { refresh_markers(); });
}

handle_t implement_t::marker(serials_t serials) { return trace_only(describe("marker", serials)); }


// ---- actors ---------------------------------------------------------------------------------

handle_t implement_t::add_actor(std::shared_ptr<unit_actor_init_t> init) {
  // Without init data there is neither a node nor a trace, so callers must expect null.
  if (!init) return nullptr;
  return trace_only(describe("add_actor", *init));
}

// The serial is given twice: once for the line and once as the unit of the command. The orders
// below that act on a unit's actor do the same, whereas add_actor names no unit.
handle_t implement_t::add_lower_actor(std::uint32_t serial, std::int32_t data_id, std::string description) {
  return trace_only(describe("add_lower_actor", serial, data_id, description), {}, serial);
}

handle_t implement_t::set_player_actor(const unit_view_t& unit) {
  return trace_only(describe("set_player_actor", unit));
}

// A null token, or one whose last owner was this argument, ends the hold as soon as it is tested.
// The target is named in the line but not waited for.
handle_t implement_t::hold(std::uint32_t serial, handle_t target, std::shared_ptr<std::int32_t> token) {
  // The node keeps the token's weak side only: the hold ends with the token.
  std::weak_ptr<std::int32_t> held = token;
  return make_watch(describe("hold", serial, target, token), [held] { return held.expired(); }, watch_kind_t::plain,
                    serial);
}

handle_t implement_t::with_actor(std::uint32_t serial, std::int32_t direction, bool screen_side, bool at_once) {
  return trace_only(describe("with_actor", serial, direction, screen_side, at_once), {}, serial);
}

handle_t implement_t::make_move_callback(std::uint32_t serial, cell_t cell) {
  return trace_only(describe("make_move_callback", serial, cell), {}, serial);
}

handle_t implement_t::make_place_callback(std::uint32_t serial, double height) {
  return trace_only(describe("make_place_callback", serial, height), {}, serial);
}

handle_t implement_t::launch(std::uint32_t serial, double value) {
  return trace_only(describe("launch", serial, value), {}, serial);
}

handle_t implement_t::actor_condition(std::uint32_t serial, std::vector<std::int32_t> keys) {
  return trace_only(describe("actor_condition", serial, keys), {}, serial);
}

handle_t implement_t::show(std::uint32_t serial, std::weak_ptr<void> token) {
  return trace_only(describe("show", serial, token), {}, serial);
}

handle_t implement_t::hide(std::uint32_t serial, visibility_t request) {
  return trace_only(describe("hide", serial, request), {}, serial);
}

// The handle is named in the line but not stored, so this node neither waits for it nor keeps it
// alive.
handle_t implement_t::make_hide_callback(std::uint32_t serial, handle_t handle, bool flag1, bool flag2,
                                         std::int32_t mode) {
  return trace_only(describe("make_hide_callback", serial, handle, flag1, flag2, mode), {}, serial);
}

handle_t implement_t::attach_to_actor(std::uint32_t serial, handle_t handle) {
  return trace_only(describe("attach_to_actor", serial, handle), {}, serial);
}

handle_t implement_t::footer(std::uint32_t serial, std::string text, double hp, double max_hp, std::int32_t danger) {
  return trace_only(describe("footer", serial, text, hp, max_hp, danger), {}, serial);
}

handle_t implement_t::footer_hp(std::uint32_t serial, double hp, double max_hp, std::int32_t danger) {
  return trace_only(describe("footer_hp", serial, hp, max_hp, danger), {}, serial);
}

// The maximum comes before the HP here, the reverse of footer and footer_hp. Both are doubles, so
// a mix-up would not be caught by the compiler.
handle_t implement_t::enemy_plate(std::uint32_t serial, std::string name, bool in_danger, double max_hp, double hp) {
  return trace_only(describe("enemy_plate", serial, name, in_danger, max_hp, hp), {}, serial);
}

handle_t implement_t::make_modify_actor_callback(std::uint32_t serial, std::int32_t actor_id) {
  return trace_only(describe("make_modify_actor_callback", serial, actor_id), {}, serial);
}

handle_t implement_t::make_ignite_callback(std::uint32_t serial, bool hidden, bool second) {
  return trace_only(describe("make_ignite_callback", serial, hidden, second), {}, serial);
}

handle_t implement_t::make_aura_callback(std::uint32_t serial, float value) {
  return trace_only(describe("make_aura_callback", serial, value), {}, serial);
}

// The holder is the command's unit; the held unit appears in the line alone.
handle_t implement_t::make_begin_hug_callback(std::uint32_t holder, std::uint32_t held, bool flag) {
  return trace_only(describe("make_begin_hug_callback", holder, held, flag), {}, holder);
}

handle_t implement_t::make_end_hug_callback(std::uint32_t serial) {
  return trace_only(describe("make_end_hug_callback", serial), {}, serial);
}

handle_t implement_t::voice(std::uint32_t serial, std::int32_t kind) {
  return trace_only(describe("voice", serial, kind), {}, serial);
}

handle_t implement_t::make_callback(std::uint32_t serial) {
  return trace_only(describe("make_callback", serial), {}, serial);
}

handle_t implement_t::discard_objects(refs_t objects) {
  // Counted before the move, which would leave the list without its contents. The line gives the
  // number of objects, not what they are.
  const std::size_t count = objects.size();
  return make_command(describe("discard_objects", count), release_body(std::move(objects)));
}

handle_t implement_t::make_discard_callback(refs_t items) {
  const std::size_t count = items.size();
  return make_command(describe("make_discard_callback", count), release_body(std::move(items)));
}

// The quick test answers for units that cannot have anything pending. Otherwise the running nodes
// of actor_container_ are searched; work in container_ does not make a unit busy. After the first
// match the walk goes on, but the predicate is no longer called.
bool implement_t::is_actor_busy(std::uint32_t serial) {
  if (!pending_mark_t::possible(serial)) return false;
  const is_actor_t pending(serial);
  bool busy = false;
  actor_container_->raw_detail->running.for_each([&](const driver::node_t& node) { busy = busy || pending(node); });
  return busy;
}

void implement_t::preload(std::int32_t actor_id) { note_only(describe("preload", actor_id)); }

// Each holder adds to the same list, so the caller decides how long the resources live. Actors
// without a puppet or a holder are passed over.
void implement_t::backup_resources(refs_t& resources) {
  for_each_actor([&resources](actor_t& actor) {
    if (actor.puppet && (*actor.puppet)->holder) (*actor.puppet)->holder->share_drawables(resources);
  });
}

// ---- the heads-up display's operations the orders call ------------------------------

handle_t implement_t::change_level(std::int32_t level) { return trace_only(describe("change_level", level)); }

handle_t implement_t::change_face(std::int32_t serial) { return trace_only(describe("change_face", serial)); }

handle_t implement_t::mp_flash(std::int32_t pip) { return trace_only(describe("mp_flash", pip)); }

handle_t implement_t::settle_valet_cockpit() { return trace_only(describe("settle_valet_cockpit")); }

handle_t implement_t::change_valet_level(std::uint32_t serial, std::int32_t level) {
  return trace_only(describe("change_valet_level", serial, level));
}

handle_t implement_t::change_valet_level_by_id(std::int32_t valet_id, std::int32_t level) {
  return trace_only(describe("change_valet_level_by_id", valet_id, level));
}

handle_t implement_t::dark(std::int32_t key, float level) { return trace_only(describe("dark", key, level)); }

handle_t implement_t::miasma(std::int32_t level, bool immediate) {
  return trace_only(describe("miasma", level, immediate));
}

handle_t implement_t::pop_item(std::int32_t item, cell_t cell, bool quick) {
  return trace_only(describe("pop_item", item, cell, quick));
}

handle_t implement_t::pop_kotodama(std::int32_t kotodama_id, cell_t cell) {
  return trace_only(describe("pop_kotodama", kotodama_id, cell));
}

handle_t implement_t::pop_youkon(cell_t cell) { return trace_only(describe("pop_youkon", cell)); }

handle_t implement_t::pop_capture(std::int32_t actor_id, cell_t cell) {
  return trace_only(describe("pop_capture", actor_id, cell));
}

// The cells are taken by value, so the caller's list may change afterwards without touching the
// line.
handle_t implement_t::touch_radar(std::vector<std::int32_t> cells) {
  return trace_only(describe("touch_radar", cells));
}

handle_t implement_t::reset_radar_pings(std::int32_t kind) {
  return trace_only(describe("reset_radar_pings", kind));
}

handle_t implement_t::make_dp_callback(double dp) { return trace_only(describe("make_dp_callback", dp)); }

handle_t implement_t::make_marker_blind_callback(bool blind) {
  return trace_only(describe("make_marker_blind_callback", blind));
}

handle_t implement_t::set_detect_value(std::int32_t value) {
  return trace_only(describe("set_detect_value", value));
}

handle_t implement_t::make_resume_music_callback(std::int32_t mode) {
  return trace_only(describe("make_resume_music_callback", mode));
}

handle_t implement_t::make_sound_callback(std::string name, float volume) {
  return trace_only(describe("make_sound_callback", name, volume));
}

handle_t implement_t::make_push_weak_callback(std::weak_ptr<void> token) {
  return trace_only(describe("make_push_weak_callback", token));
}

// ---- windows ----------------------------------------------------------------------------------

std::shared_ptr<window_t> implement_t::notice_msgbox(std::string text, std::function<void()>) {
  // The function given by the caller is dropped and the window gets an empty one, so nothing may
  // rely on it being called.
  return make_window(describe("notice_msgbox", text), {});
}

// Here the completion does go to the window, unlike in notice_msgbox, because the asker needs the
// yes or no to continue.
std::shared_ptr<window_t> implement_t::query_msgbox(std::string question, std::string second_line, std::string sound,
                                                    std::function<void(bool)> completion) {
  return make_window(describe("query_msgbox", question, second_line, sound), std::move(completion));
}

std::shared_ptr<window_t> implement_t::show_log_history(std::int32_t steps) {
  return make_window(describe("show_log_history", steps), {});
}

std::shared_ptr<window_t> implement_t::manual() { return make_window(describe("manual"), {}); }

// The arrow is noted at once, with no node involved, and null stands for the object whose life
// would keep it shown.
std::shared_ptr<void> implement_t::pointing_arrow(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float arc_height) {
  note_only(describe("pointing_arrow", start.x, start.y, start.z, end.x, end.y, end.z, arc_height));
  return nullptr;
}

// The battle screen's state: without a screen there is nothing to show, and
// nothing suppresses the gauges.
void implement_t::make_status_drawers(std::int32_t unit_id, std::int32_t level, const status_values_t& current,
                                      const status_values_t& maximum, std::uint32_t floor) {
  // The pairs are flattened as current then maximum, in the order HP, MP, TP, DP.
  note_only(describe("make_status_drawers", unit_id, level, current.hp, maximum.hp, current.mp, maximum.mp, current.tp,
                maximum.tp, current.dp, maximum.dp, floor));
}

// Reported through default_only alone, so a mere question leaves nothing in note().
bool implement_t::hud_suppressed() {
  default_only("hud_suppressed()");
  return false;
}

camera_standard_t implement_t::camera_standard() { return {}; }

// The area is left out of the line, and the timing returned is a default one.
effect_timing_t implement_t::effect_timing(std::int32_t effect_id, const rect_t&, float to_x, float to_y) {
  note_only(describe("effect_timing", effect_id, to_x, to_y));
  return {};
}
void implement_t::register_drawing(const std::shared_ptr<draw::node_t>&) { note_only(describe("register_drawing")); }

std::shared_ptr<std::int32_t> implement_t::cursor_shape(std::int32_t kind) {
  note_only(describe("cursor_shape", kind));
  return nullptr;
}

// Modes outside 1 to 3 are ignored: with mode 2 set, a call with 0 or 4 leaves it at 2.
void implement_t::set_radar_mode(std::int32_t mode) {
  if (mode >= 1 && mode <= 3) radar_mode_ = mode;
}

// ---- markers ----------------------------------------------------------------------------------

void implement_t::save_markers(odlWriter& map) {
  // A reference into markers_, not a copy, so the markers must not change until the bytes are
  // written. The name put before the block is the one load_markers looks for.
  const std::vector<std::uint8_t>& bytes = markers_.encoded();
  map.PutString("marker");
  map.PutBinary(bytes.data(), bytes.data() + bytes.size());
}

// A save without the block is treated like an empty marker list. It still goes through
// take_decoded, so the marker state is handled in one place in both cases.
implement_t::serials_t implement_t::load_markers(const odlNode& root) {
  const odlNode* block = root.Find("marker");
  if (!block) return markers_.take_decoded({});
  return markers_.take_decoded(odl_read_binary_range(*block));
}

// Clears the marker state and then merely notes the serials; they are not stored here.
void implement_t::restore_markers(const serials_t& serials) {
  markers_.clear();
  note_only(describe("restore_markers", serials));
}

void implement_t::refresh_markers() { note_only(describe("refresh_markers")); }

void implement_t::note(const std::string&) {}

// The line is made from the arguments at the time of the order, so later changes to them do not
// show. An empty condition is what most orders pass. The line is moved into the command last,
// after default_only has read it.
handle_t implement_t::trace_only(std::string line, std::function<bool()> when, std::uint32_t unit) {
  default_only(line);
  return make_command(std::move(line), {}, std::move(when), unit);
}

// For calls that take effect at once and give no node. Both hooks get the line, whereas trace_only
// tells default_only alone.
void implement_t::note_only(const std::string& line) {
  default_only(line);
  note(line);
}

// Does nothing here. The view points into the caller's string, which trace_only moves away right
// afterwards, so code put here must copy the text if it wants to keep it.
void implement_t::default_only(std::string_view) {}

}  // namespace ostrel::Interface
