// The battle screen facade: every presentation the battle asks for is a
// command node made here and queued on one of the facade's two driver
// containers (or behind a handle). The class is abstract: the real battle
// screen, the neutral facade of a program without one, and the recording
// double of the tests derive from it. Each operation has a default body made
// of four primitives (a moment command, a timed wait, a watch, a window), so
// a derived facade overrides what it presents and inherits the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/driver/driver.h"
#include "host/gpu/d3d9_types.h"
#include "interface/cockpit.h"
#include "interface/command.h"
#include "interface/effect_tables.h"
#include "interface/facade_types.h"
#include "interface/marker_store.h"
#include "puppet/puppet.h"

namespace ostrel::advancer {
class container_t;
}
namespace ostrel::draw {
class node_t;
}

class odlWriter;
class odlNode;

namespace ostrel::Interface {

// Priority keys of the two driver containers.
inline constexpr std::int32_t actor_container_priority = static_cast<std::int32_t>(0x80000002u);
inline constexpr std::int32_t free_container_priority = static_cast<std::int32_t>(0x80000003u);

class implement_t {
 public:
  using function_t = std::function<void()>;
  using refs_t = std::vector<std::shared_ptr<void>>;
  using serials_t = std::set<std::uint32_t>;

  // The driver containers, and the sustained commands while they run,
  // register with the given advancers.
  explicit implement_t(advancer::container_t& advancers);
  virtual ~implement_t();
  implement_t(const implement_t&) = delete;
  implement_t& operator=(const implement_t&) = delete;

  // What commands hold of their implementation: it expires with it.
  const std::shared_ptr<implement_t*>& life() const { return life_; }
  advancer::container_t* command_advancers() const { return advancers_; }

  // The trace: every node of a facade that traces writes its `op(args)`
  // line here when it starts, with the step's simulated time in seconds.
  using trace_t = std::function<void(double seconds, const std::string& line)>;
  void set_trace(trace_t sink) { trace_ = std::move(sink); }

  // The unit's actor (none until the actor registry overrides it).
  virtual std::shared_ptr<actor_t> actor(std::uint32_t serial);

  // ---- actor queries, cockpit, actor watcher ---------------------------------------------
  // The figure's width and height ({0, 0} without an actor).
  virtual extent_t motion_speeds(std::uint32_t serial);
  // Seconds the actor's motion lasts (0 without an actor or motion).
  virtual double motion_duration(std::uint32_t serial, const basic_string_t& motion);
  // The motion's timing record on the actor's figure, or an all-zero record.
  virtual const puppet::implement_t::timing_t& puppet_query(std::uint32_t serial, const basic_string_t& motion);
  // The same for a definition's figure, made aside for the question.
  virtual puppet::implement_t::timing_t puppet_of(std::int32_t actor_id, const basic_string_t& motion);
  // Visits every registered actor in ascending unit order (none until the
  // registry overrides it).
  virtual void for_each_actor(const std::function<void(actor_t&)>& visit);
  // Told about every new actor. The cockpit's light (the darkness overlay,
  // which the model figures ask through cockpit_t::dark_state) takes nothing
  // from an actor, so no facade does anything here.
  virtual void actor_watch(const std::shared_ptr<actor_t>& actor);
  // Never null: a neutral cockpit until one is installed.
  cockpit_t& cockpit() { return *cockpit_; }
  const cockpit_t& cockpit() const { return *cockpit_; }
  void set_cockpit(std::shared_ptr<cockpit_t> cockpit);

  // ---- containers and chaining ----------------------------------------------
  // The first container (0x80000002): the actors' work.
  const std::shared_ptr<driver::container_t>& actor_container() const { return actor_container_; }
  // The second container (0x80000003): free-running presentation.
  const std::shared_ptr<driver::container_t>& container() const { return container_; }
  // Queues the node behind `after` (or starts it on the second container when
  // `after` is empty) and returns the node's handle for further chaining.
  handle_t push_after(const handle_t& after, handle_t node);
  // Queues the nodes one behind the other after `after`; returns the last.
  handle_t push_chain(handle_t after, std::initializer_list<handle_t> nodes);

