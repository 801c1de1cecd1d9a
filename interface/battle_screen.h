// The battle screen: the facade the battle world makes. Its nodes run on the
// battle core's step (the waits count the core's running steps, script
// events go to the core's script queue, fast-forward holds to the core's
// boost blockers), and it carries out the operations of the camera, the
// lights, the time stop, the scene's fast-forward and the music. Operations
// of display parts that do not exist yet keep their default bodies.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/nodes.h"
#include "host/gpu/x/d3dx_math.h"
#include "interface/actor.h"
#include "interface/actor_command.h"
#include "interface/implement.h"
#include "interface/radar.h"

namespace ostrel::core {
class core_t;
class has_3d_t;
struct scene_t;
}  // namespace ostrel::core

namespace ostrel::Interface {

class battle_screen_t : public implement_t, public advancer::node_t {
 public:
  struct setup_t {
    core::core_t* core = nullptr;
    core::has_3d_t* holder = nullptr;
    // The battle option that lets presentation be skipped (non-zero: on).
    const std::uint32_t* skip_enable = nullptr;
    // The current floor's cell coordinates (and a cell rectangle's centre)
    // to world units at a height; a NaN coordinate stays NaN.
    std::function<D3DXVECTOR3(float x, float y, float height)> point_to_world;
    std::function<D3DXVECTOR3(const rect_t& area, float height)> rect_to_world;
    // The floor's number of a cell (-1 outside the grid).
    std::function<std::int32_t(cell_t cell)> cell_number;
    // Sets (true) or clears the revealed bit of every cell of the floor's
    // minimap and redraws it; empty: the minimap is left alone.
    std::function<void(bool reveal)> reveal_floor;
    // The data record id of the active player unit (0 without one); empty:
    // 0.
    std::function<std::int32_t()> player_data_id;
    // The floor's minimap, which the radar draws over; empty: no radar map.
    minimap_link_t minimap;
  };

  // Registers its containers with the core's advancers; make_battle_screen
  // registers the screen itself.
  explicit battle_screen_t(const setup_t& setup);
  ~battle_screen_t() override;

  // Simulated time: the sum of the running steps' time since the screen was
  // made, in seconds (what the trace writes).
  double now() const { return clock_->seconds; }
  // Writes the line with the current simulated time to the trace sink.
  void write_trace(const std::string& line) const;

  // The camera follow step, once per step after every command.
  void advance(inputter::state_t& state) override;

  handle_t call_script(std::string event, function_t function, function_t second = {}) override;
  handle_t wait_adv() override;
  // When reached, calls the function once the first container is idle.
  handle_t wait_drive(function_t function) override;
  handle_t push_weak(std::shared_ptr<void> object) override;
  handle_t se(std::string name, double volume = 1.0) override;
  handle_t sound(const char* name, double volume = 1.0) override;

  handle_t camera(double x, double y, double z, std::uint32_t further, double lag) override;
  // The view values the looks return to (the ones they took over from while
  // they hold), the camera's distance now and the holder's standard step:
  // the view values' base lag.
  camera_standard_t camera_standard() override;
  // The actors' registry keeps the battle's movement token.
  handle_t hand_token(std::weak_ptr<std::int32_t> token) override;
  const std::weak_ptr<std::int32_t>& movement_token() const { return movement_token_; }
  void age_residua() override;
  handle_t camera_follow(float x, float y, std::int32_t further, float height) override;
  handle_t camera_to_cell(rect_t area, std::int32_t param, float height) override;
  handle_t camera_to_point(cell_t point, std::int32_t further, float height, float lag) override;
  handle_t make_camera_view_callback(float first, float second, float third, float lag) override;
  handle_t make_camera_perspective_callback(float first, float second, float lag) override;
  handle_t make_shake_callback(float strength, double seconds) override;
  // Pop-ups over a unit; their place is fixed when the command is made.
  handle_t pop_subject(rect_t area, std::uint32_t serial) override;
  handle_t pop_levelup(rect_t area, std::uint32_t serial, std::int32_t count, bool with_sound) override;
  handle_t pop_hp(rect_t area, std::uint32_t serial, double value, bool zero_as_loss) override;
  handle_t pop_value(rect_t from, rect_t area, std::uint32_t serial, double value, bool zero_as_loss) override;
  // Pictures and sprites rising over a cell; the cell's place is taken as
  // the command runs.
  handle_t pop_exclamation(cell_t cell) override;
  handle_t pop_item(std::int32_t item, cell_t cell, bool quick) override;
  handle_t pop_kotodama(std::int32_t kotodama_id, cell_t cell) override;
  handle_t pop_youkon(cell_t cell) override;
  // The kotodama and youkon gains the battle world announces pop up here.
  handle_t make_kotodama_popup_callback(std::int32_t kotodama_id, cell_t cell) override;
  handle_t make_youkon_popup_callback(std::int32_t amount, cell_t cell) override;
  handle_t pop_capture(std::int32_t actor_id, cell_t cell) override;
  handle_t make_focus_callback(std::uint32_t serial) override;
  handle_t make_unfocus_callback() override;
  handle_t anchor(std::uint32_t serial) override;
  handle_t make_recenter_callback() override;
  handle_t make_cancel_move_time_callback() override;
  handle_t light(std::shared_ptr<void> owner, const D3DLIGHT9& light, double fade_in, double fade_out) override;
  // The look's light, lit for as long as the holder keeps what the command
  // stores there (a second look replaces it, and the one before fades out).
  handle_t look_effect(std::shared_ptr<std::shared_ptr<void>> holder, const look_record_t& look) override;

