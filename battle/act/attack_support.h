// Small operations the use's presentation shares with the user's move part:
// collecting the serials of crashed units, building the defeat list,
// gathering points for the camera's bounding sphere, reading the length of
// the user's motion, wording the defeat line, and the cell hit effect.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/basic_string.h"
#include "battle/act/participants.h"
#include "battle/battle_fwd.h"
#include "interface/command.h"
#include "interface/implement.h"

namespace ostrel::battle::act {

struct defeat_t;

// The byte at `offset` of a unit master row (0 for no row).
std::uint8_t unit_row_byte(const info::unitinf_t* row, std::size_t offset);
// The byte at `offset` of a skill row.
std::uint8_t skill_row_byte(const info::skillinf_t& row, std::size_t offset);

// Adds the crashed unit's serial of the record, when there is one.
void note_crash_serial(std::set<std::uint32_t>& serials, const std::unique_ptr<crash_record_t>* record);
// A record that defeated a unit not yet in `defeated` adds the unit there
// and appends its entry to the order's defeat list: a unit enters the list
// once, however many crash records name it.
void note_defeated_crash(std::set<std::uint32_t>& defeated, action_t& order,
                         const std::unique_ptr<crash_record_t>* record);

// The defeat entries of a target, of the user (holding its shared
// reference) and of a crash record (always shown late).
defeat_t make_defeat_entry(const subject_t& target, bool late);
defeat_t make_defeat_entry(const user_t& user);
defeat_t make_defeat_entry(const crash_record_t& record);

// Points for the camera's bounding sphere: (x, height, y) in cells, the
// height half of the actor's figure.
using sphere_points_t = std::vector<D3DXVECTOR3>;
void add_sphere_point_before(Interface::interface_t& facade, sphere_points_t& points, const pre_unit_t& unit);
void add_sphere_point_after(Interface::interface_t& facade, sphere_points_t& points, const pre_unit_t& unit);
// The centre of the sphere around the points; false when there is none,
// also when its centre is not a number (a none area among the points).
bool bounding_sphere_centre(const sphere_points_t& points, D3DXVECTOR3& centre);

// The four times of the user's motion (L, H, D and its length, seconds)
// and whether the motion has its points.
using motion_timing_t = Interface::implement_t::motion_timing_t;
// All zero with `skip` or an empty name; otherwise the motion of the
// user's actor, or without an actor of the figure its unit row names.
motion_timing_t motion_timing(bool skip, const basic_string_t& name, Interface::interface_t& facade,
                              const action_t& order);

// Appends the defeat line of the entry (its colour codes in the text).
void defeat_log_text(std::wstring& out, const defeat_t& entry, const action_t& order);

// Single effect 80 on every cell of the use's area, for the user.
Interface::handle_t show_cell_hit(Interface::interface_t& facade, const user_t& user, const action_t& order);

}  // namespace ostrel::battle::act
