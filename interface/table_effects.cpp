/*
 * Turns a table row into effects between a source and its targets. battle_screen_t::effect works
 * out the segments, parameters and scale when the command is made. The command itself, when run,
 * lets the adjuster change the segments, builds one request per segment and creates the effects,
 * with one of them audible. NaN stands for an angle or coordinate that is not known and is carried
 * through the arithmetic instead of being replaced.
 */
#include "interface/table_effects.h"

#include <cmath>
#include <climits>
#include <limits>
#include <memory>

#include "core/graphic.h"
#include "core/sound/sound.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_fade.h"
#include "effect/effect_request.h"
#include "interface/battle_screen.h"
#include "interface/describe.h"
#include "interface/effect_group.h"
#include "interface/effect_tables.h"
#include "interface/hit_marks.h"

namespace ostrel::Interface {

namespace {

constexpr float pi_f = 3.14159265f;
constexpr float table_nan = std::numeric_limits<float>::quiet_NaN();

bool not_zero(float v) { return !(v == 0.0f); }

D3DXVECTOR3 with_height(const D3DXVECTOR3& p, float lift) { return {p.x, p.y + lift, p.z}; }

// Builds the two world points of one effect. The angle runs from a to b; when the points are
// within 0.1 of each other, b is NaN or the caller asks for it, the unit direction decides
// instead. In cell axes direction 0 gives -pi/2, which points to negative y, and direction 2 gives
// 0, which points to positive x.
effect_segment_t segment(const effectinf_t& row, float ax, float ay, float bx, float by, bool use_direction,
                         std::int32_t direction, const cell_world_t& world) {
  float angle = table_nan;
  if (!use_direction && std::hypot(bx - ax, by - ay) > 0.1f) {
    angle = std::atan2(by - ay, bx - ax);
  } else if (direction >= 0 && direction <= 7) {
    angle = static_cast<float>(direction) * (pi_f / 4.0f) - pi_f / 2.0f;
  }
  // The angle is used only where a radius or end_from_start needs it, so an unknown direction does
  // no harm to a plain row.
  if (not_zero(row.start_radius) || not_zero(row.end_radius)) {
    if (not_zero(row.start_radius)) {
      ax += row.start_radius * std::cos(angle + row.start_angle);
      ay += row.start_radius * std::sin(angle + row.start_angle);
    }
    if (not_zero(row.end_radius)) {
      bx += row.end_radius * std::cos(angle + row.end_angle);
      by += row.end_radius * std::sin(angle + row.end_angle);
    }
  }
  D3DXVECTOR3 p = world(ax, ay, row.start_height * 5.0f);
  D3DXVECTOR3 q = world(bx, by, row.end_height * 5.0f);
  // The end is measured from the start point, already moved by its own radius, and b is ignored,
  // so a NaN target still gives an end if the direction is known. Dividing by the larger of cosine
  // and sine stretches the radius to a square: at 45 degrees a radius of 1 becomes about 1.414,
  // one cell along both axes. The height too counts from the start point.
  if (row.flags1 & effectinf_t::end_from_start) {
    const float k = row.end_radius / std::max(std::fabs(std::cos(angle)), std::fabs(std::sin(angle)));
    q = world(ax + k * std::cos(angle + row.end_angle), ay + k * std::sin(angle + row.end_angle), 0.0f);
    q.y = p.y + row.end_height * 5.0f;
  }
  // After the swap the source side of the segment is in the target member, which the adjuster call
  // in the command allows for.
  if (row.flags0 & effectinf_t::reversed) std::swap(p, q);
  return {p, q};
}

// The request of one segment; the mirror flips the parameters of an effect
// that faces left.
EffectRequest segment_request(const EffectRequest& base, const effectinf_t& row, const effect_segment_t& s,
                              float scale, float facing, float extra_turn) {
  EffectRequest r = base;
  // The effect is placed at the segment's target and aimed back at its source. The lift is added
  // to both ends, so it does not tilt the line between them.
  r.position = with_height(s.target, row.lift);
  r.target = with_height(s.source, row.lift);
  r.scale = scale;
  const float dx = s.target.x - s.source.x;
  const float dz = s.target.z - s.source.z;
  // When the ends share the same x and z there is no heading to compute, and the unit's facing is
  // used. The heading comes from the segment itself, before the points are pulled to the camera.
  r.direction.x = (dx == 0.0f && dz == 0.0f ? facing : std::atan2(dx, dz)) + extra_turn;
  float ignored = 1.0f;
  // Both points are pulled, but only the pull of the position may change the scale; the other
  // result is thrown away.
  graphic::pull_to_camera(r.target, ignored, 0.5f);
  graphic::pull_to_camera(r.position, r.scale, 0.5f);
  const bool mirror1 = row.flags1 & effectinf_t::param1_mirror;
  const bool mirror2 = row.flags2 & effectinf_t::param2_mirror;
  if (mirror1 || mirror2) {
    // Brings the angle into -pi up to but not including pi, so that left is simply negative:
    // 3*pi/2 becomes -pi/2 and is mirrored. A NaN angle fails the comparison and leaves the
    // parameters alone.
    const float wrapped = std::remainder(r.direction.x, 2.0f * pi_f);
    const float a = wrapped >= pi_f ? wrapped - 2.0f * pi_f : wrapped;
    if (a < 0.0f) {
      if (mirror1) {
        if (row.flags0 & effectinf_t::param1_int) {
          // Negating as unsigned avoids signed overflow; the smallest integer stays as it is. The
          // int flag must pick the same member that battle_screen_t::effect filled.
          r.param1.i = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(r.param1.i));
        } else {
          r.param1.f = -r.param1.f;
        }
      }
      if (mirror2) {
        if (row.flags0 & effectinf_t::param2_int) {
          r.param2.i = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(r.param2.i));
        } else {
          r.param2.f = -r.param2.f;
        }
      }
    }
  }
  return r;
}