  // Joins: a handle that fires once every queued node of the units has
  // finished (on the next pass when none is queued). "node" joins look in the
  // first container, "node2"/"nodes" joins in the second.
  handle_t has_actor_node(std::uint32_t serial);
  handle_t has_actor_node2(std::uint32_t serial);
  handle_t has_actors_node(const std::vector<std::uint32_t>& serials);
  handle_t has_actors_node2(const std::vector<std::uint32_t>& serials);
  // Two units (the second may be 0): in the first container ...
  handle_t has_actors_nodes(std::uint32_t first, std::uint32_t second);
  // ... and in the second.
  handle_t has_actor_nodes(std::uint32_t first, std::uint32_t second);
  // Every node bound to the unit, the other unit or one of the targets, in
  // the given container.
  handle_t collect_actor_nodes(std::uint32_t unit, std::uint32_t other, const std::vector<std::uint32_t>& targets,
                               bool first_container);
  // Everything queued in the first container.
  handle_t actors_idle();
  // Queue the command behind the pending commands of the unit(s) (a unit
  // id of 0 in a pair is left out) and return it: "actor"/"actors"/"pair"
  // in the first container, "actor2"/"pair2" in the second.
  handle_t push_after_actor(handle_t command, std::uint32_t serial);
  handle_t push_after_actor2(handle_t command, std::uint32_t serial);
  handle_t push_after_actors(handle_t command, const std::vector<std::uint32_t>& serials);
  handle_t push_after_pair(handle_t command, std::uint32_t first, std::uint32_t second);
  handle_t push_after_pair2(handle_t command, std::uint32_t first, std::uint32_t second);

  // ---- time and flow ----------------------------------------------------------
  virtual handle_t wait(double seconds);
  // Finishes once the token has expired (at once for an empty one).
  virtual handle_t watch(std::weak_ptr<void> token);
  // Finishes once the node has ended (at once for an empty handle).
  virtual handle_t watch(const handle_t& node);
  virtual handle_t watch2(std::weak_ptr<void> token);
  // A wait that lasts while the token lives, counted as pending for every unit.
  virtual handle_t odd(std::weak_ptr<void> token);
  virtual handle_t callback(function_t function);
  // Holds the reference and lets go of it when it runs.
  virtual handle_t callback(std::shared_ptr<void> held);
  virtual handle_t callback2(std::shared_ptr<void> held);
  // Raises the named script event; the script side calls the functions.
  virtual handle_t call_script(std::string event, function_t function, function_t second = {});
  // Finishes on the first foreground step with no script event pending.
  virtual handle_t wait_adv();
  // While the object lives, the fast-forward key does not speed the battle
  // up (unless the battle lets everything be skipped).
  virtual handle_t push_weak(std::shared_ptr<void> object);
  // Runs the function when the driver reaches it (the run's own start-up).
  virtual handle_t wait_drive(function_t function);
  // The opening of a run, the reveal refresh and the new player's actor are
  // moments that every facade only traces: nothing is defined for them to
  // show.
  virtual handle_t opening();

