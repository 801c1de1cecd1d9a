// The parts that show the hit: marks on the targets, the table effect from
// the user (whose own times become the hit's timing points), and the
// targets' reactions and deaths. The moment of the hit is a point of the
// timing record fixed before the run; these parts place their commands
// against it on the free-running timeline.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "battle/act/motion_parts_common.h"
#include "battle/logic/range/range_effect_cells.h"
#include "interface/actor.h"
#include "interface/effect_tables.h"

namespace ostrel::battle::act {

using parts::centre_of;
using parts::facade_point_t;

// ---- hit marks -----------------------------------------------------------------------------

hitmark_t::hitmark_t(field_cursor_t& in) : mark(in.read_id()), at_user_area((in.flags & flag_bit21) != 0) {}

void hitmark_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double, timing_t&, bool) {
  if (mark == 0) return;
  Interface::interface_t& facade = *context.facade;
  const user_t& user = action.user;
  const bool at_user = at_user_area || action.at_user;
  const Interface::rect_t source = to_facade(user.area_before);
  // A lone held target gets a flash aimed at where it stood before the action; the lists below
  // mark the areas after it. A null entry or a mark at the user falls through to the lists.
  if (action.held_targets.size() == 1 && !at_user && action.held_targets.front()) {
    const subject_t& target = *action.held_targets.front();
    // For mark 52, two hits keep 52 and three hits give 50, while result_flag1 gives 51 whatever
    // the hit count.
    std::int32_t shown = mark;
    // The strong mark grades itself by the target's result.
    if (mark == 52) shown = target.result_flag1 ? 51 : target.hits < 3 ? 52 : 50;
    facade.push_after(at.second, facade.flash(shown, source, target.serial, to_facade(target.area_before)));
    return;
  }
  // When marking at the user, every entry keeps its own target's serial but takes the user's area
  // after the action.
  const auto entry_of = [&](const subject_t& target) {
    return Interface::hit_target_t{target.serial, to_facade(at_user ? user.area_after : target.area_after)};
  };
  // One effect shows one mark for its whole list, so the strong mark splits the targets by hits:
  // under three keep 52, the rest take 50. Both effects chain behind the same node, and an empty
  // half pushes nothing.
  if (mark == 52) {
    std::vector<Interface::hit_target_t> light, heavy;
    for (const subject_t* target : action.held_targets) {
      if (target) (target->hits < 3 ? light : heavy).push_back(entry_of(*target));
    }
    if (!light.empty()) facade.push_after(at.second, facade.hit_effect(52, source, light, {}));
    if (!heavy.empty()) facade.push_after(at.second, facade.hit_effect(50, source, heavy, {}));
    return;
  }
  std::vector<Interface::hit_target_t> entries;
  for (const subject_t* target : action.held_targets) {
    if (target) entries.push_back(entry_of(*target));
  }
  facade.push_after(at.second, facade.hit_effect(mark, source, entries, {}));
}

// ---- the table effect ----------------------------------------------------------------------

effect_t::effect_t(field_cursor_t& in)
    : effect(in.read_id()),
      aim(in.read_int(0x220000F1)),
      timed(in.read_bool(true)),
      from_origin((in.flags & flag_bit18) != 0),
      on_user_actor((in.flags & flag_bit24) != 0) {}

void effect_t::prepare(run_context_t& context, const action_t& action, double time, timing_t& timing) {
  // An untimed effect leaves the timing record as the other parts set it.
  if (!timed) return;
  const facade_point_t to = centre_of(from_origin ? action.origin_area : action.user.area_before);
  const Interface::effect_timing_t times =
      context.facade->effect_timing(effect, to_facade(action.user.area_before), to.first, to.second);
  const double r0 = times.time1;
  const double r1 = times.time2;
  const double r2 = times.time3;
  // At time 0 with answers 0.4, 0.6 and 1.2, point 3 becomes 0.4, point 5 becomes 1.1 and point 6
  // is at least 1.2. At time 0.2 the same answers give 0.6, -0.6 and at least 1.4.
  timing.point3 = time + r0;
  // A negative point 5 makes the damage display take its shortest time.
  timing.point5 = (r1 >= 0.0 && time == 0.0) ? r1 + 0.5 : -r1;
  // Points 6 and 7 are only ever raised, so a longer part prepared earlier keeps its end, and
  // point 7 never comes before point 6.
  if (time + r2 > timing.point6) timing.point6 = time + r2;
  if (timing.point6 > timing.point7) timing.point7 = timing.point6;
}