  handle_t make_the_world_callback(std::function<void(std::shared_ptr<void>)> receiver) override;
  handle_t join_the_world(actor_t& actor) override;
  handle_t freeze_actor(std::uint32_t serial, std::shared_ptr<const void> state) override;
  handle_t fast_forward() override;
  handle_t music(std::int32_t mode) override;
  // The same music modes from the orders that end a time stop.
  handle_t make_resume_music_callback(std::int32_t mode) override;
  // A sound effect at the volume; the same as se.
  handle_t make_sound_callback(std::string name, float volume) override;
  // While the token lives the fast-forward key does not speed the battle up.
  handle_t make_push_weak_callback(std::weak_ptr<void> token) override;
  handle_t set_detect_flags(std::int32_t flags) override;
  // The overlay over the battle state's flag word: the word becomes the
  // marker mode, as set_detect_flags makes it, and the markers and the
  // minimap's reveal follow it at once.
  handle_t scope(std::uint32_t flags) override;
  // The detection value the orders store before they refresh the markers:
  // the marker mode (the display word) the markers and footers read.
  handle_t set_detect_value(std::int32_t value) override;
  // ---- the radar -----------------------------------------------------------------
  // The radar is made on the first mode request and kept by the cockpit.
  std::int32_t radar_mode() const override;
  void set_radar_mode(std::int32_t mode) override;
  // Sets the radar's mode when it runs (the run's start restores the kept one).
  handle_t radar(std::int32_t kind) override;
  handle_t touch_radar(std::vector<std::int32_t> cells) override;
  handle_t reset_radar_pings(std::int32_t kind) override;
  // The times of a table-driven effect, from its "btEffect" row.
  effect_timing_t effect_timing(std::int32_t effect_id, const rect_t& source, float to_x, float to_y) override;
  // The pointer's shape (2 the plain pointer, 3 the target pointer) while the handle is held.
  std::shared_ptr<std::int32_t> cursor_shape(std::int32_t kind) override;

  // ---- the actor registry -----------------------------------------------------
  // Looked up through two recent slots before the map.
  std::shared_ptr<actor_t> actor(std::uint32_t serial) override;
  // Makes and registers the unit's actor (null when refused).
  std::shared_ptr<actor_t> make_actor(const std::shared_ptr<unit_actor_init_t>& init);
  // The actor turns invisible at once and leaves the registry.
  void erase_actor(std::uint32_t serial);
  // The live actor's view, else the unit's residuum, else null.
  const action_informer_t* informer(std::uint32_t serial);
  // The actor's drawn position, or the origin.
  const D3DXVECTOR3& actor_position(std::uint32_t serial);
  std::int32_t actor_additions() const { return actor_additions_; }
  // Moves on whenever an actor joins or leaves the registry.
  std::uint32_t actor_generation() const { return actor_generation_; }
  // The ids of the two recent slots (0: empty), most recent first.
  std::pair<std::uint32_t, std::uint32_t> recent_ids() const { return {recent_a_.id, recent_b_.id}; }
  const std::map<std::uint32_t, std::shared_ptr<actor_t>>& actors() const { return actors_; }
  handle_t add_actor(std::shared_ptr<unit_actor_init_t> init) override;
  handle_t make_callback(std::uint32_t serial) override;
  void preload(std::int32_t actor_id) override;
  void for_each_actor(const std::function<void(actor_t&)>& visit) override;
  extent_t motion_speeds(std::uint32_t serial) override;
  double motion_duration(std::uint32_t serial, const basic_string_t& motion) override;
  const puppet::implement_t::timing_t& puppet_query(std::uint32_t serial, const basic_string_t& motion) override;
  puppet::implement_t::timing_t puppet_of(std::int32_t actor_id, const basic_string_t& motion) override;
  actor_scene_t actor_scene() const;