  // ---- log, caption, cockpit --------------------------------------------------
  virtual handle_t log(std::uint64_t log_serial, std::string text);
  virtual handle_t log(std::int32_t colour, std::int32_t second_colour, std::string text);
  virtual handle_t show_log(std::uint64_t log_serial, std::string text, std::weak_ptr<void> link,
                            std::shared_ptr<bool> suppress);
  virtual handle_t make_log_callback(std::uint64_t log_serial, std::string text);
  // The floor caption, shown while the hold lives.
  virtual handle_t caption(std::string text, std::shared_ptr<void> hold, std::int32_t mode);
  virtual handle_t show_alert(bool on);
  virtual handle_t show_loss(bool on, std::int32_t value);
  virtual handle_t radar(std::int32_t kind);
  virtual handle_t warning_level(std::int32_t level, bool silent);
  virtual handle_t scope(std::uint32_t flags);
  virtual handle_t scope(std::int32_t kind, std::weak_ptr<void> owner, bool on);
  virtual handle_t change_hp(double hp, double max_hp, std::int32_t value = 0);
  virtual handle_t change_mp(double mp, double max_mp, bool flash);
  virtual handle_t change_tp(std::uint32_t serial, double tp, double max_tp);
  virtual handle_t change_valet_hp(std::uint32_t serial, double hp, double max_hp);
  // The companion's panel found by its valet id (the companion need not be
  // on the floor).
  virtual handle_t change_valet_hp_by_id(std::int32_t valet_id, double hp, double max_hp);
  virtual handle_t change_dp(double dp, bool immediate);
  virtual handle_t make_mp_callback(double mp, double max_mp, bool flash);
  virtual handle_t make_tp_callback(double tp, double max_tp, std::uint32_t serial = 0);
  virtual handle_t make_pc_level_callback(std::int32_t level);
  virtual handle_t make_valet_level_callback(std::uint32_t serial, std::int32_t level);
  virtual handle_t make_cockpit_character_callback(std::int32_t character_id);
  virtual handle_t add_valet_cockpit(std::uint32_t serial, std::int32_t data_id, std::int32_t valet_no, double hp,
                                     double max_hp, std::int32_t panel_value, bool panel_flag);
  virtual handle_t refresh_party();
  virtual handle_t pop_exclamation(cell_t cell);
  virtual handle_t make_kotodama_popup_callback(std::int32_t kotodama_id, cell_t cell);
  virtual handle_t make_youkon_popup_callback(std::int32_t amount, cell_t cell);
  // Clears cockpit counter 13.
  virtual handle_t reset_counter();

  // ---- camera, looks, overlays, sound ----------------------------------------
  // Sets the look-at point (any NaN coordinate: nothing); `further` is
  // carried and has no effect; a NaN lag takes the base lag factors.
  virtual handle_t camera(double x, double y, double z, std::uint32_t further, double lag);
  // To the centre of a floor point in cell units at the height (NaN: 0).
  virtual handle_t camera_follow(float x, float y, std::int32_t further, float height);
  // To the centre of the rectangle; a NaN height offset is none.
  virtual handle_t camera_to_cell(rect_t area, std::int32_t param, float height);
  virtual handle_t camera_to_point(cell_t point, std::int32_t further, float height, float lag);
  // The three view values and the two perspective values: a value sets its
  // override; a NaN restores the configured default once after an override.
  virtual handle_t make_camera_view_callback(float first, float second, float third, float lag);
  virtual handle_t make_camera_perspective_callback(float first, float second, float lag);
  virtual handle_t make_shake_callback(float strength, double seconds);
  // The camera follows the unit's actor, or follows nothing.
  virtual handle_t make_focus_callback(std::uint32_t serial);
  virtual handle_t make_unfocus_callback();
  // Remembers the unit's actor as the camera anchor.
  virtual handle_t anchor(std::uint32_t serial);
  // Follows at once, or snaps to the anchor.
  virtual handle_t make_recenter_callback();
  // Clears every actor's pending movement time.
  virtual handle_t make_cancel_move_time_callback();
  // Hands the actors the battle's movement token.
  virtual handle_t hand_token(std::weak_ptr<std::int32_t> token);
  // A light that fades in, stays while the owner lives, then fades out.
  virtual handle_t light(std::shared_ptr<void> owner, const D3DLIGHT9& light, double fade_in, double fade_out);
  // The look effect lives while `holder` holds what it stores there: the
  // battle screen lights the record's light for that long.
  virtual handle_t look_effect(std::shared_ptr<std::shared_ptr<void>> holder, const look_record_t& look);
  virtual handle_t end_look_effect(std::shared_ptr<std::shared_ptr<void>> holder);
  virtual handle_t se(std::string name, double volume = 1.0);
  // The same; the name is copied, so any text will do.
  virtual handle_t sound(const char* name, double volume = 1.0);
  virtual handle_t make_dark_callback(float darkness, std::int32_t mode);
  virtual handle_t reveal(bool on);
  // Hands the receiver the reference that keeps the time stop alive.
  virtual handle_t make_the_world_callback(std::function<void(std::shared_ptr<void>)> receiver);
  // A new actor joins a time stop in effect (at once; no node).
  virtual handle_t join_the_world(actor_t& actor);
  // The unit's actor holds still (colours kept) while the state lives.
  virtual handle_t freeze_actor(std::uint32_t serial, std::shared_ptr<const void> state);
  // Moves every registered aura and every effect outside the time stop one
  // second on.
  virtual handle_t fast_forward();
  // 0 keeps the floor's music and fades it out, 1 stops it, 2 resumes it.
  virtual handle_t music(std::int32_t mode);
  virtual handle_t set_detect_flags(std::int32_t flags);
  virtual handle_t make_update_marker_callback();
  // Refreshes every marker when it runs (refresh_markers).
  virtual handle_t update_markers();
  virtual handle_t marker(serials_t serials);

