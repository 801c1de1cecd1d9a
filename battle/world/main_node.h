// The battle's main node: while a dungeon run is played it takes the player's
// input, decides when the player may act, and notices when the floor is won
// or the player is lost. It lives in the battle world's core as a
// self-removing input node and counts as one of the core's live tokens, so
// its removal ends a run whose world tokens are already gone.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/basic_string.h"
#include "battle/battle_fwd.h"
#include "battle/input/battle_input.h"
#include "battle/logic/turn/player_command.h"
#include "battle/stratum/grid_types.h"
#include "battle/unit/object.h"
#include "core/nodes.h"
#include "core/noncopyable.h"
#include "core/suicider.h"

namespace ostrel::data {
struct item_t;
}
namespace ostrel::data::KEYCFG {
class keycfg_t;
}
namespace ostrel::debugdraw {
class supplier_t;
}
namespace ostrel::core {
class core_t;
}
namespace ostrel::Interface {
class window_t;
}
namespace ostrel::driver {
class node_t;
}

namespace ostrel::battle {

class system_t;

class main_t : public suicider::node_t, public suicider::has_on_suicide, public inputter::node_t {
 public:
  // Where the mouse points (filled by the ground picking).
  struct pointing_t {
    static constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    static constexpr std::int32_t none = static_cast<std::int32_t>(0x80000000u);
    float screen[2] = {nan, nan};
    float world[3] = {nan, nan, nan};
    float grid[2] = {nan, nan};
    std::int32_t cell[2] = {none, none};
    float player[2] = {nan, nan};
    float offset[2] = {0.0f, 0.0f};
    std::int32_t cell_offset[2] = {0, 0};
    float angle = nan;
    std::int32_t dir = -1;
    float previous_screen[2] = {nan, nan};
    bool captured = false;
    bool on_screen = false;
  };
  // The unit or area under the mouse and its markers.
  struct target_preview_t {
    bool valid = false;
    std::vector<std::shared_ptr<void>> markers;
    std::int32_t last_cell[2] = {pointing_t::none, pointing_t::none};
    stratum::rect_t rect{};
    bool on_self = false;
  };
  // The floor objects the step still has to handle, each with the stop byte
  // of the area it was found in.
  struct lowers_t {
    struct entry_t {
      std::weak_ptr<unit::lower_t> object;
      bool stop = false;
    };
    std::vector<entry_t> entries;
  };
  template <class T>
  struct latch_t {
    double time = -DBL_MAX;
    T value{};
    bool flag = false;
  };

  main_t(system_t& world, std::uint32_t (&main_values)[2]);
  ~main_t() override;

  void on_suicide(bool) override {}
  // The per-frame handler of the battle input.
  void input(inputter::state_t& state) override;

  // Busy while the presentation runs, a window it opened lives, or the
  // scripts hold the battle.
  bool is_busy();
  // The scripts do not hold the battle: their busy word is 0 and, when they
  // asked for it, the battle's own process is on top (which settles the ask).
  bool script_hold_free();
  // The turns it recorded are the world's, nothing is busy and the idle
  // deadline has passed.
  bool is_ready();
  // The player has left the battle waiting past its waiting time: no step or
  // facing command for player_wait seconds of the program clock (the replay
  // clock in a scripted run). The concealment decision then shows the units
  // near the player.
  bool player_idle() const;
  static constexpr double player_wait = 10.0;
  void update_phase(inputter::state_t& state);
  // The defeat question and the win event.
  void check_floor_end(inputter::state_t& state);
  // The floor-end check as the battle input makes it each frame, with what a
  // new ready or player phase resets on the input's side.
  void step_phase(inputter::state_t& state);
  // A window the node opened is still open (the closed ones at the end of
  // the list are dropped).
  bool windows_open();
  // The turn counters the node recorded are the world's.
  bool turns_recorded() const;
  void release_bindings();
  // The floor's opening message of a monster floor: a log line and a box.
  void announce_monster_floor();
  // Counts the window among the open ones; the node keeps it until it closes,
  // since the screen only hands it out.
  void hold_window(const std::shared_ptr<Interface::window_t>& window);

  // ---- the player's commands as turns ----
  // The last press recorded with its time (the program clock); reading it
  // consumes it.
  struct recent_press_t {
    std::uint16_t value = 0;
    double time = -DBL_MAX;
    void record(std::uint16_t pressed);
    // The value when at most 0.3 s old, else 0; the value is 0 afterwards.
    std::uint16_t take();
  };
  // What the player's last command made of its turn.
  enum class ACTION_KIND : std::int32_t { none = 0, move = 1, still = 2, strike = 3, use = 4, follow = 5 };
  struct last_action_t {
    ACTION_KIND kind = ACTION_KIND::none;
    std::int32_t value = 0;
    friend bool operator==(const last_action_t&, const last_action_t&) = default;
  };
  // A candidate direction with the unit that stands there.
  using direction_entry_t = std::pair<std::int32_t, std::shared_ptr<unit::unit_t>>;
  // What shares the log orders of one step; has_log tells that it holds one.
  struct log_hold_t {
    bool has_log = false;
  };
  using orders_t = std::vector<std::shared_ptr<act::order_t>>;

