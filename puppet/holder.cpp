/*
 * Chooses the part that shows a figure and holds the arithmetic that parts share for direction
 * images and play start times. make_holder() asks the table filled by set_part_maker() first, then
 * falls back on the kind letter. For a motion, choose_direction() derives the mode from the images
 * that exist and lets direction_rule() pick an image and its mirroring. The maker table and the
 * random engine are program-wide and are emptied on restore.
 */
#include "puppet/holder.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "base/float_cast.h"
#include "base/installed.h"
#include "core/util/helpers.h"
#include "data/xorshift.h"
#include "puppet/articulated/articulated_part.h"
#include "puppet/model_part.h"
#include "puppet/sprite.h"

namespace ostrel::puppet {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;

std::map<int, part_maker_t>& makers() {
  static std::map<int, part_maker_t> table;
  static const bool registered = (on_restore([] { table.clear(); }), true);
  (void)registered;
  return table;
}

std::unique_ptr<Xorshift::xorshift_t<64>>& engine_slot() {
  static std::unique_ptr<Xorshift::xorshift_t<64>> engine;
  return engine;
}

// The sector of an angle already wrapped into [0, 2pi): floor(a / width),
// 0 for an angle that is not a number.
std::int32_t sector(float a, float width) {
  return std::isfinite(a) ? saturate_to_int32(std::floor(a / width)) : 0;
}

}  // namespace

void set_part_maker(int kind, part_maker_t maker) {
  if (maker) {
    makers()[kind] = std::move(maker);
  } else {
    makers().erase(kind);
  }
}

std::unique_ptr<holder_t> make_holder(int kind, const basic_string_t& name, bool fast_turn, int model_kind,
                                      int suffix_index, implement_t& puppet) {
  auto& table = makers();
  if (auto it = table.find(kind); it != table.end()) {
    part_request_t request{kind, name, fast_turn, model_kind, suffix_index, &puppet};
    // A maker may decline by returning null; the built-in part of the letter is then made.
    if (auto part = it->second(request)) return part;
  }
  if (kind == 'S') return std::make_unique<sprite_t>(name, suffix_index);
  if (kind == 'A') return std::make_unique<articulated_t>(name, suffix_index);
  if (kind == 'M') return std::make_unique<model_t>(load_part_model(name, model_kind), model_kind, fast_turn, &puppet);
  return std::make_unique<empty_part_t>();
}

bool holder_t::choose_direction(const basic_string_t& name, const bool exists[5]) {
  const std::int32_t mode = direction_mode(exists);
  if (mode != direction.mode) {
    direction.mode = mode;
    direction.index = -1;
  }
  direction.motion_name = name;
  // Runs for mode 0 too, through the rule's default case, so flip follows the facing even without
  // direction images.
  flip = direction_rule(direction, facing, facing_bias);
  return direction.mode != 0;
}

double next_double_up(double x) {
  if (std::isnan(x) || x == HUGE_VAL) return x;
  if (x == 0.0) return std::numeric_limits<double>::denorm_min();
  return std::nextafter(x, HUGE_VAL);
}

std::int32_t direction_mode(const bool exists[5]) {
  // The order decides when sets overlap: images 0, 1, 2 and 3 give mode 2, while 0, 1, 2 and 4
  // give mode 3.
  if (exists[0] && exists[1] && exists[2] && exists[3] && exists[4]) return 4;
  if (exists[1] && exists[3]) return 2;
  if (exists[0] && exists[2] && exists[4]) return 3;
  return exists[0] ? 1 : 0;
}

basic_string_t suffixed_name(const basic_string_t& name, int suffix_index, int digit) {
  std::string text(name.view());
  // The last character is a placeholder for the digit, which must be 0 to 9: "walk" with digit 3
  // becomes "walk_03" for index 1 and "walk_3" otherwise.
  text += suffix_index == 1 ? "_00" : "_0";
  text.back() = static_cast<char>('0' + digit);
  return basic_string_t(std::string_view(text));
}

