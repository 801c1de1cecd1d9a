// The part of a puppet: the object that shows its figure (sprite,
// articulated animation, model or effect). The puppet plays named motions on
// it, advances, places and renders it, and asks it for motion lengths and
// anchors. Parts are made by kind letter through one factory table.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "base/basic_string.h"
#include "core/noncopyable.h"
#include "host/gpu/x/d3dx_math.h"

namespace ostrel::render {
struct pass_t;
}
namespace ostrel::Xorshift {
template <int Bits>
struct xorshift_t;
}

namespace ostrel::puppet {

class implement_t;
class puppet_t;
class render_param_t;

// An anchor on a part of a figure.
class locater_t {
 public:
  virtual ~locater_t() = default;
  virtual const D3DXMATRIX& matrix() = 0;
  virtual const D3DXVECTOR3& position() = 0;
  virtual const D3DXVECTOR3& direction() = 0;
  virtual const D3DXVECTOR3& scale() = 0;
  virtual const D3DXQUATERNION& rotation() = 0;
  virtual const D3DXVECTOR3& translation() = 0;
  virtual bool decompose(D3DXVECTOR3& scale, D3DXQUATERNION& rotation, D3DXVECTOR3& translation) = 0;
};

// Handed to a puppet's render callback around each draw of its part.
struct render_callback_param_t {
  virtual ~render_callback_param_t() = default;
  puppet_t* owner = nullptr;
  bool begin = false;
};
struct model_render_callback_param_t : render_callback_param_t {
  std::int32_t pass = 0;
  std::uint32_t word1 = 0;
  std::uint32_t word2 = 0;
};

// Which direction images the current motion has and which one shows.
struct direction_state_t {
  std::int32_t mode = 0;  // 0 none, 1 one image, 2 images 1 and 3, 3 images 0, 2, 4, 4 all five
  std::int32_t index = -1;
  bool flipped = false;
  basic_string_t motion_name;
  float last_bias = FLT_MAX;
  float last_facing = FLT_MAX;
};

class holder_t : ostrel::noncopyable {
 public:
  using drawables_t = std::vector<std::shared_ptr<void>>;
  using render_callback_t = std::function<bool(const render_callback_param_t&)>;

  holder_t() = default;
  virtual ~holder_t() = default;
  virtual void share_drawables(drawables_t& list) = 0;
  virtual void reset_turn() {}
  virtual bool overlay() const { return false; }
  virtual void set_overlay(bool) {}
  virtual void callback_changed(implement_t&, const render_callback_t&) {}
  virtual std::unique_ptr<holder_t> clone() const { return nullptr; }
  virtual std::unique_ptr<locater_t> locater(const std::shared_ptr<void>&, const basic_string_t&) { return nullptr; }
  virtual double motion_length(const basic_string_t& name) = 0;
  virtual double exact_motion_length(const basic_string_t& name) = 0;
  virtual bool play_loop(const basic_string_t& name, bool random_start) = 0;
  virtual bool play_loop_at(const basic_string_t& name, double time) = 0;
  virtual bool play_count(const basic_string_t& name, double time, std::int32_t count) = 0;
  virtual void stop() = 0;
  virtual bool needs_substeps() const { return false; }
  virtual void advance(double dt) = 0;
  // rotation: (0, 0, the puppet's angle); colour: ARGB, its top byte the opacity.
  virtual void place(implement_t& view, const D3DXVECTOR3& position, float scale_x, float scale_y,
                     D3DXVECTOR3 rotation, std::uint32_t colour) = 0;
  virtual void render(const render::pass_t& pass, std::int32_t opacity, render_param_t& params) = 0;

  // The first steps of resolving a motion, from which of its five direction
  // images exist: the mode (a new mode forgets the chosen image), the name,
  // and the image and mirror of the direction rule. True when the motion
  // has direction images, so the image `direction.index` is the one to play.
  bool choose_direction(const basic_string_t& name, const bool exists[5]);

  bool playing = false;
  direction_state_t direction;
  float facing = 0.0f;
  float facing_bias = std::numbers::pi_v<float> / 180.0f;
  bool flip = false;
};

// The part of a letter no maker is registered for: no figure, every play
// refused, every length 0.
class empty_part_t : public holder_t {
 public:
  void share_drawables(drawables_t&) override {}
  double motion_length(const basic_string_t&) override { return 0.0; }
  double exact_motion_length(const basic_string_t&) override { return 0.0; }
  bool play_loop(const basic_string_t&, bool) override { return false; }
  bool play_loop_at(const basic_string_t&, double) override { return false; }
  bool play_count(const basic_string_t&, double, std::int32_t) override { return false; }
  void stop() override {}
  void advance(double) override {}
  void place(implement_t&, const D3DXVECTOR3&, float, float, D3DXVECTOR3, std::uint32_t) override {}
  void render(const render::pass_t&, std::int32_t, render_param_t&) override {}
};

// ---- the part factory ----------------------------------------------------------

// What a maker is given: the definition's kind letter and name, the fast-turn
// flag, the model kind and suffix index (the definition's kind flags) and
// the puppet.
struct part_request_t {
  int kind = 0;
  basic_string_t name;
  bool fast_turn = false;
  int model_kind = 0;
  int suffix_index = 0;
  implement_t* puppet = nullptr;
};
using part_maker_t = std::function<std::unique_ptr<holder_t>(const part_request_t&)>;

// Registers the maker of a kind letter (an empty maker removes it); a
// registered maker comes before the part the letter makes by itself ('S' a
// sprite part, 'A' an articulated part, 'M' a model part, any other letter
// the empty part). The table goes back to empty with the program's restore
// step.
void set_part_maker(int kind, part_maker_t maker);
std::unique_ptr<holder_t> make_holder(int kind, const basic_string_t& name, bool fast_turn, int model_kind,
                                      int suffix_index, implement_t& puppet);

// ---- rules the parts share ---------------------------------------------------------

// Counted plays of tiny lengths with huge counts would loop for seconds: past
// this many rounds the rest of a count is taken off in one step.
inline constexpr int max_count_rounds = 1 << 20;

// The next representable double above x (NaN and +inf unchanged, the
// smallest subnormal for +-0, -DBL_MAX for -inf).
double next_double_up(double x);

// The direction mode of a motion from which of its five images exist.
std::int32_t direction_mode(const bool exists[5]);
// The image name with the digit for a suffix form (0: "%s_0", 1: "%s_00").
basic_string_t suffixed_name(const basic_string_t& name, int suffix_index, int digit);
// Runs the direction rule of the state's mode on the facing and bias:
// stores the chosen image in `index` and answers whether it shows mirrored.
bool direction_rule(direction_state_t& state, float facing, float bias);

// A counted play normalised against the motion length: where it starts and
// how many plays are left. Ends: count 0 with time the length.
struct counted_play_t {
  double time;
  std::int32_t count;
};
counted_play_t normalise_counted_play(double length, double time, std::int32_t count);
// Where a looped play from a time starts.
double loop_start(double length, double time);
// Where a looped play with a random start begins: a draw in [0, 0.75) of the
// length, 0 for a length that is not positive and finite.
double random_start(double length);
// The engine of the parts' random starts, made on first use from a fresh id.
Xorshift::xorshift_t<64>& part_random();

}  // namespace ostrel::puppet
