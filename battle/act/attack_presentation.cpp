// The presentation of one use: in the frame the order list runs, every
// command of the use is laid out on the two timelines of a stage (the first
// follows the actors' queue, the second runs beside it). The opening moves
// the camera, turns the user and flashes the skill; the user's motion fills
// the timing record the parts, reactions and sub-orders are placed by; the
// wrap-up writes the defeats and sets up the waits that hold later orders
// back until the use has played.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/attack_support.h"
#include "battle/act/blow_scatter.h"
#include "battle/act/death.h"
#include "battle/act/motion_table.h"
#include "battle/act/push_shapes.h"
#include "battle/act/run_context.h"
#include "battle/options.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/text_args.h"
#include "host/gpu/x/d3dx_math.h"
#include "host/text/text.h"

namespace ostrel::battle::act {

namespace {

// The code tests motion_skip and motion_attack directly: a skip leaves the user unturned and
// starts from an empty timing record, and an attack lets the user's voice play without a
// follow-up. The two follow numbers are looked up in the motion table for a blow.
constexpr std::int32_t motion_attack = 0x23000001;
constexpr std::int32_t motion_skip = 0x23000005;
constexpr std::int32_t motion_follow = 0x23000003;
constexpr std::int32_t motion_follow_strong = 0x23000008;
// Being NaN, this compares unequal even to itself, so a test for it needs std::isnan rather than
// ==.
constexpr float unset_height = std::numeric_limits<float>::quiet_NaN();
constexpr const wchar_t* friendly_colour = L"[80ffff]";

// Tests bit 0 alone, which is narrower than the `& 0xFF` tests further down: a kind of 0x02 is no
// player unit here, yet its defeat line is still written in the friendly wording.
bool is_player_unit(std::uint32_t kind_flags) { return (kind_flags & 1u) != 0; }

// Everything the two halves of the presentation share.
struct presentation_t {
  // Members are initialised in declaration order, so facade has to stay declared before stage,
  // which takes its address. The order and the context are held by reference and must outlive this
  // object.
  presentation_t(action_t& order, run_context_t& context, const handle_t& start)
      : order(order),
        context(context),
        facade(*context.facade),
        stage(&facade, start, timeline_t::callback_at(facade, start)),
        shown(order.shown_skill ? *order.shown_skill : order.skill),
        focus_area(to_facade(*order.focus)),
        focus_serial(order.focus_serial) {}

  action_t& order;
  run_context_t& context;
  Interface::interface_t& facade;
  stage_t stage;
  // Stands for the use being in progress. Commands receive weak references to it, and wrap_up
  // finally moves it into the callback at point7, after which this member is empty.
  std::shared_ptr<std::int32_t> token = make_token();
  // The camera choices read their flags from this row, while the flash reads them from
  // order.skill; the two differ when the order carries a shown_skill.
  const info::skillinf_t& shown;
  // The place the camera returns to once the use has played.
  Interface::rect_t focus_area;
  std::int32_t focus_serial;
  // Keeps the last camera case in camera_and_voices from setting the return again when the opening
  // or the framing of the hit has done so.
  bool return_set = false;
  const motion_t* motion = nullptr;
  // Found only for an order with a blow; its name then takes precedence over that of motion.
  const motion_t* followup = nullptr;
  basic_string_t motion_name;
  timing_t timing;
  bool prepared = false;

  // Returns the masked byte, not a bool: a set bit 0x20 comes back as 32, so compare with zero and
  // not with one. An offset beyond the row yields 0.
  std::uint8_t skill_bit(std::size_t offset, std::uint8_t mask) const {
    return skill_row_byte(order.skill, offset) & mask;
  }
  std::uint8_t shown_bit(std::size_t offset, std::uint8_t mask) const { return skill_row_byte(shown, offset) & mask; }
  std::uint8_t user_bit(std::size_t offset, std::uint8_t mask) const {
    return unit_row_byte(order.user.data, offset) & mask;
  }
  // O1 and O2 are read from the stage at each call rather than cached, because stage.wait_until is
  // called between uses of them.
  handle_t O1() const { return stage.first.origin; }
  handle_t O2() const { return stage.second.origin; }
  handle_t S(double t) { return stage.second.at(t); }
  handle_t F(double t) { return stage.first.at(t); }