bool direction_rule(direction_state_t& state, float facing, float bias) {
  state.last_facing = facing;
  state.last_bias = bias;
  const auto wrap = [](float x) { return wrap_float(kTwoPi, x); };
  switch (state.mode) {
    case 2:
    case 4: {
      // Adding half a sector centres each sector on its direction. Facing 90 degrees with a bias
      // of 1 gives 113.5, sector 2, so i is 6; mode 4 shows that as image 2 mirrored.
      const float a = wrap(facing + bias + kPi / 8.0f);
      std::int32_t i = ((4 + sector(a, kPi / 4.0f)) % 8 + 8) % 8;
      if (state.mode == 4) {
        state.flipped = i > 4;
        if (state.flipped) i = 8 - i;
      } else {
        // With images 1 and 3 alone, 3 to 5 show image 3 and the rest image 1. Values 0 and 4
        // leave flipped as it was, so the mirror does not jump while the figure turns through
        // them.
        switch (i) {
          case 0:
            i = 1;
            break;
          case 1:
          case 3:
            state.flipped = false;
            break;
          case 2:
            i = 1;
            state.flipped = false;
            break;
          case 4:
            i = 3;
            break;
          case 5:
            i = 3;
            state.flipped = true;
            break;
          default:
            i = 1;
            state.flipped = true;
            break;
        }
      }
      state.index = i;
      break;
    }
    case 3: {
      const float a = wrap(facing + bias + kPi / 4.0f);
      // Doubling the quarter turns lands on images 0, 2 and 4: facing 90 degrees with a bias of 1
      // gives 136, sector 1, so i is 6, shown as image 2 mirrored.
      std::int32_t i = 2 * (((2 + sector(a, kPi / 2.0f)) % 4 + 4) % 4);
      state.flipped = i > 4;
      if (state.flipped) i = 8 - i;
      state.index = i;
      break;
    }
    default: {
      // A mirror with hysteresis: on between 15 and 165 degrees, and once on
      // it stays on until the angle enters [195, 345) degrees.
      const float a = wrap(facing + bias);
      const float deg = kPi / 180.0f;
      if (!state.flipped) {
        state.flipped = a >= 15.0f * deg && a < 165.0f * deg;
      } else {
        state.flipped = a >= 345.0f * deg || a < 195.0f * deg;
      }
      state.index = 0;
      break;
    }
  }
  return state.flipped;
}

counted_play_t normalise_counted_play(double length, double time, std::int32_t count) {
  if (!(length > 0.0) || !std::isfinite(length)) return {0.0, std::max(count, 0)};
  if (time >= DBL_MAX) return {length, 0};
  int rounds = 0;
  // Length 2, time 5 and count 4 take two rounds and leave time 1 with 2 plays.
  while (count > 0 && time >= length) {
    if (++rounds > max_count_rounds) {
      const double whole = std::floor(time / length);
      if (whole >= static_cast<double>(count)) {
        count = 0;
      } else {
        // whole is below count here, so the cast fits and at least one play is left.
        count -= static_cast<std::int32_t>(whole);
        time = std::fmod(time, length);
      }
      break;
    }
    time -= length;
    --count;
  }
  return {time, std::max(count, 0)};
}

double loop_start(double length, double time) {
  if (!(length > 0.0) || !std::isfinite(length)) return 0.0;
  // A time of DBL_MAX gives the length itself, the end of the motion, instead of being wrapped;
  // time 5 on length 2 starts at 1.
  return time < DBL_MAX ? std::fmod(time, length) : length;
}

Xorshift::xorshift_t<64>& part_random() {
  auto& slot = engine_slot();
  if (!slot) {
    static const bool registered = (on_restore([] { engine_slot().reset(); }), true);
    (void)registered;
    slot = std::make_unique<Xorshift::xorshift_t<64>>();
    slot->seed_random();
  }
  return *slot;
}

double random_start(double length) {
  if (!(length > 0.0) || !std::isfinite(length)) return 0.0;
  // A float in [0, 1) from the top 24 bits of one output (a float of all 32
  // bits could round up to 1), scaled to [0, 0.75).
  const float u = static_cast<float>(part_random()() >> 8) * (1.0f / 16777216.0f);
  // A draw of 0.5 on a length of 4 starts at 1.5.
  return static_cast<double>(u * 0.75f) * length;
}

}  // namespace ostrel::puppet