  // ---- actor operations ---------------------------------------------------------
  core::core_t* core() const { return core_; }
  // The world point of a floor cell (fractional in cell units) at a height;
  // NaN when a coordinate is none (INT_MIN cells, NaN points).
  D3DXVECTOR3 cell_world(float x, float y, float height) const;
  D3DXVECTOR3 cell_world(cell_t cell, float height) const;
  // The floor's number of the cell (-1 without one).
  std::int32_t cell_index(cell_t cell) const;
  handle_t turn(std::uint32_t serial, std::int32_t direction, bool by_screen, bool apply_now) override;
  handle_t with_actor(std::uint32_t serial, std::int32_t direction, bool screen_side, bool at_once) override;
  handle_t move(std::uint32_t serial, cell_t cell) override;
  handle_t make_move_callback(std::uint32_t serial, cell_t cell) override;
  handle_t move_height(std::uint32_t serial, cell_t cell, float height) override;
  handle_t move_point(std::uint32_t serial, float_point_t point, float height) override;
  handle_t set_height(std::uint32_t serial, float height) override;
  handle_t make_place_callback(std::uint32_t serial, double height) override;
  handle_t scale(std::uint32_t serial, float scale, double seconds) override;
  handle_t alpha(std::uint32_t serial, double first, double second, double third, double fourth) override;
  handle_t modify(std::uint32_t serial, std::int32_t definition_id, float scale, std::int32_t footer_kind) override;
  handle_t make_modify_actor_callback(std::uint32_t serial, std::int32_t actor_id) override;
  handle_t begin_hug(std::uint32_t serial, std::uint32_t holder, bool skip_carry) override;
  handle_t make_begin_hug_callback(std::uint32_t holder, std::uint32_t held, bool flag) override;
  handle_t rehug(std::uint32_t serial, std::uint32_t holder) override;
  handle_t end_hug(std::uint32_t serial) override;
  handle_t make_end_hug_callback(std::uint32_t serial) override;
  handle_t add_actor_callback(std::shared_ptr<unit_actor_init_t> init) override;
  handle_t remove_actor(std::uint32_t serial) override;
  // Motions.
  handle_t fly(std::uint32_t serial, cell_t to, double seconds) override;
  handle_t run(std::uint32_t serial, cell_t to, double seconds_per_cell) override;
  handle_t launch(std::uint32_t serial, double value) override;
  handle_t toss(std::uint32_t serial, float height, double arc, double seconds) override;
  handle_t subside(std::uint32_t serial, double fall) override;
  handle_t drop(std::uint32_t serial, double fall) override;
  handle_t blur(std::uint32_t serial, std::weak_ptr<void> watched) override;
  handle_t hiscale(std::uint32_t serial, std::weak_ptr<void> watched, float height, float scale) override;
  handle_t step(std::uint32_t serial, cell_t cell, std::int32_t direction, float height1, float height2,
                double duration1, double duration2, double hold, float distance, std::shared_ptr<warp_t> warp,
                const float_point_t* hop) override;
  handle_t step2(std::uint32_t serial, cell_t cell, std::int32_t direction, float height1, float height2,
                 double duration1, double duration2, double hold, float distance, const float_point_t* hop) override;
  handle_t move2(std::uint32_t serial, cell_t to, std::int32_t direction, double seconds, bool smoke) override;
  handle_t recipro(std::uint32_t serial, cell_t home, float_point_t far_point, double t1, double t2,
                   double t3) override;
  handle_t dynamic(std::uint32_t serial, std::int32_t first, std::int32_t second, std::int32_t third,
                   std::uint32_t partner, std::int32_t part, float apex, double seconds) override;
  handle_t unit_wait(std::uint32_t serial, std::weak_ptr<void> watched) override;
  // Fades and death.
  bool is_hidden(std::uint32_t serial) override;
  bool in_camera_view(rect_t area) override;
  handle_t hide(std::uint32_t serial, const std::weak_ptr<void>& owner, bool instant, bool snap,
                std::int32_t key) override;
  handle_t show(std::uint32_t serial, const std::weak_ptr<void>& owner, bool instant, bool snap,
                std::int32_t key) override;
  handle_t hide(std::uint32_t serial, visibility_t request) override;
  handle_t show(std::uint32_t serial, std::weak_ptr<void> token) override;
  handle_t make_hide_callback(std::uint32_t serial, handle_t handle, bool flag1, bool flag2,
                              std::int32_t mode) override;
  handle_t make_show_callback(std::uint32_t serial, visibility_t request) override;
  handle_t dead(std::uint32_t serial, bool at_once) override;
  // Motion requests, poses, holds and tokens.
  handle_t motion(std::uint32_t serial, std::int32_t state, std::weak_ptr<void> owner,
                  std::shared_ptr<void> hold) override;
  handle_t pose(std::uint32_t serial, std::string name, bool forward, std::shared_ptr<void> hold,
                double time) override;
  handle_t damage_pose(std::uint32_t serial, double time, std::shared_ptr<void> hold) override;
  handle_t proceed(std::uint32_t serial) override;
  handle_t hold(std::uint32_t serial, std::shared_ptr<warp_t> warp, std::shared_ptr<void> owner) override;
  handle_t attach(std::uint32_t serial, std::shared_ptr<void> token) override;
  handle_t attach_to_actor(std::uint32_t serial, handle_t handle) override;
  handle_t actor_callback(std::uint32_t serial, std::shared_ptr<void> held) override;
  handle_t add_move_token(std::uint32_t serial, std::weak_ptr<void> token) override;
  // Speech (the facade's reply sets name no kinds: they answer nothing).
  handle_t voice(std::uint32_t serial, std::int32_t kind) override;
  handle_t voice(std::uint32_t serial, std::int32_t kind, serials_t replies) override;
  handle_t speak(std::shared_ptr<voice_list_t> voices, serials_t replies) override;
  handle_t speak_list(voice_list_t voices, serials_t replies) override;