namespace {

using points_t = std::vector<facade_point_t>;

// The positions the effect aims at: the user, the targets, the held
// companions, or the cells of a range laid out from the user.
points_t aim_points(const effect_t& part, const action_t& action, const points_t& held) {
  const user_t& user = action.user;
  switch (static_cast<std::uint32_t>(part.aim)) {
    case 0:
    case 0x220000F1:
      return {centre_of(user.area_before)};
    case 0x220000F3: {
      points_t points;
      for (const subject_t& target : action.targets) points.push_back(centre_of(target.area_before));
      return points;
    }
    case 0x220000F4:
    case 0x220000F6:
    case 0x220000F7:
      // This is a copy, because the caller still hands its own list to the facade.
      return held;
    case 0x220000F8:
    case 0x220000FC: {
      points_t points;
      for (const subject_t* target : action.held_targets) {
        // Only held targets with bit 1 of kind_flags count here.
        if (target && (target->kind_flags & 2u) != 0) points.push_back(centre_of(target->area_before));
      }
      return points;
    }
    default:
      break;
  }
  // Any other aim is taken as a range code. The range takes each passive with its number of
  // occurrences, so one listed twice counts 2.
  std::map<const info::passiveinf_t*, std::int32_t> modifiers;
  for (const info::passiveinf_t* passive : user.variant_passives) ++modifiers[passive];
  points_t points;
  for (const stratum::point_t cell : logic::range_cells(part.aim, part.from_origin ? action.origin_area : user.area_before,
                                                        user.direction, modifiers)) {
    const stratum::float_point_t p = stratum::to_float_point(cell);
    points.push_back({p.x, p.y});
  }
  return points;
}

}  // namespace

void effect_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double, timing_t&, bool) {
  // A blow of any kind but 1 suppresses the effect, though prepare has already set its timing
  // points.
  if (action.blow && action.blow->kind != 1) return;
  Interface::interface_t& facade = *context.facade;
  // The held centres serve twice, as a possible aim and as a separate argument of the effect, so
  // they are gathered first and moved only after aim_points has read them.
  points_t held;
  for (const subject_t* target : action.held_targets) {
    if (target) held.push_back(centre_of(target->area_before));
  }
  points_t points = aim_points(*this, action, held);
  // The adjuster stays empty unless the effect is tied to the user's figure.
  Interface::implement_t::adjuster_t adjuster;
  if (on_user_actor) adjuster = facade.figure_anchor(action.user.serial);
  facade.push_after(at.second, facade.effect(effect, to_facade(action.user.area_before), action.user.direction,
                                             std::move(points), std::move(held), {}, std::move(adjuster),
                                             action.effect_options));
}

// ---- the damage display --------------------------------------------------------------------

damage_t::damage_t(field_cursor_t& in) : group(in.read_int(3)) {}

namespace {

// One run of the damage part: the reveal token made by the first reveal,
// and the counter the reactions hold until the display ends.
struct damage_run_t {
  Interface::interface_t& facade;
  const damage_t& part;
  const action_t& action;
  double time;
  const timing_t& timing;
  double d;
  std::shared_ptr<std::int32_t> counter;
  // Null until a hidden unit is met; run() uses that to tell whether a closing callback is needed.
  std::shared_ptr<std::int32_t> reveal_token;

  // A unit the rules hid is shown a quarter second before the hit.
  void reveal(const pre_unit_t& unit, const handle_t& on) {
    if (!unit.ai_flag) return;
    if (!reveal_token) reveal_token = std::make_shared<std::int32_t>(0);
    // The node already stands at the part's time, so that time is taken off: point 3 at 1.0 and
    // time 0.2 give a wait of 0.55. A hit nearer than 0.25 reveals at once.
    const double lead = std::max(0.0, timing.point3 - time - 0.25);
    facade.push_chain(on, {facade.wait(lead),
                           facade.make_show_callback(unit.serial, Interface::visibility_t{reveal_token, false, false, -1})});
  }