  // Only records the return in the run context and pushes no command. It copies focus_area and
  // focus_serial, so choose_focus has to run before it.
  void set_camera_return() {
    context.camera_area = focus_area;
    context.camera_param = focus_serial;
    context.camera_pending = true;
    return_set = true;
  }
  // The camera to the centre of the sphere around the points; false when
  // there is no sphere.
  bool follow_sphere(const handle_t& at, const sphere_points_t& points) {
    D3DXVECTOR3 centre;
    if (!bounding_sphere_centre(points, centre)) return false;
    // The points carry height in y, so the ground pair x and z is passed first and the height
    // last.
    facade.push_chain(at, {facade.make_unfocus_callback(), facade.camera_follow(centre.x, centre.z, 0, centre.y)});
    return true;
  }

  void note_participants();
  void collect_defeats();
  void choose_focus();
  void opening();
  void fill_timing();
  void place_user_motion();
  void camera_and_voices();
  void reactions();
  void defeats();
  void wrap_up();
};

// Stamps the warp and asks the run context for the start of the use.
handle_t start_use(action_t& order, run_context_t& context) {
  // This runs while the arguments of presentation_t's constructor are evaluated, so the warp is
  // stamped and the start is fixed before any stage exists. The chain id is passed on only when
  // the user's row has the 0x40 bit; otherwise 0 goes in its place.
  std::vector<std::uint32_t> serials;
  serials.reserve(order.targets.size());
  for (const subject_t& target : order.targets) serials.push_back(target.serial);
  if (order.warp) stamp_warp(*order.warp);
  const bool chained = (unit_row_byte(order.user.data, 0x45) & 0x40u) != 0;
  return context.start_action(order.user.serial, serials, chained ? order.user.chain_id : 0, order.warp != nullptr);
}

void presentation_t::note_participants() {
  order.held_targets.reserve(order.held_targets.size() + order.targets.size());
  for (subject_t& target : order.targets) {
    // Stores pointers to elements of order.targets, so that container must keep its elements in
    // place until wrap_up has read them. A target with one hit, or with result_flag2 set, is left
    // out.
    if (target.hits >= 2 && !target.result_flag2) order.held_targets.push_back(&target);
  }
}

// Calls `visit` with every crash record of the targets' chains, in order.
template <typename Visit>
void for_each_crash(const action_t& order, Visit visit) {
  for (const subject_t& target : order.targets) {
    // Passes the address of the owning pointer and not the record, so visitors also get empty ones
    // and have to check for them.
    visit(&target.crash_record);
    for (const pileup_t* p = target.next.get(); p; p = p->next.get()) {
      visit(&p->crash_record);
      visit(&p->trailing);
    }
  }
}

// Walks the crash records twice. The first walk gathers the serials needed to decide whether a
// target's entry is late; the second adds crashed units that are not targets already listed. If
// target 7 is down and a crash record also names 7, the target's entry is made with late set, and
// the record adds nothing.
void presentation_t::collect_defeats() {
  order.defeats.reserve(order.defeats.size() + order.targets.size() + 1);
  std::set<std::uint32_t> crashed;
  for_each_crash(order, [&](const std::unique_ptr<crash_record_t>* r) { note_crash_serial(crashed, r); });
  std::set<std::uint32_t> listed;
  for (const subject_t& target : order.targets) {
    // A target with a positive dead_reason is listed even when its doa is 0.
    if (target.doa == 0 && target.dead_reason <= 0) continue;
    const bool late = crashed.count(target.serial) != 0 || target.crash_record || target.next;
    order.defeats.push_back(make_defeat_entry(target, late));
    listed.insert(target.serial);
  }
  for_each_crash(order, [&](const std::unique_ptr<crash_record_t>* r) { note_defeated_crash(listed, order, r); });
  if (order.user.doa != 0) order.defeats.push_back(make_defeat_entry(order.user));
}

// A player unit as the user wins outright. Otherwise the loops overwrite the focus as they go, so
// the last player target beats any player among the others, and without either the order's own
// focus stands. The areas are those after the use, since the camera returns there at its end.
void presentation_t::choose_focus() {
  if (is_player_unit(order.user.kind_flags)) {
    focus_area = to_facade(order.user.area_after);
    focus_serial = static_cast<std::int32_t>(order.user.serial);
    return;
  }
  for (const auto& [serial, other] : order.others) {
    if (!is_player_unit(other.kind_flags)) continue;
    focus_area = to_facade(other.area_after);
    focus_serial = static_cast<std::int32_t>(other.serial);
  }
  for (const subject_t& target : order.targets) {
    if (!is_player_unit(target.kind_flags)) continue;
    focus_area = to_facade(target.area_after);
    focus_serial = static_cast<std::int32_t>(target.serial);
  }
}

// Reads motion, which execute must have looked up already, but runs before fill_timing, so neither
// followup nor the timing record is filled yet.
void presentation_t::opening() {
  user_t& user = order.user;
  if (user.ai_flag) facade.push_after(O2(), facade.show(user.serial, std::weak_ptr<void>(token)));
  if (user.conditions_changed) {
    // Cleared before the push so that the same change is not sent a second time.
    user.conditions_changed = false;
    facade.push_after(O2(), facade.actor_condition(user.serial, user.conditions, user.condition_extras));
  }

  const double pause = 0.3;
  const Interface::rect_t user_area = to_facade(user.area_before);
  // The first matching camera case wins, so the order of the tests is a priority: a user who is a
  // player unit first, then the shown skill's framing, then a camera move still held by the
  // context.
  if (is_player_unit(user.kind_flags)) {
    facade.push_chain(O2(), {facade.make_unfocus_callback(), facade.camera_to_cell(user_area, user.serial, unset_height)});
    // The camera is already going to the user, so a return left pending in the context is dropped.
    context.camera_pending = false;
  } else if (shown_bit(0x56, 0x02)) {
    if (order.camera_move) {
      bool framed = false;
      // The sphere is left to camera_and_voices when bit 0x04 is also set, since that bit frames
      // the hit later from the areas after the use.
      if (shown_bit(0x57, 0x20) && !shown_bit(0x56, 0x04)) {
        sphere_points_t points;
        points.reserve(order.targets.size() + 1);
        add_sphere_point_before(facade, points, user);
        for (const subject_t& target : order.targets) add_sphere_point_before(facade, points, target);
        framed = follow_sphere(O2(), points);
      }
      if (!framed) {
        // Without a sphere the camera aims at half the user's height: 1.8 gives 0.9.
        const float height = facade.motion_speeds(user.serial).height * 0.5f;
        facade.push_chain(O2(), {facade.make_unfocus_callback(), facade.camera_to_cell(user_area, user.serial, height)});
      }
    } else {
      facade.push_chain(O2(), {facade.make_unfocus_callback(), facade.wait(0.0)});
    }
    stage.wait_until(pause);
    set_camera_return();
  } else if (context.flush_camera(O2())) {
    stage.wait_until(pause);
  } else if (shown_bit(0x51, 0x04) && user_bit(0x47, 0x10)) {
    const auto player = std::find_if(order.targets.begin(), order.targets.end(),
                                     [](const subject_t& t) { return is_player_unit(t.kind_flags); });
    // With no player among the targets this case pushes nothing, and the cases after it are not
    // tried either.
    if (player != order.targets.end()) {
      facade.push_chain(O2(), {facade.make_unfocus_callback(),
                               facade.camera_to_cell(to_facade(player->area_before), player->serial, 0.0f)});
      set_camera_return();
    }
  } else if (shown_bit(0x52, 0x04)) {
    facade.push_after(O2(), facade.make_unfocus_callback());
    context.camera_pending = false;
  }

  if (order.warp) context.hold(O2(), user.serial, order.warp);

  if (order.motion_number != motion_skip) {
    facade.push_after(O2(), facade.with_actor(user.serial, user.direction, !is_player_unit(user.kind_flags), false));
    if (user.rule_flag && user_bit(0x46, 0x08)) stage.wait_until(pause);
  }

  // Any one of these rules out both the flash and the 0.75 wait that goes with it, as well as the
  // voice tied to flash 11.
  if (order.blow || (motion && motion->has_valets_flash) || skill_bit(0x56, 0x08) || context.hold_token) return;
  // Zero means no flash. Flash 10 is tested first and wins when bits for both are set; flash 11
  // also needs bit 0x02 of byte 0x55 to be clear.
  std::int32_t flash = 0;
  if (skill_bit(0x55, 0x04) || skill_bit(0x54, 0x01)) {
    flash = 10;
  } else if ((skill_bit(0x55, 0x01) || skill_bit(0x51, 0x10)) && !skill_bit(0x55, 0x02)) {
    flash = 11;
    if (skill_bit(0x50, 0x80) && !user.no_voice) {
      facade.push_after(O2(), facade.voice(static_cast<std::uint32_t>(user.data_id), 8, {}));
    }
  }
  if (flash == 0) return;
  facade.push_after(O2(), facade.flash(flash, user_area, user.serial, user_area));
  stage.wait_until(0.75);
}

// Works in three stages: the motion's own times, their shift when a blow flies, and the
// adjustments by motion->prepare. The lines after prepare restore the order of the points, so they
// have to stay behind it.
void presentation_t::fill_timing() {
  const std::uint32_t data_id = static_cast<std::uint32_t>(order.user.data_id);
  if (order.blow) {
    const std::int32_t code = order.motion_number == motion_skip ? motion_skip
                              : order.blow->strong               ? motion_follow_strong
                                                                 : motion_follow;
    followup = find_motion(motion_id(static_cast<std::uint32_t>(code), data_id));
  }
  // A table entry's name is taken even if empty; the fallback name is for the case where neither
  // lookup found an entry.
  motion_name = followup ? followup->name : motion ? motion->name : basic_string_t("ATTACK0");

  const motion_timing_t k = motion_timing(order.motion_number == motion_skip, motion_name, facade, order);
  timing.point1 = k.l_time;
  timing.point3 = k.h_time;
  timing.point5 = k.d_time;
  timing.point6 = k.length;
  timing.extra = k.has_points;
  timing.point2 = 0.0;
  // The later of the two times, so gap below is never negative: h_time 0.6 and d_time 0.8 give
  // point4 0.8 and gap 0.2.
  timing.point4 = std::max(k.d_time, k.h_time);
  timing.lead = 0.0;
  timing.point7 = k.length;
  timing.gap = timing.point4 - k.h_time;
  timing.move_time = 0.0;
  timing.stepping = false;
  timing.delay.reset();

  if (motion || followup) order.serial = next_presentation_serial();

  if (followup) {
    // The flight of the blown unit: about a tenth of a second for the
    // first cells, growing more slowly after.
    const double over = std::max(0.0, static_cast<double>(order.blow->distance) - 1.0);
    // A distance of 1 gives 0.17 s, the flight factor having no part in it. A distance of 9 gives
    // 8 to the power 2/3, which is 4, so a factor of 0.1 makes 0.4 + 0.17 = 0.57 s.
    const double w = (over > 0.0 ? std::pow(over, 2.0 / 3.0) * order.blow->flight_factor : 0.0) + 0.17;
    // point2 becomes the moment the flight starts and the other points move to its arrival: with
    // l_time 0.5 and w 0.17 they stand at 0.67.
    timing.point2 = k.l_time;
    timing.point1 = timing.point3 = timing.point5 = timing.point4 = timing.lead = k.l_time + w;
    timing.move_time = w;
    // A motion shorter than the flight is stretched, so point6 never lies before the arrival at
    // point1.
    timing.point6 = std::max(timing.point1 + std::ldexp(1.0, -52), k.length);
    timing.point7 = std::max(timing.point6, k.length);
  }

  // With a follow-up, the table motion takes part only if the blow's kind is not zero.
  prepared = motion && (!followup || order.blow->kind != 0);
  // Unless bit 0x02 is set, point5 may not pass point6. This comes before prepare, which can still
  // change the record.
  if ((order.voice_flags & 0x02) == 0) timing.point5 = std::min(timing.point5, timing.point6);
  if (prepared) motion->prepare(context, order, timing, prepared);

  // Puts point5 at least one representable step after point3, so that the two never share a time.
  // point4 and lead are derived from it again, as prepare may have moved the points they were
  // built on.
  timing.point5 = std::max(timing.point5, std::nextafter(timing.point3, std::numeric_limits<double>::infinity()));
  timing.point4 = std::max(timing.point5, timing.point3);
  // For a blow the flight is taken out again: with point2 0.5, point3 0.67 and point5 just above
  // 0.67, lead comes to about 0.5, the start of the flight.
  timing.lead = followup ? timing.point5 - timing.point3 + timing.point2 : timing.point5;

  if (!order.cells.empty()) {
    facade.push_chain(S(timing.point3), {show_cell_hit(facade, order.user, order), facade.sound("ef228", 1.0)});
  }
  if (order.motion_number == motion_skip) facade.push_after(S(timing.point2), facade.sound("ef014", 1.0));
}

// Needs the name and times from fill_timing. The user's pose goes on the first timeline, whose
// waits hold the actors' queue.
void presentation_t::place_user_motion() {
  if (motion_name.empty()) return;
  const user_t& user = order.user;
  const std::string name(motion_name.view());
  const bool strong = order.hit_level >= 2;
  // fill_timing clears the delay just before motion->prepare, so one found here was left by
  // prepare.
  if (const std::shared_ptr<timing_t::delay_t> delay = timing.delay) {
    if (!delay->motion.empty()) {
      facade.push_after(O1(), facade.pose(user.serial, std::string(delay->motion.view()), false, {}, delay->duration));
    }
    // The main pose is chained behind a wait of the same duration as the delay's motion, so it
    // begins when that motion's time is up.
    facade.push_chain(O1(), {facade.wait(delay->duration),
                             facade.pose(user.serial, name, strong, {}, timing.stepping ? 0.0 : delay->start)});
    return;
  }
  facade.push_after(O1(), facade.pose(user.serial, name, strong, {}, timing.stepping ? 0.0 : timing.point7));
}

void presentation_t::camera_and_voices() {
  // Run only for a motion that went through prepare, since it is placed by the timing record
  // prepare was given.
  if (prepared) motion->run(stage, context, order, timing, followup != nullptr);

  if (shown_bit(0x56, 0x04)) {
    // The camera starts 0.2 s ahead of point3 but not before the stage's zero: 0.9 gives 0.7, and
    // 0.1 gives 0.
    const handle_t at = S(std::max(0.0, timing.point3 - 0.2));
    if (order.camera_move) {
      bool framed = false;
      if (shown_bit(0x57, 0x20)) {
        sphere_points_t points;
        points.reserve(order.targets.size() + 1);
        const stratum::float_point_t origin = stratum::rect_centre(order.origin_area);
        // The sphere here spans the origin area at ground height and the targets where they end
        // up; the opening's sphere uses the user and the targets where they began.
        points.emplace_back(origin.x, 0.0f, origin.y);
        for (const subject_t& target : order.targets) add_sphere_point_after(facade, points, target);
        framed = follow_sphere(at, points);
      }
      if (!framed) {
        facade.push_chain(at, {facade.make_unfocus_callback(),
                               facade.camera_to_cell(to_facade(order.origin_area), 0, unset_height)});
      }
    } else {
      facade.push_chain(at, {facade.make_unfocus_callback(), facade.wait(0.0)});
    }
    set_camera_return();
  }
  if (shown_bit(0x57, 0x08) && !return_set) {
    facade.push_after(O2(), facade.make_unfocus_callback());
    set_camera_return();
  }

  const user_t& user = order.user;
  if (!user.no_voice && (followup || order.motion_number == motion_attack)) {
    // point2 is the start of the flight for a blow. Otherwise fill_timing leaves it at 0, unless
    // prepare moves it.
    facade.push_after(S(timing.point2), facade.voice(static_cast<std::uint32_t>(user.data_id), 5, {}));
  }
  for (const subject_t& target : order.targets) {
    play_reaction_voices(facade, target, 0.0, order, timing, stage);
    for (const pileup_t* p = target.next.get(); p; p = p->next.get()) {
      // Units further down the pile-up react later, each shifted by its own crash_time, while the
      // target itself has no offset.
      play_reaction_voices(facade, *p, p->crash_time, order, timing, stage);
    }
  }
  play_reaction_voices(facade, user, 0.0, order, timing, stage);

  if (order.blow) play_blow(*order.blow, facade, stage, timing, order.log_key);
  if (order.scatter) play_scatter(*order.scatter, facade, stage, timing, order.log_key);
  if (order.item_pops) {
    play_item_pops(*order.item_pops, facade, stage, user.area_before, skill_bit(0x55, 0x08) != 0);
  }
}

// Relies on present_hit returning whether a target had something to show. The results of the user
// and the others are ignored, so they do not affect the spoken line below.
void presentation_t::reactions() {
  int shown_count = 0;
  int silent_count = 0;
  for (const subject_t& target : order.targets) {
    if (target.present_hit(facade, stage, timing, order)) {
      ++shown_count;
    } else {
      ++silent_count;
    }
  }
  order.user.present_hit(facade, stage, timing, order);
  for (const auto& [serial, other] : order.others) other.present_hit(facade, stage, timing, order);

  const user_t& user = order.user;
  const bool plain_miss = std::any_of(order.targets.begin(), order.targets.end(),
                                      [](const subject_t& t) { return t.hits <= 1 && !t.quiet; });
  // Spoken when no target showed anything and at least one of them is a plain miss, meaning at
  // most one hit and not quiet. A single target that did show a hit suppresses it.
  if (silent_count > 0 && shown_count == 0 && user.data && user_bit(0x46, 0x20) && plain_miss && !user.no_voice) {
    facade.push_after(S(timing.point6), facade.speak_list({{user.data_id, 0, 3}}, user.speech_options));
  }

  run_suborders(order.suborders, facade, stage, timing);
}

// Makes two passes, player units first. Their death motions are chained one behind another on the
// first timeline, while the other units are hidden from separate nodes and may overlap.
void presentation_t::defeats() {
  if (order.defeats.empty()) return;
  handle_t n1 = S(timing.point4);
  handle_t n2 = S(timing.point7);
  // Starts at the latest of the three points, so a player's death motion follows both the hit and
  // the end of the use.
  handle_t n3 = F(std::max({timing.point6, timing.point4, timing.point7}));
  const auto log_line = [&](const defeat_t& entry, const std::wstring& text) {
    // Taken by reference so that the shared node moves on with each line; lines of the same kind
    // thus appear in list order, early ones from point4 and late ones from point7.
    handle_t& node = entry.late ? n2 : n1;
    node = facade.push_after(node, facade.log(order.log_key, host::text::wide_to_cp932(text)));
  };
  const auto friendly_line = [](const defeat_t& entry) {
    return text_args_t(139, 0).set_unit_name(entry.data_id, friendly_colour).message();
  };

  for (const defeat_t& entry : order.defeats) {
    if (!is_player_unit(entry.kinds)) continue;
    log_line(entry, friendly_line(entry));
    // A separate token for each unit ties its motion, which gets a weak reference, to the actor
    // callback that is handed the token itself.
    const std::shared_ptr<std::int32_t> death = make_token();
    n3 = facade.push_after(n3, facade.motion(entry.unit, 5, std::weak_ptr<void>(death), {}));
    n3 = facade.push_after(n3, facade.actor_callback(entry.unit, death));
  }

  bool hostile_down = false;
  for (const defeat_t& entry : order.defeats) {
    if (is_player_unit(entry.kinds)) continue;
    if (entry.doa == 1 && ((entry.kinds >> 8) & 0xFFu) != 0) hostile_down = true;
    const std::shared_ptr<std::int32_t> death = make_token();
    // Copied before log_line can advance n1, so the unit is hidden alongside its own line and not
    // after it.
    handle_t n = n1;
    bool instant = false;
    if (entry.reason != 0) {
      // A unit with a reason gets no log line and no sound here; it leaves on the first timeline
      // at point4.
      n = F(timing.point4);
    } else if (entry.doa == no_value) {
      instant = true;
    } else {
      if ((unit_row_byte(entry.record, 0x45) & 0x40u) == 0) {
        std::wstring text;
        if ((entry.kinds & 0xFFu) != 0) {
          text = friendly_line(entry);
        } else {
          defeat_log_text(text, entry, order);
        }
        log_line(entry, text);
      }
      if (entry.data_id == 1011) {
        const std::string sound(data::text_t::instance().find(0, 375).view());
        const double volume = data::config_t::instance().get_float(151, 1.0f);
        facade.push_after(n, facade.se(sound, volume));
        // Entries made from crash records have no participant and therefore no area before the
        // use, so the flash is left out for them.
        if (entry.participant) {
          const Interface::rect_t area = to_facade(entry.participant->area_before);
          facade.push_chain(n, {facade.wait(0.1), facade.flash(45, area, entry.unit, area)});
        }
      }
    }
    dead_flags_t flags;
    // A null record reads as zero, which leaves both flags false.
    flags.wait_dead = (unit_row_byte(entry.record, 0x46) & 0x04u) != 0;
    flags.short_dead = (unit_row_byte(entry.record, 0x45) & 0x20u) != 0;
    play_dead_to_hide(facade, n, entry.unit, entry.data_id, entry.area, (entry.kinds & 0xFFu) != 0,
                      (entry.kinds & 0x400u) != 0, instant, death, entry.reason, flags);
  }

  const user_t& user = order.user;
  if (hostile_down && is_player_unit(user.kind_flags) && user_bit(0x46, 0x20) && !user.no_voice) {
    facade.push_after(S(timing.point7), facade.speak_list({{user.data_id, 0, 2}}, {}));
  }
}

// Has to come last: it gives up the token, and its waits depend on the final times. The barriers
// are kept in the run context, where later orders find them.
void presentation_t::wrap_up() {
  if (context.hold_token) context.release_hold(S(timing.point7));

  // While the token lives the fast-forward key waits; with the skip
  // allowed the use may be skipped as a whole, else only its last 0.2 s.
  if (options::skip_enable != 0) {
    facade.push_after(O2(), facade.push_weak(token));
  } else {
    std::shared_ptr<std::int32_t> skip = make_token();
    facade.push_after(O2(), facade.push_weak(skip));
    // The callback takes over the skip token, tying it to a time 0.2 s after the later of point5
    // and point7.
    facade.push_after(S(std::max(timing.point5, timing.point7) + 0.2), facade.callback(std::shared_ptr<void>(std::move(skip))));
  }

  const user_t& user = order.user;
  // Stored in the context at once but still filled below through the shared pointer, so the
  // context sees the later additions too.
  auto barrier = std::make_shared<driver::stopper_t>();
  context.barrier = barrier;
  // Must be taken before the token is moved into the callback below; from the emptied member the
  // waits would get a reference to nothing.
  const std::weak_ptr<void> weak_token(token);
  barrier->watched.push_back(facade.push_after(O1(), facade.unit_wait(user.serial, weak_token)));
  for (const subject_t& target : order.targets) {
    barrier->watched.push_back(facade.push_after(O1(), facade.unit_wait(target.serial, weak_token)));
  }
  const handle_t end = facade.push_after(F(timing.point7), facade.callback(std::shared_ptr<void>(std::move(token))));
  barrier->watched.push_back(end);

  if ((user.kind_flags & 0xFFu) != 0 && !motion_name.empty()) {
    auto second = std::make_shared<driver::stopper_t>();
    context.second_barrier = second;
    // With lead 0.9 and point7 1.1, the second barrier stands at 1.3, or at 0.905 for a warp,
    // which hardly holds it back at all.
    const double t2 = order.warp ? timing.lead + 0.005 : std::max(timing.point7, timing.lead + 0.4);
    // The callback carries no token; it is there to give the barrier a node at t2 to watch.
    second->watched.push_back(facade.push_after(F(t2), facade.callback(std::shared_ptr<void>())));
  }

  if (skill_bit(0x52, 0x08) && std::any_of(order.held_targets.begin(), order.held_targets.end(), [](const subject_t* t) {
        return t && is_player_unit(t->kind_flags);
      })) {
    facade.push_after(end, facade.reset_counter());
  }

  // Needed only when point5 lies beyond the end of the use, say 1.2 against 1.0. The held targets
  // then wait on a token of their own until point5, and the barrier watches that as well.
  if (!order.held_targets.empty() && timing.point5 > timing.point7) {
    std::shared_ptr<std::int32_t> held = make_token();
    for (const subject_t* target : order.held_targets) {
      if (!target) continue;
      barrier->watched.push_back(facade.push_after(O1(), facade.unit_wait(target->serial, std::weak_ptr<void>(held))));
    }
    barrier->watched.push_back(
        facade.push_after(F(timing.point5), facade.callback(std::shared_ptr<void>(std::move(held)))));
  }

  // Runs on past the end of the use, to 1.7 for point7 1.2 and linger 0.5. Its nodes are not added
  // to the barrier.
  if (order.linger > 0.0) {
    std::shared_ptr<std::int32_t> linger = make_token();
    facade.push_after(O1(), facade.odd(std::weak_ptr<void>(linger)));
    facade.push_after(S(timing.point7 + order.linger), facade.callback(std::shared_ptr<void>(std::move(linger))));
  }

  if (order.warp) {
    std::shared_ptr<std::int32_t> warp = make_token();
    facade.actor_container()->push(facade.watch2(std::weak_ptr<void>(warp)));
    // Ends the watch half a second before point7, but at least 0.1 s after point5: with point7
    // 2.0, a point5 of 0.6 gives 1.5 and one of 1.6 gives 1.7.
    facade.push_after(S(std::max(timing.point5 + 0.1, timing.point7 - 0.5)),
                      facade.callback(std::shared_ptr<void>(std::move(warp))));
  }
}

}  // namespace

// The order of these calls matters: opening reads the motion and the focus, everything from
// place_user_motion on reads the timing, and wrap_up gives the token away. The origin is read
// last, after all waits have been laid out.
void action_t::execute(handle_t& result, run_context_t& context) {
  presentation_t p(*this, context, start_use(*this, context));
  p.motion = find_motion(motion_id(static_cast<std::uint32_t>(motion_number), static_cast<std::uint32_t>(user.data_id)));
  p.note_participants();
  p.collect_defeats();
  p.choose_focus();
  p.opening();
  p.fill_timing();
  p.place_user_motion();
  p.camera_and_voices();
  p.reactions();
  p.defeats();
  p.wrap_up();
  result = p.stage.first.origin;
}

}  // namespace ostrel::battle::act