  // ---- actors ---------------------------------------------------------------------
  // Empty when no actor was added.
  virtual handle_t add_actor(std::shared_ptr<unit_actor_init_t> init);
  virtual handle_t add_lower_actor(std::uint32_t serial, std::int32_t data_id, std::string description);
  virtual handle_t set_player_actor(const unit_view_t& unit);
  // Keeps the unit's actor held while the token lives.
  virtual handle_t hold(std::uint32_t serial, handle_t target, std::shared_ptr<std::int32_t> token);
  virtual handle_t with_actor(std::uint32_t serial, std::int32_t direction, bool screen_side, bool at_once);
  virtual handle_t make_move_callback(std::uint32_t serial, cell_t cell);
  virtual handle_t make_place_callback(std::uint32_t serial, double height);
  virtual handle_t launch(std::uint32_t serial, double value);
  virtual handle_t actor_condition(std::uint32_t serial, std::vector<std::int32_t> keys);
  virtual handle_t show(std::uint32_t serial, std::weak_ptr<void> token);
  virtual handle_t hide(std::uint32_t serial, visibility_t request);
  virtual handle_t make_hide_callback(std::uint32_t serial, handle_t handle, bool flag1, bool flag2, std::int32_t mode);
  virtual handle_t attach_to_actor(std::uint32_t serial, handle_t handle);
  virtual handle_t footer(std::uint32_t serial, std::string text, double hp, double max_hp, std::int32_t danger);
  virtual handle_t footer_hp(std::uint32_t serial, double hp, double max_hp, std::int32_t danger);
  virtual handle_t enemy_plate(std::uint32_t serial, std::string name, bool in_danger, double max_hp, double hp);
  virtual handle_t make_modify_actor_callback(std::uint32_t serial, std::int32_t actor_id);
  virtual handle_t make_ignite_callback(std::uint32_t serial, bool hidden, bool second);
  virtual handle_t make_aura_callback(std::uint32_t serial, float value);
  virtual handle_t make_begin_hug_callback(std::uint32_t holder, std::uint32_t held, bool flag);
  virtual handle_t make_end_hug_callback(std::uint32_t serial);
  virtual handle_t voice(std::uint32_t serial, std::int32_t kind);
  // Removes the serial's actor.
  virtual handle_t make_callback(std::uint32_t serial);
  virtual handle_t discard_objects(refs_t objects);
  virtual handle_t make_discard_callback(refs_t items);
  // True while the first container holds an unfinished node pending for
  // the unit.
  bool is_actor_busy(std::uint32_t serial);
  virtual void preload(std::int32_t actor_id);
  // Adds what every registered actor's figure holds to the list, so the
  // next world finds it still loaded.
  void backup_resources(refs_t& resources);