  // ---- the heads-up display ---------------------------------------------------
  handle_t log(std::uint64_t log_serial, std::string text) override;
  handle_t show_log(std::uint64_t log_serial, std::string text, std::weak_ptr<void> link,
                    std::shared_ptr<bool> suppress) override;
  handle_t make_log_callback(std::uint64_t log_serial, std::string text) override;
  // A line in a colour pair of the log, which has one colour for every line:
  // it goes into the log and its history, under the key of the line logged
  // before it, so the history keeps it where it came.
  handle_t log(std::int32_t colour, std::int32_t second_colour, std::string text) override;
  // The DP is kept for the DP display, which comes with the companion panels.
  handle_t change_dp(double dp, bool immediate) override;
  handle_t make_dp_callback(double dp) override;
  // The player panel: HP (a non-zero `value` jumps), level and face.
  handle_t change_hp(double hp, double max_hp, std::int32_t value = 0) override;
  handle_t change_level(std::int32_t level) override;
  handle_t make_pc_level_callback(std::int32_t level) override;
  handle_t change_face(std::int32_t serial) override;
  handle_t make_cockpit_character_callback(std::int32_t character_id) override;
  // MP (the flag makes the number jump), TP (and the unit's hunger), and the
  // flash of an MP pip.
  handle_t change_mp(double mp, double max_mp, bool flash) override;
  handle_t make_mp_callback(double mp, double max_mp, bool flash) override;
  handle_t change_tp(std::uint32_t serial, double tp, double max_tp) override;
  handle_t make_tp_callback(double tp, double max_tp, std::uint32_t serial = 0) override;
  handle_t mp_flash(std::int32_t pip) override;
  // The companion panels: added or updated and bound to the unit with its
  // order key; the column settled at once; HP and level by unit or id.
  handle_t add_valet_cockpit(std::uint32_t serial, std::int32_t data_id, std::int32_t level, double hp,
                             double max_hp, std::int32_t panel_value, bool panel_flag) override;
  handle_t settle_valet_cockpit() override;
  handle_t refresh_party() override;
  handle_t change_valet_hp(std::uint32_t serial, double hp, double max_hp) override;
  handle_t change_valet_hp_by_id(std::int32_t valet_id, double hp, double max_hp) override;
  handle_t change_valet_level(std::uint32_t serial, std::int32_t level) override;
  handle_t make_valet_level_callback(std::uint32_t serial, std::int32_t level) override;
  handle_t change_valet_level_by_id(std::int32_t valet_id, std::int32_t level) override;
  // The caption band shows the text while the hold lives (a non-zero mode
  // cuts it in and out without fading).
  handle_t caption(std::string text, std::shared_ptr<void> hold, std::int32_t mode) override;
  // The status displays of a new floor (no command).
  void make_status_drawers(std::int32_t unit_id, std::int32_t level, const status_values_t& current,
                           const status_values_t& maximum, std::uint32_t floor) override;
  // The history window (traced; null when nothing was logged).
  std::shared_ptr<window_t> show_log_history(std::int32_t steps) override;
  std::shared_ptr<window_t> manual() override;
  // The cockpit's counter 13 back to 0.
  handle_t reset_counter() override;