  void react(const pre_unit_t& unit, const pre_subject_t& subject, const handle_t& on, bool reacts, bool dies) {
    if ((part.group & 2) != 0 && subject.subject_id != -1) {
      facade.push_after(on, facade.with_actor(unit.serial, subject.subject_id, false, false));
    }
    if ((part.group & 1) != 0 && (reacts || dies)) {
      // A user hit by its own action holds the damage pose for the display's length and then
      // proceeds; other units play motion 8 and share the run's counter.
      if (unit.serial == action.user.serial) {
        facade.push_chain(on, {facade.damage_pose(unit.serial, d, nullptr), facade.wait(d), facade.proceed(unit.serial)});
      } else {
        facade.push_after(on, facade.motion(unit.serial, 8, counter, nullptr));
      }
      if (dies) {
        // The death motion has a token of its own, passed on to the callback that follows the
        // motion. The chain starts from the same node as the reaction, not behind it.
        auto token = std::make_shared<std::int32_t>(0);
        facade.push_chain(on, {facade.motion(unit.serial, 4, token, nullptr),
                               facade.actor_callback(unit.serial, std::shared_ptr<void>(token))});
      }
    }
    // Revealing does not depend on the group bits, and it waits from the same node as the
    // reaction.
    reveal(unit, on);
  }
};

void add_defeated(std::set<std::uint32_t>& dying, const crash_record_t* record) {
  // A missing record adds nothing, and the set absorbs a unit recorded more than once.
  if (record && record->defeat == 1) dying.insert(record->serial);
}

}  // namespace

void damage_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
                   bool) {
  // The list that must not be empty is the one this group walks: all targets for 0, the held ones
  // otherwise.
  if (group == 0 ? action.targets.empty() : action.held_targets.empty()) return;
  // Point 5 at 2.0 and time 0.4 give 1.6 seconds; a negative or near point 5 gives the minimum of
  // 0.5.
  const double d = timing.point5 - time > 0.5 ? timing.point5 - time : 0.5;
  double d_end = d;
  damage_run_t run{*context.facade, *this, action, time, timing, d, std::make_shared<std::int32_t>(0), nullptr};
  Interface::interface_t& facade = *context.facade;
  if (group == 0) {
    for (const subject_t& target : action.targets) run.reveal(target, at.second);
  } else {
    for (const subject_t* target : action.held_targets) {
      if (!target) continue;
      // Without a pileup chain the target's own state decides: no_reaction is overridden by a
      // crash record, and death comes from doa or that record.
      if (!target->next) {
        const bool reacts = !target->no_reaction || target->crash_record != nullptr;
        const bool dies = target->doa == 1 || (target->crash_record && target->crash_record->defeat == 1);
        run.react(*target, *target, at.second, reacts, dies);
        continue;
      }
      // A unit's defeat may be recorded on another link of the chain, so all serials are collected
      // before the first reaction is placed.
      std::set<std::uint32_t> dying;
      if (target->doa == 1) dying.insert(target->serial);
      add_defeated(dying, target->crash_record.get());
      for (const pileup_t* p = target->next.get(); p; p = p->next.get()) {
        add_defeated(dying, p->crash_record.get());
        add_defeated(dying, p->trailing.get());
      }
      run.react(*target, *target, at.second, true, dying.count(target->serial) != 0);
      for (const pileup_t* p = target->next.get(); p; p = p->next.get()) {
        // The display must outlast the latest crash: with d 0.5 and a crash at 0.8, the end moves
        // to 1.3.
        d_end = std::max(d_end, p->crash_time + d);
        // Each piled-up unit reacts a fifteenth of a second after its crash time, counted from the
        // part's node and not from the previous link.
        handle_t wait = facade.push_after(at.second, facade.wait(p->crash_time + 1.0 / 15.0));
        run.react(*p, *p, wait, true, dying.count(p->serial) != 0);
      }
    }
  }
  if (run.reveal_token) {
    // With time 0.4, point 5 at 1.5 and point 6 at 2.0, d is 1.1 and the wanted 1.75 is cut to
    // 1.025. The token's callback thus comes at least 0.075 before d has passed.
    const double shown = std::max(0.0, std::min(std::max(timing.point6 - 0.25, timing.point5), d - 0.075));
    facade.push_chain(at.second, {facade.wait(shown), facade.callback(std::shared_ptr<void>(std::move(run.reveal_token)))});
  }
  // This comes last because it moves the counter out of the run, after every reaction has taken
  // its share. It is pushed even when no reaction was placed, and waits for the latest crash's
  // display.
  facade.push_chain(at.second, {facade.wait(d_end), facade.callback(std::shared_ptr<void>(std::move(run.counter)))});
}

}  // namespace ostrel::battle::act