  // ---- operations the presentation orders call -------------------------------------
  // Each answers with a command that only traces until the part that shows
  // it overrides the operation (the actors' bodies in pending_actor_ops.cpp,
  // the heads-up display's in implement.cpp, which the battle screen
  // overrides all): motions and actor commands end at once, queries note
  // their line and answer 0 or false.
  using motion_timing_t = puppet::implement_t::timing_t;
  using size_function_t = std::function<bool(extent_t& size, std::uint32_t serial)>;
  using adjuster_t = std::function<void(D3DXVECTOR3& source)>;
  using float_point_t = std::pair<float, float>;

  // Whether the unit's actor is faded out.
  virtual bool is_hidden(std::uint32_t serial);
  // Whether the centre of the area, on the floor, lies inside the camera's
  // visible rectangle (the viewport, in front of the camera).
  virtual bool in_camera_view(rect_t area);

  // Sustained motions of an actor.
  virtual handle_t fly(std::uint32_t serial, cell_t to, double seconds);
  virtual handle_t run(std::uint32_t serial, cell_t to, double seconds_per_cell);
  virtual handle_t toss(std::uint32_t serial, float height, double arc, double seconds);
  virtual handle_t subside(std::uint32_t serial, double fall);
  virtual handle_t drop(std::uint32_t serial, double fall);
  virtual handle_t blur(std::uint32_t serial, std::weak_ptr<void> watched);
  virtual handle_t hiscale(std::uint32_t serial, std::weak_ptr<void> watched, float height, float scale);
  // A hop to the cell in two arcs (heights, durations), holding `hold`
  // seconds in between; the hop point is `hop` when given, else `distance`
  // cells along the direction.
  virtual handle_t step(std::uint32_t serial, cell_t cell, std::int32_t direction, float height1, float height2,
                        double duration1, double duration2, double hold, float distance,
                        std::shared_ptr<warp_t> warp, const float_point_t* hop);
  virtual handle_t step2(std::uint32_t serial, cell_t cell, std::int32_t direction, float height1, float height2,
                         double duration1, double duration2, double hold, float distance, const float_point_t* hop);
  virtual handle_t move2(std::uint32_t serial, cell_t to, std::int32_t direction, double seconds, bool smoke);
  virtual handle_t recipro(std::uint32_t serial, cell_t home, float_point_t far_point, double t1, double t2,
                           double t3);
  virtual handle_t dynamic(std::uint32_t serial, std::int32_t first, std::int32_t second, std::int32_t third,
                           std::uint32_t partner, std::int32_t part, float apex, double seconds);
  virtual handle_t unit_wait(std::uint32_t serial, std::weak_ptr<void> watched);

