// The actors' operations until the actor registry and its motions carry
// them out: every command traces its line and ends at once, every query
// notes its line and answers 0 or false.
#include <utility>

#include "interface/describe.h"
#include "interface/implement.h"

namespace ostrel::Interface {

// ---- queries --------------------------------------------------------------------------

extent_t implement_t::motion_speeds(std::uint32_t serial) {
  // The first argument to describe is the method's own name as a literal. Nothing ties the two
  // together, so a renamed method needs its string changed by hand to keep the line matching.
  note_only(describe("motion_speeds", serial));
  return {};
}

double implement_t::motion_duration(std::uint32_t serial, const basic_string_t& motion) {
  // view() is copied into a std::string, so the argument given to describe owns its characters and
  // does not lean on the storage behind motion.
  note_only(describe("motion_duration", serial, std::string(motion.view())));
  return 0.0;
}

// Returns a reference, so the answer must outlive the call: a function-local static serves every
// serial and motion. Callers therefore all see the same const object and cannot tell two actors
// apart by its address.
const puppet::implement_t::timing_t& implement_t::puppet_query(std::uint32_t serial, const basic_string_t& motion) {
  static const puppet::implement_t::timing_t none;
  note_only(describe("puppet_query", serial, std::string(motion.view())));
  return none;
}

// Looks up by actor_id, a signed id, where puppet_query takes an unsigned serial. The result is
// returned by value, so no static is needed here.
puppet::implement_t::timing_t implement_t::puppet_of(std::int32_t actor_id, const basic_string_t& motion) {
  note_only(describe("puppet_of", actor_id, std::string(motion.view())));
  return {};
}

// The result is a value-initialised size_function_t with no measuring behind it, so a caller has
// to cope with the default state of that type.
implement_t::size_function_t implement_t::figure_size() {
  note_only(describe("figure_size"));
  return {};
}

// hide and show below only trace, so this answer stays false even straight after a hide for the
// same serial.
bool implement_t::is_hidden(std::uint32_t serial) {
  note_only(describe("is_hidden", serial));
  return false;
}

// The answer does not depend on area: code that branches on it takes its out-of-view path for
// on-screen rectangles too.
bool implement_t::in_camera_view(rect_t area) {
  note_only(describe("in_camera_view", area));
  return false;
}

// ---- motions ----------------------------------------------------------------------------

handle_t implement_t::fly(std::uint32_t serial, cell_t to, double seconds) {
  // The serial goes in twice: inside describe it becomes part of the line, and as the third
  // argument it reaches trace_only as a value of its own. The {} only fills the second position so
  // that the serial can be given. The commands below that act on one actor mostly follow this
  // pattern.
  return trace_only(describe("fly", serial, to, seconds), {}, serial);
}

// seconds_per_cell is a pace, not a total as in fly. It is passed on as given, with no
// multiplication by the distance to the target cell.
handle_t implement_t::run(std::uint32_t serial, cell_t to, double seconds_per_cell) {
  return trace_only(describe("run", serial, to, seconds_per_cell), {}, serial);
}

handle_t implement_t::toss(std::uint32_t serial, float height, double arc, double seconds) {
  return trace_only(describe("toss", serial, height, arc, seconds), {}, serial);
}

handle_t implement_t::subside(std::uint32_t serial, double fall) {
  return trace_only(describe("subside", serial, fall), {}, serial);
}

handle_t implement_t::drop(std::uint32_t serial, double fall) {
  return trace_only(describe("drop", serial, fall), {}, serial);
}

// watched is passed on as a weak_ptr and is not locked here, so the command does not prolong the
// life of what it points to.
handle_t implement_t::blur(std::uint32_t serial, std::weak_ptr<void> watched) {
  return trace_only(describe("blur", serial, watched), {}, serial);
}

handle_t implement_t::hiscale(std::uint32_t serial, std::weak_ptr<void> watched, float height, float scale) {
  return trace_only(describe("hiscale", serial, watched, height, scale), {}, serial);
}

// The parameter hold is a number of type double and hides the method of the same name inside this
// body. warp arrives as a shared_ptr by value, so this call has its own reference, which ends with
// the parameter.
handle_t implement_t::step(std::uint32_t serial, cell_t cell, std::int32_t direction, float height1, float height2,
                           double duration1, double duration2, double hold, float distance,
                           std::shared_ptr<warp_t> warp, const float_point_t* hop) {
  // hop may be null, so it is dereferenced only after a test, and a default point takes its place
  // otherwise. The trailing flag keeps the cases apart: a null hop gives float_point_t{} and
  // false, while a hop pointing at an equal point gives the same point and true.
  return trace_only(describe("step", serial, cell, direction, height1, height2, duration1, duration2, hold, distance,
                             warp, hop ? *hop : float_point_t{}, hop != nullptr),
                    {}, serial);
}

// Takes the arguments of step without warp, so its line carries 11 values after the name where
// step carries 12. Anything that reads the values by position must allow for that shift after
// distance.
handle_t implement_t::step2(std::uint32_t serial, cell_t cell, std::int32_t direction, float height1, float height2,
                            double duration1, double duration2, double hold, float distance,
                            const float_point_t* hop) {
  // The same null test and flag as in step: without the flag, a missing hop would read like a hop
  // to the default point.
  return trace_only(describe("step2", serial, cell, direction, height1, height2, duration1, duration2, hold,
                             distance, hop ? *hop : float_point_t{}, hop != nullptr),
                    {}, serial);
}

handle_t implement_t::move2(std::uint32_t serial, cell_t to, std::int32_t direction, double seconds, bool smoke) {
  return trace_only(describe("move2", serial, to, direction, seconds, smoke), {}, serial);
}

// home is a cell but far_point is a float_point_t. They are passed on in their own types, with no
// conversion between the two.
handle_t implement_t::recipro(std::uint32_t serial, cell_t home, float_point_t far_point, double t1, double t2,
                              double t3) {
  return trace_only(describe("recipro", serial, home, far_point, t1, t2, t3), {}, serial);
}

// Two actors are involved, and both serials are in the line, but only serial is handed to
// trace_only separately. partner can be found in the text alone.
handle_t implement_t::dynamic(std::uint32_t serial, std::int32_t first, std::int32_t second, std::int32_t third,
                              std::uint32_t partner, std::int32_t part, float apex, double seconds) {
  return trace_only(describe("dynamic", serial, first, second, third, partner, part, apex, seconds), {}, serial);
}

// The command does not wait for watched to expire. It ends at once like the others, so a sequence
// that relies on it for a pause runs straight on.
handle_t implement_t::unit_wait(std::uint32_t serial, std::weak_ptr<void> watched) {
  return trace_only(describe("unit_wait", serial, watched), {}, serial);
}

// ---- actor commands -----------------------------------------------------------------

handle_t implement_t::turn(std::uint32_t serial, std::int32_t direction, bool by_screen, bool apply_now) {
  return trace_only(describe("turn", serial, direction, by_screen, apply_now), {}, serial);
}

handle_t implement_t::move(std::uint32_t serial, cell_t cell) {
  return trace_only(describe("move", serial, cell), {}, serial);
}

handle_t implement_t::move_height(std::uint32_t serial, cell_t cell, float height) {
  return trace_only(describe("move_height", serial, cell, height), {}, serial);
}

// Takes a float_point_t where move and move_height take a cell_t, so it can name a position
// between cells. No rounding to a cell happens here.
handle_t implement_t::move_point(std::uint32_t serial, float_point_t point, float height) {
  return trace_only(describe("move_point", serial, point, height), {}, serial);
}

handle_t implement_t::set_height(std::uint32_t serial, float height) {
  return trace_only(describe("set_height", serial, height), {}, serial);
}

// Inside the body scale means the float parameter, which hides the method's own name.
handle_t implement_t::scale(std::uint32_t serial, float scale, double seconds) {
  return trace_only(describe("scale", serial, scale, seconds), {}, serial);
}

handle_t implement_t::alpha(std::uint32_t serial, double first, double second, double third, double fourth) {
  return trace_only(describe("alpha", serial, first, second, third, fourth), {}, serial);
}

handle_t implement_t::modify(std::uint32_t serial, std::int32_t definition_id, float scale, std::int32_t footer_kind) {
  return trace_only(describe("modify", serial, definition_id, scale, footer_kind), {}, serial);
}

// serial and holder have the same type, so swapping them would compile. The command is filed under
// serial, not under holder, and rehug does the same.
handle_t implement_t::begin_hug(std::uint32_t serial, std::uint32_t holder, bool skip_carry) {
  return trace_only(describe("begin_hug", serial, holder, skip_carry), {}, serial);
}

handle_t implement_t::rehug(std::uint32_t serial, std::uint32_t holder) {
  return trace_only(describe("rehug", serial, holder), {}, serial);
}

handle_t implement_t::end_hug(std::uint32_t serial) {
  return trace_only(describe("end_hug", serial), {}, serial);
}

handle_t implement_t::aura(std::uint32_t serial, aura_request_t request, bool on) {
  return trace_only(describe("aura", serial, request, on), {}, serial);
}

// Both lists are passed whole, so an empty one still takes its place among the arguments and icons
// is never mistaken for auras.
handle_t implement_t::actor_condition(std::uint32_t serial, std::vector<std::int32_t> icons,
                                      std::vector<aura_request_t> auras) {
  return trace_only(describe("actor_condition", serial, icons, auras), {}, serial);
}

handle_t implement_t::footer(std::uint32_t serial, std::string text) {
  return trace_only(describe("footer", serial, text), {}, serial);
}

// maximum comes before value, and both are doubles, so a swapped call compiles silently. A gauge
// at 40 out of 100 is passed as 100, then 40.
handle_t implement_t::footer_hp(std::uint32_t serial, std::int32_t mode, double maximum, double value) {
  return trace_only(describe("footer_hp", serial, mode, maximum, value), {}, serial);
}

// Keeps the mode, maximum, value order of footer_hp, with text put in front of them.
handle_t implement_t::footer_text_hp(std::uint32_t serial, std::string text, std::int32_t mode, double maximum,
                                     double value) {
  return trace_only(describe("footer_text_hp", serial, text, mode, maximum, value), {}, serial);
}

handle_t implement_t::ignite(std::uint32_t serial, bool on, bool instant) {
  return trace_only(describe("ignite", serial, on, instant), {}, serial);
}

// Addressed by owner and not by an actor, so there is no serial to hand over and trace_only gets
// the line alone.
handle_t implement_t::hide_footer_gauges(std::weak_ptr<void> owner) {
  return trace_only(describe("hide_footer_gauges", owner));
}

handle_t implement_t::add_actor_callback(std::shared_ptr<unit_actor_init_t> init) {
  // init may be null. With a record, the record itself is described; without one, the empty
  // pointer is described instead, so the command still leaves a line and nothing null is
  // dereferenced.
  std::string line = init ? describe("add_actor_callback", *init) : describe("add_actor_callback", init);
  // line is a named variable, so std::move is needed to hand its buffer on without a copy. It must
  // not be read afterwards.
  return trace_only(std::move(line));
}

handle_t implement_t::remove_actor(std::uint32_t serial) {
  return trace_only(describe("remove_actor", serial), {}, serial);
}

handle_t implement_t::voice(std::uint32_t serial, std::int32_t kind, serials_t replies) {
  return trace_only(describe("voice", serial, kind, replies), {}, serial);
}

handle_t implement_t::speak(std::shared_ptr<voice_list_t> voices, serials_t replies) {
  // The same null handling as in add_actor_callback. replies is passed in both branches, so it is
  // not lost when voices is null.
  std::string line = voices ? describe("speak", *voices, replies) : describe("speak", voices, replies);
  return trace_only(std::move(line));
}

// Takes the list by value, so unlike speak it has no null case to handle; no voices means an empty
// list.
handle_t implement_t::speak_list(voice_list_t voices, serials_t replies) {
  return trace_only(describe("speak_list", voices, replies));
}

// The parameter list matches that of show, so for equal arguments the two lines differ only in the
// leading name. owner is a reference to a weak_ptr and is not locked here.
handle_t implement_t::hide(std::uint32_t serial, const std::weak_ptr<void>& owner, bool instant, bool snap,
                           std::int32_t key) {
  return trace_only(describe("hide", serial, owner, instant, snap, key), {}, serial);
}

handle_t implement_t::show(std::uint32_t serial, const std::weak_ptr<void>& owner, bool instant, bool snap,
                           std::int32_t key) {
  return trace_only(describe("show", serial, owner, instant, snap, key), {}, serial);
}

handle_t implement_t::dead(std::uint32_t serial, bool at_once) {
  return trace_only(describe("dead", serial, at_once), {}, serial);
}

handle_t implement_t::erase(std::uint32_t serial, std::int32_t size) {
  return trace_only(describe("erase", serial, size), {}, serial);
}

// One command covers the whole list, so there is no single serial to hand to trace_only. The
// serials appear in the text only, and an empty list still gives one line.
handle_t implement_t::reset_marker(serials_t serials) {
  return trace_only(describe("reset_marker", serials));
}

handle_t implement_t::hide_marker(std::uint32_t serial, std::weak_ptr<void> owner) {
  return trace_only(describe("hide_marker", serial, owner), {}, serial);
}

handle_t implement_t::marker_blind(bool blind) { return trace_only(describe("marker_blind", blind)); }

// owner is weak, while hold is a shared_ptr taken by value. This body stores neither, so the
// reference in hold does not last for the length of a motion.
handle_t implement_t::motion(std::uint32_t serial, std::int32_t state, std::weak_ptr<void> owner,
                             std::shared_ptr<void> hold) {
  return trace_only(describe("motion", serial, state, owner, hold), {}, serial);
}

handle_t implement_t::pose(std::uint32_t serial, std::string name, bool forward, std::shared_ptr<void> hold,
                           double time) {
  return trace_only(describe("pose", serial, name, forward, hold, time), {}, serial);
}

// time comes before hold here, the reverse of pose.
handle_t implement_t::damage_pose(std::uint32_t serial, double time, std::shared_ptr<void> hold) {
  return trace_only(describe("damage_pose", serial, time, hold), {}, serial);
}

handle_t implement_t::proceed(std::uint32_t serial) {
  return trace_only(describe("proceed", serial), {}, serial);
}

// Here owner is a shared_ptr, unlike the weak owner of motion and hide_marker, so the caller's
// object stays alive at least until this call returns.
handle_t implement_t::hold(std::uint32_t serial, std::shared_ptr<warp_t> warp, std::shared_ptr<void> owner) {
  return trace_only(describe("hold", serial, warp, owner), {}, serial);
}

handle_t implement_t::attach(std::uint32_t serial, std::shared_ptr<void> token) {
  return trace_only(describe("attach", serial, token), {}, serial);
}

handle_t implement_t::add_move_token(std::uint32_t serial, std::weak_ptr<void> token) {
  return trace_only(describe("add_move_token", serial, token), {}, serial);
}

// Despite the name no callable is built in this body: the request goes through trace_only like a
// plain command. The same holds for make_show_callback.
handle_t implement_t::make_aura_callback(std::uint32_t serial, std::int32_t aura, float aura_value, bool aura_flag) {
  return trace_only(describe("make_aura_callback", serial, aura, aura_value, aura_flag), {}, serial);
}

handle_t implement_t::make_show_callback(std::uint32_t serial, visibility_t request) {
  return trace_only(describe("make_show_callback", serial, request), {}, serial);
}

handle_t implement_t::actor_callback(std::uint32_t serial, std::shared_ptr<void> held) {
  return trace_only(describe("actor_callback", serial, held), {}, serial);
}

// ---- effects over actors -------------------------------------------------------------

handle_t implement_t::hit_effect(std::int32_t singly_id, rect_t source, std::span<const hit_target_t> targets,
                                 size_function_t size) {
  // targets is a span and owns nothing, so its elements are copied into a vector for describe. The
  // temporary lives until the whole expression ends, which covers the trace_only call. An empty
  // span gives an empty vector.
  return trace_only(describe("hit_effect", singly_id, source, std::vector<hit_target_t>(targets.begin(), targets.end()), size));
}

// serial is part of the text only; it is not handed to trace_only on its own, whereas
// make_flash_unit_callback does pass it separately.
handle_t implement_t::flash(std::int32_t singly_id, rect_t source, std::uint32_t serial, rect_t area) {
  return trace_only(describe("flash", singly_id, source, serial, area));
}

handle_t implement_t::make_flash_unit_callback(std::int32_t singly_id, std::uint32_t serial) {
  return trace_only(describe("make_flash_unit_callback", singly_id, serial), {}, serial);
}

// targets and points share one type, so only their order tells them apart, both in the call and in
// the line.
handle_t implement_t::effect(std::int32_t effect_id, rect_t source, std::int32_t direction,
                             std::vector<float_point_t> targets, std::vector<float_point_t> points,
                             std::vector<cell_t> cells, adjuster_t adjuster, effect_options_t options) {
  return trace_only(describe("effect", effect_id, source, direction, targets, points, cells, adjuster, options));
}

handle_t implement_t::pop_subject(rect_t area, std::uint32_t serial) {
  return trace_only(describe("pop_subject", area, serial));
}

handle_t implement_t::pop_levelup(rect_t area, std::uint32_t serial, std::int32_t count, bool with_sound) {
  return trace_only(describe("pop_levelup", area, serial, count, with_sound));
}

// No decision about zero is taken here. value and zero_as_loss are passed on side by side, so a
// value of 0 reads the same in either mode except for the flag.
handle_t implement_t::pop_hp(rect_t area, std::uint32_t serial, double value, bool zero_as_loss) {
  return trace_only(describe("pop_hp", area, serial, value, zero_as_loss));
}

// from precedes area and both are rect_t, so exchanging them would go unnoticed by the compiler.
handle_t implement_t::pop_value(rect_t from, rect_t area, std::uint32_t serial, double value, bool zero_as_loss) {
  return trace_only(describe("pop_value", from, area, serial, value, zero_as_loss));
}

}  // namespace ostrel::Interface
