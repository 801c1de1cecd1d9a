// The parts that do one thing at their moment: sounds, voices, flashes,
// shakes, fades and scales of actors, the screen's darkening, the end of the
// camera's regard and the music's return. All go on the free-running
// timeline.
#include <algorithm>
#include <string>

#include "battle/act/motion_parts_common.h"

namespace ostrel::battle::act {

using parts::top_left;

// Each read takes the next field, and members are initialised in the order the class declares
// them, whatever the order here. Reordering the declarations would give fields to the wrong
// members.
se_t::se_t(field_cursor_t& in)
    : sound(in.read_text()), volume(in.read_float(1.0f)), guarded(in.read_bool(false)) {}

void se_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double, timing_t&, bool) {
  Interface::interface_t& facade = *context.facade;
  // One held target with 3 or more hits or with the result flag is enough. The guard sound is then
  // played once at volume 1.0 and the item's own sound and volume are dropped. It depends on the
  // low eight kind bits of the user, not of the target.
  if (guarded) {
    for (const subject_t* target : action.held_targets) {
      if (target && (target->hits >= 3 || target->result_flag1)) {
        // A guarded blow sounds as a guard, whatever the motion's sound.
        facade.push_after(at.second, facade.sound((action.user.kind_flags & 0xFFu) != 0 ? "sb022" : "ef073", 1.0));
        return;
      }
    }
  }
  facade.push_after(at.second, facade.se(std::string(sound.view()), volume));
}

voice_t::voice_t(field_cursor_t& in) : voice(in.read_id()), speaker(in.read_int(0)) {}

// Looks for the speaker by data id, first the user and then the targets in order; 0 stands for the
// user. An id that no participant has is still voiced, with the number itself as the data id.
void voice_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double, timing_t&, bool) {
  const pre_unit_t* who = nullptr;
  if (speaker == 0 || speaker == action.user.data_id) {
    who = &action.user;
  } else {
    for (const subject_t& target : action.targets) {
      if (target.data_id == speaker) {
        who = &target;
        break;
      }
    }
  }
  // Silence applies only to a participant that was found, so an outside speaker is not stopped
  // here.
  if (who && who->no_voice) return;
  const std::int32_t data_id = who ? who->data_id : speaker;
  Interface::interface_t& facade = *context.facade;
  facade.push_after(at.second, facade.voice(static_cast<std::uint32_t>(data_id), voice, {}));
}

singly_t::singly_t(field_cursor_t& in) : effect(in.read_id()) {}

// Effect 0 means no flash. The area is the user's place before the action, so a walk does not
// shift it.
void singly_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double, timing_t&, bool) {
  if (effect == 0) return;
  Interface::interface_t& facade = *context.facade;
  const Interface::rect_t area = to_facade(action.user.area_before);
  facade.push_after(at.second, facade.flash(effect, area, action.user.serial, area));
}

shake_t::shake_t(field_cursor_t& in) : strength(in.read_float(0.5f)), duration(in.read_double(0.5)) {}

void shake_t::run(const stage_nodes_t& at, run_context_t& context, action_t&, double, timing_t&, bool) {
  Interface::interface_t& facade = *context.facade;
  facade.push_after(at.second, facade.make_shake_callback(strength, duration));
}

// All flashes hang on the same node, so the valets light up together; an empty list adds nothing.
void valets_flash_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double, timing_t&, bool) {
  Interface::interface_t& facade = *context.facade;
  for (std::uint32_t valet : action.valets) facade.push_after(at.second, facade.make_flash_unit_callback(11, valet));
}

// Every value is read as a float; a value that is missing or does not
// convert is 0.
alpha_t::alpha_t(field_cursor_t& in)
    : selection(parts::selection_of(in.flags)),
      alpha(in.read_float(0.0f)),
      duration(in.read_float(0.0f)),
      fade_in(in.read_float(0.0f)),
      fade_out(in.read_float(0.0f)) {}

// Every selected unit gets its own entry on the same node, so the changes run side by side.
void alpha_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double, timing_t&, bool) {
  Interface::interface_t& facade = *context.facade;
  parts::for_each_selected(selection, action, [&](const pre_unit_t& unit) {
    facade.push_after(at.second, facade.alpha(unit.serial, alpha, duration, fade_in, fade_out));
  });
}

scale_t::scale_t(field_cursor_t& in)
    : selection(parts::selection_of(in.flags)),
      scale(in.read_float(0.0f)),
      duration(in.read_float(0.0f)),
      grow_time(in.read_float(0.0f)),
      shrink_time(in.read_float(0.0f)) {}

// Grows each selected unit and brings it back to scale 1.0 by the end of the duration. The return
// is to 1.0 itself, not to a scale remembered from before.
void scale_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double, timing_t&, bool) {
  Interface::interface_t& facade = *context.facade;
  // A negative time is a share of the duration: -0.25 of 2.0 s gives 0.5 s.
  const double grow = grow_time < 0.0 ? -grow_time * duration : grow_time;
  const double shrink = shrink_time < 0.0 ? -shrink_time * duration : shrink_time;
  // The moment to start shrinking so that it ends with the duration: 2.0 less 0.5 gives 1.5. A
  // shrink longer than the duration starts at once.
  const double hold = std::max(0.0, duration - shrink);
  parts::for_each_selected(selection, action, [&](const pre_unit_t& unit) {
    facade.push_after(at.second, facade.scale(unit.serial, scale, grow));
    // The wait hangs on the part's node and not on the growth, so the hold counts from the start
    // and already includes the growing time.
    handle_t wait = facade.push_after(at.second, facade.wait(hold));
    facade.push_after(wait, facade.scale(unit.serial, 1.0f, shrink));
  });
}

dark_t::dark_t(field_cursor_t& in) : level(in.read_float(0.5f)), duration(in.read_float(0.0f)) {}

// The level is turned round before it is passed on: 0.8 gives 0.2. The closing callback is chained
// after the wait, so a missing duration, read as 0, ends the darkening without any hold.
void dark_t::run(const stage_nodes_t& at, run_context_t& context, action_t&, double, timing_t&, bool) {
  Interface::interface_t& facade = *context.facade;
  facade.push_chain(at.second, {facade.make_dark_callback(static_cast<float>(1.0 - level), 0), facade.wait(duration),
                                facade.make_dark_callback(0.0f, 0)});
}

// Takes the first target with kind bit 0 and sends the camera to its place after the action, once
// the focus is released. With no such target the camera is left alone.
void end_regard_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double, timing_t&, bool) {
  auto player = std::find_if(action.targets.begin(), action.targets.end(),
                             [](const subject_t& target) { return (target.kind_flags & 1u) != 0; });
  if (player == action.targets.end()) return;
  Interface::interface_t& facade = *context.facade;
  facade.push_chain(at.second, {facade.make_unfocus_callback(),
                                facade.camera_to_cell(to_facade(player->area_after), static_cast<std::int32_t>(player->serial),
                                                      parts::no_height)});
}

resume_music_t::resume_music_t(field_cursor_t& in) : mode(in.read_int(0)) {}

// Modes 1 and 2 reach the callback as 0 and 1; other values do nothing.
void resume_music_t::run(const stage_nodes_t& at, run_context_t& context, action_t&, double, timing_t&, bool) {
  if (mode != 1 && mode != 2) return;
  Interface::interface_t& facade = *context.facade;
  facade.push_after(at.second, facade.make_resume_music_callback(mode - 1));
}

}  // namespace ostrel::battle::act