  // Actor commands.
  virtual handle_t turn(std::uint32_t serial, std::int32_t direction, bool by_screen, bool apply_now);
  virtual handle_t move(std::uint32_t serial, cell_t cell);
  virtual handle_t move_height(std::uint32_t serial, cell_t cell, float height);
  virtual handle_t move_point(std::uint32_t serial, float_point_t point, float height);
  virtual handle_t set_height(std::uint32_t serial, float height);
  virtual handle_t scale(std::uint32_t serial, float scale, double seconds);
  virtual handle_t alpha(std::uint32_t serial, double first, double second, double third, double fourth);
  virtual handle_t modify(std::uint32_t serial, std::int32_t definition_id, float scale, std::int32_t footer_kind);
  virtual handle_t begin_hug(std::uint32_t serial, std::uint32_t holder, bool skip_carry);
  virtual handle_t rehug(std::uint32_t serial, std::uint32_t holder);
  virtual handle_t end_hug(std::uint32_t serial);
  virtual handle_t aura(std::uint32_t serial, aura_request_t request, bool on);
  virtual handle_t actor_condition(std::uint32_t serial, std::vector<std::int32_t> icons,
                                   std::vector<aura_request_t> auras);
  virtual handle_t footer(std::uint32_t serial, std::string text);
  virtual handle_t footer_hp(std::uint32_t serial, std::int32_t mode, double maximum, double value);
  virtual handle_t footer_text_hp(std::uint32_t serial, std::string text, std::int32_t mode, double maximum,
                                  double value);
  virtual handle_t ignite(std::uint32_t serial, bool on, bool instant);
  // The gauges of the footers of kinds 12 and 13 stay hidden while the
  // owner lives.
  virtual handle_t hide_footer_gauges(std::weak_ptr<void> owner);
  virtual handle_t add_actor_callback(std::shared_ptr<unit_actor_init_t> init);
  virtual handle_t remove_actor(std::uint32_t serial);
  virtual handle_t voice(std::uint32_t serial, std::int32_t kind, serials_t replies);
  virtual handle_t speak(std::shared_ptr<voice_list_t> voices, serials_t replies);
  virtual handle_t speak_list(voice_list_t voices, serials_t replies);
  // Fades: the request holds while the owner lives.
  virtual handle_t hide(std::uint32_t serial, const std::weak_ptr<void>& owner, bool instant, bool snap,
                        std::int32_t key);
  virtual handle_t show(std::uint32_t serial, const std::weak_ptr<void>& owner, bool instant, bool snap,
                        std::int32_t key);
  virtual handle_t dead(std::uint32_t serial, bool at_once);
  virtual handle_t erase(std::uint32_t serial, std::int32_t size);
  virtual handle_t reset_marker(serials_t serials);
  virtual handle_t hide_marker(std::uint32_t serial, std::weak_ptr<void> owner);
  virtual handle_t marker_blind(bool blind);
  // The named motion (by state code) plays while the owner lives.
  virtual handle_t motion(std::uint32_t serial, std::int32_t state, std::weak_ptr<void> owner,
                          std::shared_ptr<void> hold);
  virtual handle_t pose(std::uint32_t serial, std::string name, bool forward, std::shared_ptr<void> hold,
                        double time);
  virtual handle_t damage_pose(std::uint32_t serial, double time, std::shared_ptr<void> hold);
  virtual handle_t proceed(std::uint32_t serial);
  virtual handle_t hold(std::uint32_t serial, std::shared_ptr<warp_t> warp, std::shared_ptr<void> owner);
  virtual handle_t attach(std::uint32_t serial, std::shared_ptr<void> token);
  virtual handle_t add_move_token(std::uint32_t serial, std::weak_ptr<void> token);
  // Aura of the kind with its value and flag.
  virtual handle_t make_aura_callback(std::uint32_t serial, std::int32_t aura, float aura_value, bool aura_flag);

  // Effects over actors.
  // The function by which hit marks take a unit's figure size; none (every
  // mark takes the default size) until the actor registry answers.
  virtual size_function_t figure_size();
  // Places an effect on the first part of the unit's figure each time the
  // effect asks; empty without an actor or a part to follow.
  virtual adjuster_t figure_anchor(std::uint32_t serial);
  // The single effect from `source` to every target; the size function
  // answers a unit's figure size.
  virtual handle_t hit_effect(std::int32_t singly_id, rect_t source, std::span<const hit_target_t> targets,
                              size_function_t size);
  virtual handle_t flash(std::int32_t singly_id, rect_t source, std::uint32_t serial, rect_t area);
  virtual handle_t make_flash_unit_callback(std::int32_t singly_id, std::uint32_t serial);
  // The table effect from `source` toward the nearest candidate; `options`
  // is passed through to the effect.
  virtual handle_t effect(std::int32_t effect_id, rect_t source, std::int32_t direction,
                          std::vector<float_point_t> targets, std::vector<float_point_t> points,
                          std::vector<cell_t> cells, adjuster_t adjuster, effect_options_t options = {});
  virtual handle_t pop_subject(rect_t area, std::uint32_t serial);
  virtual handle_t pop_levelup(rect_t area, std::uint32_t serial, std::int32_t count, bool with_sound);
  virtual handle_t pop_hp(rect_t area, std::uint32_t serial, double value, bool zero_as_loss);
  virtual handle_t pop_value(rect_t from, rect_t area, std::uint32_t serial, double value, bool zero_as_loss);

