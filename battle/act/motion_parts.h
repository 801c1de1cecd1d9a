// The parts of a motion: small timed pieces of an attack's presentation
// (a sound, a step, a flash, the damage display) read from "btMotion". A
// motion lets its parts adjust the presentation's timing record first, then
// places each part on the presentation's two timelines at its time. Parts
// are shared by every presentation that plays them and keep nothing of a
// run.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "base/basic_string.h"
#include "battle/act/order.h"
#include "battle/battle_fwd.h"
#include "core/noncopyable.h"

class odlNode;

namespace ostrel::battle::act {

class run_context_t;
class unit_t;
class pre_unit_t;

// The nodes a part chains behind: `first` on the timeline that follows the
// action's start (the actors' movements), `second` on the free-running one
// (sounds, effects, marks and screen commands).
struct stage_nodes_t {
  handle_t first;
  handle_t second;
};

class part_t : ostrel::noncopyable {
 public:
  virtual ~part_t() = default;
  virtual bool shows_damage() const { return false; }
  virtual bool flashes_valets() const { return false; }
  virtual bool needs_prepare() const { return false; }
  // May move the timing points before any part runs; `time` is the part's
  // resolved time.
  virtual void prepare(run_context_t& context, const action_t& action, double time, timing_t& timing);
  virtual void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
                   bool has_followup) = 0;
};

// The arguments of one item as a part reads them: each read takes the next
// argument, or gives the default when there is none or it does not convert.
class field_cursor_t {
 public:
  field_cursor_t(const odlNode* next, const odlNode* end, std::uint32_t flags) : next_(next), end_(end), flags(flags) {}

  float read_float(float fallback);
  double read_double(double fallback);
  std::int32_t read_int(std::int32_t fallback);
  std::int32_t read_id() { return read_int(0); }
  bool read_bool(bool fallback);
  basic_string_t read_text();

 private:
  const odlNode* take();

  const odlNode* next_;
  const odlNode* end_;

 public:
  // The item's flag bits (the code masked with 0x1FF0000).
  std::uint32_t flags;
};

// The flag bits of an item that choose whom a part treats.
inline constexpr std::uint32_t flag_bit16 = 0x10000;
inline constexpr std::uint32_t flag_bit18 = 0x40000;
inline constexpr std::uint32_t flag_bit21 = 0x200000;
inline constexpr std::uint32_t flag_bit22 = 0x400000;
inline constexpr std::uint32_t flag_bit23 = 0x800000;
inline constexpr std::uint32_t flag_bit24 = 0x1000000;

// Who a part that fades, scales or steps actors treats: the user, the
// targets hit more than once (and not marked), the other targets.
struct selection_t {
  bool on_user = false;
  bool on_targets = false;
  bool on_hit_targets = false;
};

// ---- sounds, voices and screen parts ------------------------------------------------------

class se_t final : public part_t {
 public:
  explicit se_t(field_cursor_t& in);
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  basic_string_t sound;
  float volume = 1.0f;
  // A guarded hit plays the guard sound instead.
  bool guarded = false;
};

class voice_t final : public part_t {
 public:
  explicit voice_t(field_cursor_t& in);
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  std::int32_t voice = 0;
  // The speaker's data id; 0 is the user.
  std::int32_t speaker = 0;
};

class singly_t final : public part_t {
 public:
  explicit singly_t(field_cursor_t& in);
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  std::int32_t effect = 0;
};

class shake_t final : public part_t {
 public:
  explicit shake_t(field_cursor_t& in);
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  float strength = 0.5f;
  double duration = 0.5;
};

class valets_flash_t final : public part_t {
 public:
  explicit valets_flash_t(field_cursor_t&) {}
  bool flashes_valets() const override { return true; }
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;
};

class alpha_t final : public part_t {
 public:
  explicit alpha_t(field_cursor_t& in);
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  selection_t selection;
  // The opacity factor at the height of the change (1.0 changes nothing).
  double alpha = 0.0;
  double duration = 0.0;
  double fade_in = 0.0;
  double fade_out = 0.0;
};