  // A move (kind 1), still (2) or strike (3) request of the battle input as
  // the player's turn; true when a turn ran. A move the player may not make
  // opens a notice instead; a strike it may not make is refused silently.
  bool action_request(inputter::state_t& input, const command_t& request);
  // Opens the camp command menu inside the dungeon, with the floor's name
  // as a caption that stays while the menu lives.
  void open_camp_place(inputter::state_t& input);
  // Turns the player to the direction without a turn passing (the pointer's
  // turn); with clear_target the pointed cell is forgotten.
  void face_direction(std::int32_t direction, bool clear_target);
  // The player's use of the skill of the id as a turn; false (and "se003")
  // when the skill is unknown or cannot be used now.
  bool use_skill_command(inputter::state_t& input, std::int32_t skill_id);

  // ---- the floor step after a move ----
  // What handling one floor object came to: only the frozen battle's sound,
  // a restart of the step, the belongings slot of a picked item (-1), the
  // question box, and the node the object's presentation ends with (empty:
  // the presentation's second container).
  struct step_result {
    bool frozen_only = false;
    bool restart = false;
    std::int32_t index = -1;
    // The item went into the belongings.
    bool taken = false;
    std::weak_ptr<Interface::window_t> box;
    std::shared_ptr<driver::node_t> node;
  };
  // The messages of one object's step, logged behind its presentation when
  // the context closes.
  struct step_context_t {
    std::vector<std::string> messages;
    // Replaces the messages with every variant of the text with the object's
    // name.
    void set_text(std::int32_t id, const unit::object_t& object, std::int32_t group = 2);
    void add_text(std::int32_t id, const unit::object_t& object, std::int32_t group = 2);
  };
  // One phase of the step (0 collect, 1 one object, 2 the follow-up and
  // settle, 3 the autosave); 4 is done. The main node calls it until then;
  // the input is the one a follow-up turn consumes.
  void run_floor_step(inputter::state_t& input);
  // Takes a lying item into the belongings, with its presentation.
  step_result pick_up_item(unit::litem_t& item, unit::player_unit_t& player, step_context_t& context);
  // A trap or a floor exit reached by the step: avoidance, absorption by a
  // protective item, its effect, presentation and question.
  step_result trigger_floor_object(unit::ltrap_t& object, unit::player_unit_t& player, step_context_t& context);
  // The object's skill used on the player; negative asks for a restart.
  std::int32_t use_object_skill(unit::ltrap_t& object, unit::player_unit_t& player, step_context_t& context,
                                bool fired);
  // The fall or exit question of the object.
  std::weak_ptr<Interface::window_t> ask_floor_question(unit::ltrap_t& object, unit::player_unit_t& player,
                                                        step_context_t& context,
                                                        const std::shared_ptr<driver::node_t>& node);
  using after_answer_t = std::function<void(const std::shared_ptr<driver::node_t>& node)>;
  using while_open_t =
      std::function<void(const std::shared_ptr<driver::node_t>& node, std::weak_ptr<Interface::window_t> window)>;
  // A yes/no question whose yes first shows the battle log; the after-answer
  // handler then runs either way.
  std::weak_ptr<Interface::window_t> ask_question(const std::shared_ptr<driver::node_t>& node, std::string question,
                                                  std::string yes_row, after_answer_t after_answer,
                                                  while_open_t while_open);

  // ---- the script flows of the notes the rules leave ----
  // Each distinct note becomes one script event; true when one was queued.
  static bool run_youkon_flow(system_t& world);
  static bool run_kotodama_flow(system_t& world);
  static bool run_capture_flow(system_t& world);
  // Runs one command of the player through the turn code's door (the turn
  // rules' run_command) with the player's held flag (take_held_flag).
  void run_command(unit::player_unit_t& player, inputter::state_t& input, const logic::player_command_t& command);
  // After a command: the sound when asked, the input consumed, the floor-end
  // check.
  void finish_command(inputter::state_t& input, bool with_sound);
  // The entry whose unit lies nearest to the cell beside `cell` in the
  // entry's direction; the first of equal distances; the end when empty.
  static std::vector<direction_entry_t>::const_iterator nearest_entry(const std::vector<direction_entry_t>& entries,
                                                                    stratum::point_t cell);
  // Sets the slot to a function that removes the node when it still exists.
  static void remove_on_call(std::function<void()>& slot, std::weak_ptr<suicider::node_t> node);
  // Inserts one log order per text (keyed by the current show-log serial,
  // sharing the hold) at the position; the position after them.
  static orders_t::iterator add_log_orders(const std::vector<basic_string_t>& texts, orders_t& orders,
                                           orders_t::iterator at, const std::shared_ptr<log_hold_t>& hold);