  // The heads-up display.
  virtual handle_t change_level(std::int32_t level);
  virtual handle_t change_face(std::int32_t serial);
  virtual handle_t mp_flash(std::int32_t pip);
  virtual handle_t settle_valet_cockpit();
  virtual handle_t change_valet_level(std::uint32_t serial, std::int32_t level);
  virtual handle_t change_valet_level_by_id(std::int32_t valet_id, std::int32_t level);
  virtual handle_t dark(std::int32_t key, float level);
  virtual handle_t miasma(std::int32_t level, bool immediate);
  virtual handle_t pop_item(std::int32_t item, cell_t cell, bool quick);
  virtual handle_t pop_kotodama(std::int32_t kotodama_id, cell_t cell);
  virtual handle_t pop_youkon(cell_t cell);
  virtual handle_t pop_capture(std::int32_t actor_id, cell_t cell);
  virtual handle_t touch_radar(std::vector<std::int32_t> cells);
  virtual handle_t reset_radar_pings(std::int32_t kind);
  virtual handle_t make_dp_callback(double dp);
  virtual handle_t make_marker_blind_callback(bool blind);
  virtual handle_t set_detect_value(std::int32_t value);
  virtual handle_t make_resume_music_callback(std::int32_t mode);
  virtual handle_t make_sound_callback(std::string name, float volume);
  virtual handle_t make_push_weak_callback(std::weak_ptr<void> token);
  virtual handle_t make_show_callback(std::uint32_t serial, visibility_t request);
  // Keeps the reference among the unit's actor's held objects.
  virtual handle_t actor_callback(std::uint32_t serial, std::shared_ptr<void> held);
  // ---- end of the orders' operations ------------------------------------------------

  // ---- windows ------------------------------------------------------------------
  // The close callback runs when the player closes the box (not when the
  // battle ends under it).
  virtual std::shared_ptr<window_t> notice_msgbox(std::string text, std::function<void()> on_close = {});
  // The completion gets the answer (true: yes).
  virtual std::shared_ptr<window_t> query_msgbox(std::string question, std::string second_line, std::string sound,
                                                 std::function<void(bool)> completion);
  virtual std::shared_ptr<window_t> show_log_history(std::int32_t steps);
  // The pointing arrow of a use preview, from start to end (world
  // positions) over an arc of the height; drawn while the caller keeps it.
  virtual std::shared_ptr<void> pointing_arrow(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float arc_height);
  virtual std::shared_ptr<window_t> manual();