  // ---- overlays and message boxes (overlay_ops.cpp) ----------------------------
  // The range scope of the size class while the owner lives; the flag shows
  // it at once instead of fading it in.
  handle_t scope(std::int32_t kind, std::weak_ptr<void> owner, bool on) override;
  handle_t show_alert(bool on) override;
  // Hides (on) or restores the status panels; a non-zero value makes it at
  // once.
  handle_t show_loss(bool on, std::int32_t value) override;
  // The darkness one source (the key) asks for; 0 clears its request.
  handle_t dark(std::int32_t key, float level) override;
  // The same, the source being the mode.
  handle_t make_dark_callback(float darkness, std::int32_t mode) override;
  handle_t miasma(std::int32_t level, bool immediate) override;
  // A turn warning level shows as the miasma's stage (silent: at once).
  handle_t warning_level(std::int32_t level, bool silent) override;
  // A notice on the battle core until the player closes it; null for an
  // empty text. Traced when it opens.
  std::shared_ptr<window_t> notice_msgbox(std::string text, std::function<void()> on_close = {}) override;
  std::shared_ptr<void> pointing_arrow(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float arc_height) override;
  // A yes/no question on the battle core, the cursor on the yes row (the
  // second line names it; empty: the table's yes); the sound plays as it
  // opens and the completion hears the answer.
  std::shared_ptr<window_t> query_msgbox(std::string question, std::string second_line, std::string sound,
                                         std::function<void(bool)> completion) override;

  // ---- the camera follow ----------------------------------------------------
  // The camera follows the unit's actor (a unit without one: nothing).
  void follow(std::uint32_t serial);
  // A live followed actor and no live camera hold (dead holds are dropped
  // from the end of the list).
  bool is_following();
  std::shared_ptr<actor_t> followed() const { return followed_.lock(); }
  // 0 undecided, 1 locked on the followed actor, -1 approaching it.
  std::int32_t lock_state() const { return lock_state_; }
  // While one of these lives the camera does not follow.
  std::vector<std::weak_ptr<void>>& camera_holds() { return camera_holds_; }
  // One follow step; false when nothing is followed.
  bool advance_follow();
  // On screen, from the camera's look point to the followed actor ((0, 0)
  // without one, or without a device).
  D3DXVECTOR2 followed_screen_offset();
  // The same to the anchor actor (the range scope's window follows it while
  // the camera does not follow).
  D3DXVECTOR2 anchor_offset();
  // The footers of the player and the companions (kinds 12 and 13) hide at
  // once, for as long as a token of hud_hidden_tokens lives.
  void hide_footers_now();

