// Plain records the battle hands to its screen facade. The facade never sees
// battle objects: units reach it as serials and these views.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::Interface {

struct cell_t {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const cell_t&, const cell_t&) = default;
};

// Cells x0 to x1 - 1 and y0 to y1 - 1.
struct rect_t {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  friend bool operator==(const rect_t&, const rect_t&) = default;
};

// What the screen needs of a unit it presents.
struct unit_view_t {
  std::uint32_t serial = 0;
  std::int32_t data_id = 0;
  std::uint32_t type = 0;  // the unit type word
  cell_t cell;
  std::int32_t direction = 0;
  std::int32_t size = 1;
  double hp = 0.0;
  double max_hp = 0.0;
  std::string name;
};

// The description of a new actor (one per actor, made shared).
struct unit_actor_init_t {
  virtual ~unit_actor_init_t() = default;
  std::int32_t first = 0;
  std::uint32_t serial = 0;
  std::int32_t actor_id = 0;
  std::int32_t actor_kind = 0;
  std::int32_t area_size = 1;
  double stage_value = 0.0;
  float scale = 1.0f;
  std::uint8_t first_flag = 0;
  std::uint8_t second_flag = 1;
  std::int32_t mode = 0;
  float mode_value = 1.0f;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t direction = 0;
  std::uint8_t third_flag = 0;
  std::uint8_t fourth_flag = 0;
};

// A look effect: the timed light the battle screen lights, in the order of
// a Direct3D light's fields: its kind (the light type), three strengths and
// a scale (the diffuse colour and its alpha), a place (a NaN coordinate
// stands at 0), the reach (the range) and a second scale (the constant
// attenuation); faded in and out.
struct look_record_t {
  std::int32_t kind = 0;
  float strength[3] = {0.0f, 0.0f, 0.0f};
  float scale = 1.0f;
  float position[3] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::quiet_NaN()};
  float reach = 0.0f;
  float second_scale = 1.0f;
  double fade_in = 0.5;
  double fade_out = 0.5;
};

// A fade request: the fader keeps it while the token lives.
struct visibility_t {
  std::shared_ptr<void> token;
  bool flag1 = false;
  bool flag2 = false;
  std::int32_t mode = 0;
};

// The player's status values for the status displays: HP, MP, TP and DP
// (the current ones already within their maxima).
struct status_values_t {
  double hp = 0.0;
  std::int32_t mp = 0;
  std::int32_t tp = 0;
  float dp = 0.0f;
};

// The battle camera's standard angles and distance, its distance now, the
// holder's standard step and the display's aspect ratio over its reference.
struct camera_standard_t {
  float yaw = std::numeric_limits<float>::quiet_NaN();
  float pitch = std::numeric_limits<float>::quiet_NaN();
  float distance = std::numeric_limits<float>::quiet_NaN();
  float current_distance = std::numeric_limits<float>::quiet_NaN();
  float step = 0.0f;
  double aspect_quotient = 1.0;
};

// One voice to speak: the speaker's data id, a word the speech carries, and
// the voice kind.
struct voice_request_t {
  std::int32_t data_id = 0;
  std::int32_t extra = 0;
  std::int32_t kind = 0;
  friend bool operator==(const voice_request_t&, const voice_request_t&) = default;
};
using voice_list_t = std::vector<voice_request_t>;

// An aura around an actor: its kind (1 to 12) and scale.
using aura_request_t = std::pair<std::int32_t, float>;

// The moved unit and the ends of a warp, shared between the order that made
// it and the actor's warp command.
struct warp_t {
  std::uint32_t unit = 0;
  std::int32_t sequence = 0;
  cell_t from;
  std::int32_t from_direction = 0;
  cell_t to;
  std::int32_t to_direction = 0;
  // The command carrying the warp out, once it runs.
  std::weak_ptr<void> executor;
  bool returns = true;
};

// One target of a hit effect: the unit and its area.
struct hit_target_t {
  std::uint32_t unit = 0;
  rect_t area;
};

// A figure's width and height in world units.
struct extent_t {
  float width = 0.0f;
  float height = 0.0f;
};

// The three words the effect operation passes through to its effect.
struct effect_options_t {
  std::int32_t words[3] = {0, 0, 0};
};

// A window the facade opened (message boxes, the log history, the manual).
class window_t {
 public:
  virtual ~window_t() = default;
  virtual bool is_open() const { return open_; }
  void close() { open_ = false; }

 private:
  bool open_ = true;
};

}  // namespace ostrel::Interface