  // ---- battle screen state --------------------------------------------------------
  // The player's and the floor's status displays of a new floor, straight
  // to the cockpit (no command): the unit's face, the level, the current
  // values and their maxima, and the floor number.
  virtual void make_status_drawers(std::int32_t unit_id, std::int32_t level, const status_values_t& current,
                                   const status_values_t& maximum, std::uint32_t floor);
  // The program-wide HUD suppression: the party gauges are left alone while
  // it is set. Nothing in the program sets it, so every facade answers false.
  virtual bool hud_suppressed();
  // The battle camera's standard view (NaN angles and distance until a
  // camera exists).
  virtual camera_standard_t camera_standard();
  // The residua of vanished units grow one step older after the player's
  // move; those that reach the third step are forgotten. Nothing shows.
  virtual void age_residua() {}
  // ---- table-driven effects ------------------------------------------------------
  // The four times of the effect record for an effect from the centre of
  // `source` to `to` (cells). Zeros until the battle screen answers it (from
  // ostrel::Interface::effect_timing of interface/effect_tables.h).
  virtual effect_timing_t effect_timing(std::int32_t effect_id, const rect_t& source, float to_x, float to_y);
  // ---- floor drawings and the cursor ----------------------------------------------
  // Hands a floor drawing (the grid lines of an overlay) to the screen. The
  // drawing joined the battle core's draw container when the floor made it
  // and is drawn while the caller holds it, so the screen only notes it.
  virtual void register_drawing(const std::shared_ptr<draw::node_t>& drawing);
  // Asks for the cursor shape of the kind (2 the plain pointer, 3 the target
  // pointer) while the caller keeps the answer; null: the shape stays.
  virtual std::shared_ptr<std::int32_t> cursor_shape(std::int32_t kind);
  // The radar's mode (1 to 3) and its hidden byte.
  virtual std::int32_t radar_mode() const { return radar_mode_; }
  virtual void set_radar_mode(std::int32_t mode);
  std::uint8_t radar_hidden = 0;

  // ---- markers --------------------------------------------------------------------
  // Writes the key "marker" into the battle document's map.
  void save_markers(odlWriter& map);
  // Reads the key "marker" of the document's root map and hands the set over.
  serials_t load_markers(const odlNode& root);
  // Marks exactly those units.
  virtual void restore_markers(const serials_t& serials);
  virtual void refresh_markers();
  marker_store_t& markers() { return markers_; }

 protected:
  // The four primitives every default body is made of. The line describes
  // the operation as `op(args)`. A command whose `when` answers false as it
  // runs presents nothing. A node made for a unit (not 0) counts as pending
  // for it in the actor searches; an odd watch counts for every unit.
  enum class watch_kind_t { plain, odd };
  virtual handle_t make_command(std::string line, function_t body, std::function<bool()> when = {},
                                std::uint32_t unit = 0) = 0;
  virtual handle_t make_wait(std::string line, double seconds, std::uint32_t unit = 0) = 0;
  virtual handle_t make_watch(std::string line, std::function<bool()> done, watch_kind_t kind = watch_kind_t::plain,
                              std::uint32_t unit = 0) = 0;
  virtual std::shared_ptr<window_t> make_window(std::string line, std::function<void(bool)> answer) = 0;
  // An operation that makes no node.
  virtual void note(const std::string& line);
  // The bodies of the defaults that show nothing: a moment command that only
  // traces its line, and the note of an operation that makes no node. Each
  // tells default_only its line first, so a facade can tell which of its
  // operations it leaves on their defaults.
  handle_t trace_only(std::string line, std::function<bool()> when = {}, std::uint32_t unit = 0);
  void note_only(const std::string& line);
  virtual void default_only(std::string_view line);
  // Writes a line to the trace sink, when there is one.
  void trace(double seconds, const std::string& line) const {
    if (trace_) trace_(seconds, line);
  }
  bool tracing() const { return static_cast<bool>(trace_); }

 private:
  std::shared_ptr<implement_t*> life_ = std::make_shared<implement_t*>(this);
  advancer::container_t* advancers_;
  trace_t trace_;
  std::shared_ptr<driver::container_t> actor_container_;
  std::shared_ptr<driver::container_t> container_;
  marker_store_t markers_;
  std::int32_t radar_mode_ = 1;
  std::shared_ptr<cockpit_t> cockpit_;
};

// The battle's orders call the facade under this name.
using interface_t = implement_t;

// Replaces `position` by a function that keeps the anchor alive and answers
// its current position (an empty anchor leaves the argument as it is).
void follow_anchor(implement_t::adjuster_t& position, std::shared_ptr<puppet::locater_t> anchor);

}  // namespace ostrel::Interface