  // ---- decorations: markers, ignition, auras, icons, footers, effects ----------
  handle_t ignite(std::uint32_t serial, bool on, bool instant) override;
  // The unit's figure fades in (true) or out; the second flag makes it at once.
  handle_t make_ignite_callback(std::uint32_t serial, bool on, bool instant) override;
  handle_t marker(serials_t serials) override;
  handle_t reset_marker(serials_t serials) override;
  handle_t hide_marker(std::uint32_t serial, std::weak_ptr<void> owner) override;
  handle_t marker_blind(bool blind) override;
  handle_t make_marker_blind_callback(bool blind) override;
  handle_t make_update_marker_callback() override;
  void restore_markers(const serials_t& serials) override;
  // Refreshes every marker, then carries the reveal bit of the display word
  // over to the floor's minimap when it changed.
  void refresh_markers() override;
  handle_t aura(std::uint32_t serial, aura_request_t request, bool on) override;
  handle_t make_aura_callback(std::uint32_t serial, std::int32_t aura, float aura_value, bool aura_flag) override;
  // The running auras take the value as their scale (and it becomes the
  // actor's aura parameter).
  handle_t make_aura_callback(std::uint32_t serial, float value) override;
  handle_t actor_condition(std::uint32_t serial, std::vector<std::int32_t> icons,
                           std::vector<aura_request_t> auras) override;
  // Only the icons; the auras stay.
  handle_t actor_condition(std::uint32_t serial, std::vector<std::int32_t> keys) override;
  // A floor object's actor takes its description as its footer text.
  handle_t add_lower_actor(std::uint32_t serial, std::int32_t data_id, std::string description) override;
  handle_t footer(std::uint32_t serial, std::string text) override;
  handle_t footer_hp(std::uint32_t serial, std::int32_t mode, double maximum, double value) override;
  handle_t footer_text_hp(std::uint32_t serial, std::string text, std::int32_t mode, double maximum,
                          double value) override;
  // A text shows the text; an empty one shows the HP gauge (danger is the mode).
  handle_t footer(std::uint32_t serial, std::string text, double hp, double max_hp, std::int32_t danger) override;
  handle_t footer_hp(std::uint32_t serial, double hp, double max_hp, std::int32_t danger) override;
  handle_t enemy_plate(std::uint32_t serial, std::string name, bool in_danger, double max_hp, double hp) override;
  handle_t hide_footer_gauges(std::weak_ptr<void> owner) override;
  // The figure sizes of actor_size.
  size_function_t figure_size() override;
  handle_t hit_effect(std::int32_t singly_id, rect_t source, std::span<const hit_target_t> targets,
                      size_function_t size) override;
  handle_t flash(std::int32_t singly_id, rect_t source, std::uint32_t serial, rect_t area) override;
  handle_t make_flash_unit_callback(std::int32_t singly_id, std::uint32_t serial) override;
  handle_t erase(std::uint32_t serial, std::int32_t size) override;
  handle_t effect(std::int32_t effect_id, rect_t source, std::int32_t direction, std::vector<float_point_t> targets,
                  std::vector<float_point_t> points, std::vector<cell_t> cells, adjuster_t adjuster,
                  effect_options_t options = {}) override;
  // A unit's figure size from its live actor or its residuum (false for
  // neither), the size function the flashes use.
  bool actor_size(extent_t& size, std::uint32_t serial);
  // The display word the footers of kind 2 read.
  const std::int32_t* display_word() const { return &detect_flags_; }
  // ---- end of decorations -------------------------------------------------------

  // The marker mode bits of the unit markers.
  std::int32_t detect_flags() const { return detect_flags_; }
  // The newest time-stop state (empty outside a time stop).
  std::shared_ptr<const void> world_state() const { return world_state_.lock(); }

 protected:
  handle_t make_command(std::string line, function_t body, std::function<bool()> when = {},
                        std::uint32_t unit = 0) override;
  handle_t make_wait(std::string line, double seconds, std::uint32_t unit = 0) override;
  handle_t make_watch(std::string line, std::function<bool()> done, watch_kind_t kind = watch_kind_t::plain,
                      std::uint32_t unit = 0) override;
  std::shared_ptr<window_t> make_window(std::string line, std::function<void(bool)> answer) override;
  void note(const std::string& line) override;

 private:
  // Counts the simulated time ahead of every other advancer of the step.
  struct clock_t : advancer::node_t {
    clock_t();
    void advance(inputter::state_t& state) override;
    double seconds = 0.0;
  };
  class light_t;
  // Lights the light while the owner lives (nothing when no slot is free).
  void start_light(std::weak_ptr<void> owner, const D3DLIGHT9& light, double fade_in, double fade_out);