class scale_t final : public part_t {
 public:
  explicit scale_t(field_cursor_t& in);
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  selection_t selection;
  float scale = 0.0f;
  double duration = 0.0;
  // A negative time is that fraction of the duration.
  double grow_time = 0.0;
  double shrink_time = 0.0;
};

class dark_t final : public part_t {
 public:
  explicit dark_t(field_cursor_t& in);
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  double level = 0.5;
  double duration = 0.0;
};

class end_regard_t final : public part_t {
 public:
  explicit end_regard_t(field_cursor_t&) {}
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;
};

class resume_music_t final : public part_t {
 public:
  explicit resume_music_t(field_cursor_t& in);
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  std::int32_t mode = 0;
};

// ---- movement parts ----------------------------------------------------------------------

class step_t final : public part_t {
 public:
  explicit step_t(field_cursor_t& in);
  bool needs_prepare() const override { return true; }
  void prepare(run_context_t& context, const action_t& action, double time, timing_t& timing) override;
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  float distance = 0.0f;
  float lift = std::numeric_limits<float>::quiet_NaN();
  double rise_time = 0.1;
  double fall_time = std::numeric_limits<double>::quiet_NaN();
  double hold = 0.25;
  // The timing point that ends the step.
  std::int32_t until = 1;
  float lean = 0.45f;
  selection_t selection;
  bool toward_user = false;
};

class user_move_t final : public part_t {
 public:
  explicit user_move_t(field_cursor_t& in);
  bool needs_prepare() const override { return true; }
  void prepare(run_context_t& context, const action_t& action, double time, timing_t& timing) override;
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  std::int32_t until = 1;
  double delay = 0.0;
  bool move_flag = false;
};

class recipro_t final : public part_t {
 public:
  explicit recipro_t(field_cursor_t& in);
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  // 1: the centre of the action's origin; else the user's cell after.
  std::int32_t target = 0;
  double out_time = 0.0;
  double stay_time = 0.0;
  double back_time = 0.0;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
};

class blow_t final : public part_t {
 public:
  explicit blow_t(field_cursor_t& in);
  void prepare(run_context_t& context, const action_t& action, double time, timing_t& timing) override;
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  // The flight time of a leg of `cells` cells.
  double flight_time(double cells) const;
  // The flight time plus the bounce of a leg in the direction.
  double leg_time(double cells, std::int32_t direction) const;

  double per_cell = 0.0;
  bool keep_facing = false;
  bool cube_root = false;
  const float bounce_scale = 0.9f;
  const double pause = 0.15;
};

class warp_t final : public part_t {
 public:
  explicit warp_t(field_cursor_t& in);
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  std::int32_t mode = 0;
};

// The length of the user's walk to its area after: 0.1 s per cell between
// the centres, 0 when it does not move.
double move_duration(const action_t& action);

// ---- hit parts ---------------------------------------------------------------------------

class hitmark_t final : public part_t {
 public:
  explicit hitmark_t(field_cursor_t& in);
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  // The mark's single effect; 0 none.
  std::int32_t mark = 0;
  bool at_user_area = false;
};

class effect_t final : public part_t {
 public:
  explicit effect_t(field_cursor_t& in);
  bool needs_prepare() const override { return timed; }
  void prepare(run_context_t& context, const action_t& action, double time, timing_t& timing) override;
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  std::int32_t effect = 0;
  // Where the effect goes: the user, the targets, or a range's cells.
  std::int32_t aim = 0x220000F1;
  bool timed = true;
  bool from_origin = false;
  bool on_user_actor = false;
};

class damage_t final : public part_t {
 public:
  explicit damage_t(field_cursor_t& in);
  bool shows_damage() const override { return true; }
  void run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
           bool has_followup) override;

  // 0: only reveal the targets; else bit 0 plays the reactions and bit 1
  // turns the held targets.
  std::int32_t group = 3;
};

}  // namespace ostrel::battle::act