// Two ids are not played as ordinary effects but get their own objects, and these need a core;
// without one nothing is created for them.
void create_segment(core::core_t* core, const EffectRequest& r) {
  if (r.id == effectinf_t::bomb_flash) {
    if (core) playBombRemove(*core, r.param1.f > 0.1f);
  } else if (r.id == effectinf_t::flying_item) {
    if (core) fly_appearance_t::create(*core, r, "ITEM005");
  } else {
    battle_group_scope_t group;
    PlayEffectDropped(r);
  }
}

// Converting a float outside the integer range is undefined, so NaN becomes 0 and large values
// stop at the limits: 2.9 gives 2 and 3e9 gives INT_MAX.
std::int32_t truncated(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace

float direction_angle(std::int32_t direction) {
  static constexpr int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  static constexpr int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  if (direction < 0 || direction > 7) return table_nan;
  // The quarter turn makes north 0. Results are not wrapped to one range: direction 6 gives 3*pi/2
  // while direction 7 gives -pi/4. segment_request wraps them where the sign matters.
  return std::atan2(static_cast<float>(dy[direction]), static_cast<float>(dx[direction])) + pi_f / 2.0f;
}

std::vector<effect_segment_t> effect_segments(const effectinf_t& row, const rect_t& source, std::int32_t direction,
                                              const std::vector<std::pair<float, float>>& targets,
                                              const std::vector<std::pair<float, float>>& points,
                                              const std::vector<cell_t>& cells, const cell_world_t& world) {
  const float fx = centre_axis(source.x0, source.x1);
  const float fy = centre_axis(source.y0, source.y1);
  std::vector<effect_segment_t> out;
  auto add = [&](float bx, float by, bool use_direction) {
    out.push_back(segment(row, fx, fy, bx, by, use_direction, direction, world));
  };
  // The first matching flag decides which list is used: the source itself, then cells, then
  // points, then targets. Only the source case always gives a segment; an empty list gives none.
  if (row.flags0 & effectinf_t::at_source) {
    add(fx, fy, true);
  } else if (row.flags1 & effectinf_t::targets_cells) {
    for (const cell_t& c : cells) {
      // INT_MIN marks a coordinate without a value and becomes NaN, which makes segment fall back
      // to the unit direction.
      add(c.x == INT_MIN ? table_nan : static_cast<float>(c.x), c.y == INT_MIN ? table_nan : static_cast<float>(c.y),
          false);
    }
  } else if (row.flags1 & effectinf_t::targets_points) {
    for (const auto& [x, y] : points) add(x, y, false);
  } else {
    for (const auto& [x, y] : targets) add(x, y, false);
  }
  return out;
}

handle_t battle_screen_t::effect(std::int32_t effect_id, rect_t source, std::int32_t direction,
                                 std::vector<float_point_t> targets, std::vector<float_point_t> points,
                                 std::vector<cell_t> cells, adjuster_t adjuster, effect_options_t options) {
  // Described first, since the arguments are moved from later. Without a row or a world mapping
  // the command still carries this line but has no action.
  std::string line = describe("effect", effect_id, source, direction, targets, points, cells, adjuster, options);
  const effectinf_t* row = effectinf_t::find(effect_id);
  if (!row || !point_to_world_) return make_command(std::move(line), {});
  const float fx = centre_axis(source.x0, source.x1);
  const float fy = centre_axis(source.y0, source.y1);
  float to_x = fx;
  float to_y = fy;
  float best = std::numeric_limits<float>::infinity();
  for (const auto& [x, y] : targets) {
    const float d = (x - fx) * (x - fx) + (y - fy) * (y - fy);
    // The strict comparison keeps the earlier of two equally near targets and skips NaN distances.
    // With no targets the timing is taken from the source to itself.
    if (d < best) {
      best = d;
      to_x = x;
      to_y = y;
    }
  }
  const effect_timing_t timing = Interface::effect_timing(effect_id, source, to_x, to_y);
  auto segments = effect_segments(*row, source, direction, targets, points, cells, point_to_world_);

  EffectRequest base;
  base.id = row->effect;
  float p1 = row->param1;
  const bool player = (row->flags1 & effectinf_t::param1_player) || (row->flags2 & effectinf_t::param1_player_too);
  // The order sets the precedence: zero wins over the player's id, that over the travel time, and
  // the row's own value is used last.
  if (row->flags1 & effectinf_t::param1_zero) {
    p1 = 0.0f;
  } else if (player) {
    p1 = static_cast<float>(player_data_id_ ? player_data_id_() : 0);
  } else if (row->flags0 & effectinf_t::param1_from_travel) {
    p1 = static_cast<float>(timing.travel);
  }
  if (row->flags0 & effectinf_t::param1_int) {
    base.param1.i = truncated(p1);
  } else {
    base.param1.f = p1;
  }
  if (row->flags0 & effectinf_t::param2_int) {
    base.param2.i = truncated(row->param2);
  } else {
    base.param2.f = row->param2;
  }
  const float width = static_cast<float>(source.x1 - source.x0);
  const float scale = row->scale * ((row->flags0 & effectinf_t::scale_by_width) ? width : 1.0f);
  const float extra_turn = (row->flags1 & effectinf_t::face_back) ? pi_f : 0.0f;
  const float facing = direction_angle(direction);
  // The command keeps its own copy of the row, but the core is a raw pointer that has to outlive
  // the command.
  const effectinf_t record = *row;
  core::core_t* core = core_;
  return make_command(std::move(line), [record, base, scale, extra_turn, facing, core,
                                        segments = std::move(segments), adjuster = std::move(adjuster)]() mutable {
    if (adjuster) {
      const bool reversed = record.flags0 & effectinf_t::reversed;
      for (effect_segment_t& s : segments) adjuster(reversed ? s.target : s.source);
    }
    // The index arithmetic below relies on at least one request.
    if (segments.empty()) return;
    std::vector<EffectRequest> requests;
    requests.reserve(segments.size());
    for (const effect_segment_t& s : segments) {
      requests.push_back(segment_request(base, record, s, scale, facing, extra_turn));
    }
    // Only one effect of the command plays its starting sound.
    const bool last_first = record.flags1 & effectinf_t::last_first;
    // With three segments, last_first creates 2 aloud and then 1 and 0 silently; otherwise 1 and 2
    // are created silently and 0 follows aloud once the silent scope has closed.
    const std::size_t loud = last_first ? requests.size() - 1 : 0;
    if (last_first) create_segment(core, requests[loud]);
    if (requests.size() > 1) {
      sound::volume_scope_t silent(0.0f);
      if (last_first) {
        // The index drops before the body runs, so the loop starts at the last but one and ends
        // with 0 without wrapping the unsigned counter.
        for (std::size_t i = requests.size() - 1; i-- > 0;) create_segment(core, requests[i]);
      } else {
        for (std::size_t i = 1; i < requests.size(); ++i) create_segment(core, requests[i]);
      }
      first_effect_update();
    }
    if (!last_first) create_segment(core, requests[loud]);
  });
}

}  // namespace ostrel::Interface