  core::scene_t* scene() const;
  // Holds the fast-forward back while the object lives, unless the battle
  // lets everything be skipped.
  void block_boost(const std::shared_ptr<void>& object);
  // On screen, from the camera's look point to the actor.
  D3DXVECTOR2 screen_offset_of(const std::shared_ptr<actor_t>& actor) const;
  void set_target(float x, float y, float z, float lag);
  void set_view_value(int index, float value, float lag);
  void set_perspective_value(int index, float value, float lag);

  core::core_t* core_;
  core::has_3d_t* holder_;
  const std::uint32_t* skip_enable_;
  std::function<D3DXVECTOR3(float, float, float)> point_to_world_;
  std::function<D3DXVECTOR3(const rect_t&, float)> rect_to_world_;
  // An area's centre raised by its unit's height (on the ground without an actor).
  D3DXVECTOR3 above_unit(rect_t area, std::uint32_t serial);
  // A cell's place on the ground (a coordinate of 0x80000000 is NaN).
  D3DXVECTOR3 cell_on_ground(cell_t cell) const;
  std::shared_ptr<clock_t> clock_;
  struct recent_t {
    std::uint32_t id = 0;
    std::weak_ptr<actor_t> actor;
  };
  struct preloaded_t {
    std::shared_ptr<puppet::puppet_t> puppet;
    std::shared_ptr<double> alpha;
  };
  std::shared_ptr<puppet::puppet_t> throw_away_figure(const actorinf_t* row) const;
  // An actor command of this screen that traces the line when it starts.
  template <class F>
  handle_t actor_command(std::string line, std::uint32_t serial, F&& function);
  // A fade request command: the request holds while the owner lives.
  handle_t fade_command(std::string line, std::uint32_t serial, std::weak_ptr<void> owner, bool hide, bool instant,
                        bool snap, std::int32_t key);
  handle_t pose_command(std::string line, std::uint32_t serial, std::string name, bool forward,
                        std::shared_ptr<void> hold, double time);
  handle_t attach_command(std::string line, std::uint32_t serial, std::shared_ptr<void> token);

  std::function<std::int32_t(cell_t)> cell_number_;
  // Declared before the map, so destroyed actors still leave their residua.
  std::shared_ptr<residua_t> residuum_map_ = std::make_shared<residua_t>();
  std::map<std::uint32_t, std::shared_ptr<actor_t>> actors_;
  std::int32_t actor_additions_ = 0;
  std::uint32_t actor_generation_ = 0;
  recent_t recent_a_;
  recent_t recent_b_;
  std::unique_ptr<std::map<std::int32_t, preloaded_t>> preloaded_;
  std::weak_ptr<actor_t> anchor_;
  std::weak_ptr<actor_t> followed_;
  std::int32_t lock_state_ = 0;
  bool leading_ = false;
  D3DXVECTOR3 lead_offset_{0, 0, 0};
  D3DXVECTOR3 last_position_{0, 0, 0};
  std::vector<std::weak_ptr<void>> camera_holds_;
  std::weak_ptr<const void> world_state_;
  std::int32_t detect_flags_ = 0;
  // Decorations: the reveal bit last carried to the minimap.
  void refresh_markers_quietly();
  handle_t hit_command(std::string line, std::int32_t singly_id, rect_t source, std::span<const hit_target_t> targets,
                       const size_function_t& size);
  std::function<std::int32_t()> player_data_id_;
  bool applied_reveal_ = false;
  std::function<void(bool)> reveal_floor_;
  minimap_link_t minimap_;
  // The three view values' and two perspective values' overrides, and the
  // values they took over from.
  bool overrides_[5] = {};
  float configured_[5] = {};
  std::weak_ptr<std::int32_t> movement_token_;
};

template <class F>
handle_t battle_screen_t::actor_command(std::string line, std::uint32_t serial, F&& function) {
  auto made = make_actor_command(this, serial, std::forward<F>(function));
  made->set_trace(this, std::move(line));
  return made;
}

// Makes the screen and registers it with the core's advancers.
std::shared_ptr<battle_screen_t> make_battle_screen(const battle_screen_t::setup_t& setup);

}  // namespace ostrel::Interface