  // Set by the input when it took a key; every command clears it.
  bool key_latch = false;
  // Set when a command started.
  bool command_accepted = false;
  last_action_t last_action;
  recent_press_t recent_press;

  // The three debug text lines: the pointer line replaces the text, the
  // grid and cell lines append to it.
  void pointer_debug_text(std::string& text) const;
  void grid_line(std::string& out) const;
  void cell_line(std::string& out) const;
  // One item of a unit's item list: the separator ("" before the first item,
  // then ","), then its name. False, so that a walk visits every item.
  static bool item_list_text(std::ostream& out, const char*& separator, data::item_t& item);

  data::KEYCFG::keycfg_t& keys;
  system_t& world;
  std::vector<std::shared_ptr<debugdraw::supplier_t>> debug_lines;
  std::vector<open_window_t> open_windows;
  std::int32_t wheel_base = 0;
  double last_step_time = 0;
  std::uint32_t (&recorded_turns)[2];
  std::unique_ptr<std::pair<std::int32_t, std::int32_t>> stored_direction;
  bool ready = false;
  bool player_phase = false;
  bool open_log_request = false;
  bool no_result = true;
  bool floor_start_pending = true;
  std::int32_t mouse_hold_mode = 0;
  // The floor step's phase: 0 to 3 while it runs, 4 when done.
  std::int32_t step_state = 0;
  std::shared_ptr<lowers_t> pending_lowers;
  // Set while a question must not sound (a restored battle asking again).
  bool quiet = false;
  bool right_press_armed = false;
  std::unique_ptr<pointing_t> pointing_owner;
  pointing_t* pointing;
  target_preview_t target;
  bool auto_face_pending = false;
  float last_facing[2] = {-1.0f, -1.0f};
  bool turn_only_held = false;
  std::unique_ptr<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>> turn_only_overlay;
  std::uint8_t look_around[2] = {0, 0};
  bool diagonal_only_held = false;
  std::unique_ptr<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>> diagonal_overlay;
  // The areas of the floor step: those passed over (false) and the one
  // stood on (true).
  std::vector<std::pair<stratum::rect_t, bool>> contacts;
  double reach_time = 0;
  std::int32_t reach_dir = -1;
  std::shared_ptr<void> reach_handle;
  bool latched_input_pending = false;
  bool swallow_next = false;
  latch_t<std::uint16_t> click_latch;
  latch_t<std::uint16_t> decide_latch;
  latch_t<std::uint16_t> menu_latch;
  latch_t<std::int32_t> shortcut_latch;
  latch_t<std::int32_t> quick_use_latch;
  double idle_deadline = 0;
  std::int32_t bindings[3] = {0, 0, 0};
  // The battle input's own fields (among them the rest of a multi-step
  // player action, which the input steps), which its per-frame handler keeps.
  input_fields_t input_side;
  // The node itself, for completions that must not keep it alive.
  std::weak_ptr<main_t> self;
  std::vector<std::shared_ptr<Interface::window_t>> held_windows;

 private:
  void ask_defeat();
  void raise_win_event();
};

// Makes the main node and enters it into the world's core: weakly into the
// input container, owned by the core's registry, weakly into the tokens.
std::shared_ptr<main_t> make_main(system_t& world, const std::shared_ptr<core::core_t>& self,
                                  std::uint32_t (&main_values)[2]);

// The step context's messages as log lines behind the object's
// presentation (its end node, else the presentation's second container).
void close_step_context(system_t& world, const main_t::step_context_t& context, const main_t::step_result& result);

// The voices that open a floor when the player phase first begins: the
// voiced hostile units of a boss floor the first time it is met, else the
// active player's when the dungeon record asks for it. Marks the record.
unit::voice_requests_t floor_intro_voices(system_t& world);
void play_voice_requests(const unit::voice_requests_t& voices);

// The player's held flag for a turn: it counts only while the player has
// passive 27, and reading it without the passive clears it.
bool take_held_flag(unit::player_unit_t& player);

// The valet operations of the debug commands, one valet at a time (the
// world walks them with for_each_valet): up to level 99 within the valets'
// level limit, full HP, and the HP pushed to its display.
void raise_valet_level(system_t& world, unit::unit_t& valet);
void heal_valet(system_t& world, unit::unit_t& valet);
void show_valet_hp(system_t& world, unit::unit_t& valet);

// The world's main node is there and ready for input.
bool is_main_ready(system_t& world);

}  // namespace ostrel::battle
