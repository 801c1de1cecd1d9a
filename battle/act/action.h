// The order of one use of a skill, an attack or an item, and what it takes
// along: the participants, the blow and scatter records, the item pops and
// the defeat entries the presentation collects. The rules build and fill it
// while they resolve the use; running it plays the use on screen.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <deque>
#include <vector>

#include "base/basic_string.h"
#include "battle/act/order.h"
#include "battle/act/participants.h"
#include "data/info_records.h"

namespace ostrel::battle::act {

class run_context_t;

// One entry of the defeat list.
struct defeat_t {
  // Empty for entries made from crash records.
  const unit_t* participant = nullptr;
  std::uint32_t unit = 0;
  std::int32_t data_id = 0;
  const info::unitinf_t* record = nullptr;
  area_t area{0, 0, 0, 0};
  std::uint32_t kinds = 0;
  std::int32_t doa = 0;
  std::int32_t manner = 0;
  std::int32_t reason = 0;
  // The later of the two log nodes.
  bool late = false;
  // Only in the user's entry.
  std::shared_ptr<void> holder;
};

// A unit blown away by the use.
struct blow_record_t {
  std::uint32_t unit = 0;
  // Cells flown.
  float distance = 0.0f;
  stratum::point_t from{0, 0};
  stratum::point_t to{0, 0};
  // Where the actor rests at the end (kind 0).
  stratum::point_t rest{0, 0};
  // Let go of when the flight starts.
  std::shared_ptr<void> release;
  // Peak height; 0.01 or less is a flat flight.
  float height = 0.0f;
  // Seconds per cell^(2/3).
  float flight_factor = 0.0f;
  double fall = 0.0;
  // 0 stays on the floor, 3 thrown out, others removed at the end.
  std::int32_t kind = 0;
  bool strong = false;
  // A log line written when the flight ends, or empty.
  basic_string_t text;
};

// One unit thrown by a scatter.
struct scatter_entry_t {
  std::uint32_t unit = 0;
  // The throw waits for this object's end.
  std::weak_ptr<void> watched;
  std::shared_ptr<void> release;
  // Where the unit lands; none in a coordinate means none.
  stratum::point_t cell{stratum::none, stratum::none};
  std::int32_t kind = 0;
  basic_string_t text;
};

struct scatter_record_t {
  std::vector<scatter_entry_t> entries;
  // The point everything is thrown from (cells).
  stratum::float_point_t origin{0.0f, 0.0f};
};

// Where a thrown object ended up.
struct throw_record_t {
  // 1 landed, 2 broke, 3 vanished.
  std::int32_t mode = 0;
  stratum::point_t cell{0, 0};
  // Seconds in the air, at most 1; 0 for a drop at the thrower's feet.
  double flight = 0.0;
};

// The bombs a use scattered, made on the first one with the centre of the
// user's area: each bomb's serial, the use's common counter (weak), the
// bomb's own counter, its cell and two words the presentation fills.
struct bomb_list_t {
  struct entry_t {
    std::uint32_t serial = 0;
    std::weak_ptr<std::int32_t> common;
    std::shared_ptr<std::int32_t> own;
    stratum::point_t cell{0, 0};
    std::int32_t words[2] = {0, 0};
  };
  stratum::float_point_t centre{0.0f, 0.0f};
  std::vector<entry_t> entries;
};

// The item a use spent: its id, the belongings slot it came from (the rules'
// none value for an item taken off the floor) and the floor objects it used,
// held so the presentation can still show what left the floor.
struct item_use_record_t {
  std::int32_t item_id = 0;
  std::int32_t slot = 0;
  struct used_t {
    std::uint32_t serial = 0;
    std::shared_ptr<void> object;
  };
  std::vector<used_t> used;
};

// One cell of the use's area effect.
struct cell_entry_t {
  std::int32_t words[5] = {0, 0, 0, 0, 0};
};

// Who watched a use: the active player's serial and area when the order was
// made; serial 0 and an area of none values without an active player.
struct viewer_record_t {
  std::int32_t serial = 0;
  area_t area{no_value, no_value, no_value, no_value};
};
viewer_record_t viewer_record(system_t& battle);

class action_t : public busiable_t {
 public:
  // Built by the rules with the acting unit, the use's skill row, the shown
  // row (or null), the voice flags and whether the reaction always speaks.
  action_t(system_t& battle, const unit::unit_t& acting, const info::skillinf_t& skill,
           const info::skillinf_t* shown_skill, std::uint8_t voice_flags, bool always_voiced);

  // Plays the use; the handle it answers is dropped.
  void run(run_context_t& context) override;
  // The presentation of the use behind the run context's start rules.
  virtual void execute(handle_t& result, run_context_t& context);

  system_t* battle;
  std::int32_t focus_serial = 0;
  area_t focus_area{no_value, no_value, no_value, no_value};
  const area_t* focus = &focus_area;
  std::uint64_t log_key = 0;
  info::skillinf_t skill;
  const info::skillinf_t* shown_skill = nullptr;
  // Bits 0 and 1 select reaction voices; bit 1 also keeps the hit point
  // behind the motion's end.
  std::uint8_t voice_flags = 0;
  user_t user;
  // A deque, so the pointers in held_targets stay valid as targets are added.
  std::deque<subject_t> targets;
  std::vector<subject_t*> held_targets;
  std::vector<defeat_t> defeats;
  std::vector<std::uint32_t> valets;
  std::map<std::uint32_t, unit_t> others;
  std::shared_ptr<Interface::warp_t> warp;
  std::int32_t motion_number = 0;
  area_t origin_area{0, 0, 0, 0};
  // The user's area after a dash of the use.
  area_t dash_area{0, 0, 0, 0};
  std::unique_ptr<blow_record_t> blow;
  std::unique_ptr<scatter_record_t> scatter;
  std::unique_ptr<throw_record_t> throw_record;
  std::unique_ptr<item_use_record_t> item_use;
  std::unique_ptr<bomb_list_t> bombs;
  std::int32_t hit_level = 0;
  bool always_voiced = false;
  suborders_t suborders;
  // Seconds the presentation lingers (0: none).
  double linger = 0.0;
  std::map<std::int32_t, cell_entry_t> cells;
  bool rule_flag1 = false;
  bool rule_flag2 = false;
  bool camera_move = true;
  bool at_user = false;
  std::unique_ptr<std::vector<std::int32_t>> item_pops;
  Interface::effect_options_t effect_options;
  std::int32_t serial = 0;
  // The serials of the standing units when the row's flag bit 12 asks for
  // them, in unit-list order.
  std::vector<std::int32_t> witnesses;
  // Cleared when a player with passive 29 watches a row that hides the view.
  bool view_flag = true;
  // The units whose reflection the log has announced in this use.
  std::set<std::uint32_t> reflect_sources;
};

// Program-wide counters, 0 at the start: the serial stamped into the next
// warp record, and the last presentation serial handed out.
extern std::int32_t warp_serial;
extern std::int32_t presentation_serial;
// Stamps the warp record and counts on.
void stamp_warp(Interface::warp_t& warp);
// Counts on and answers the new presentation serial (a wrap to 0 goes on at 1).
std::int32_t next_presentation_serial();

}  // namespace ostrel::battle::act
