// The model part: a figure shown as a 3D model of the field renderer. It
// plays the model's animation sets by name with a short cross-fade (resuming
// a set that was cut short before fading from it), turns smoothly toward the
// facing angle, builds its world matrix from the puppet's placement and
// offers anchors on named frames. The field renderer draws it.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>

#include "base/smart_ptr.h"
#include "puppet/holder.h"

class CModel;

namespace ostrel::puppet {

// The model of a name in the mesh folder (its material extension beside it
// when there is one), hidden and not advancing; null when it cannot be
// loaded. Kind 1 loads a private copy.
com_ptr<CModel> load_part_model(const basic_string_t& name, int model_kind);

class model_t : public holder_t {
 public:
  // Takes a reference on the model (null: an inert part). The puppet, when
  // given, draws its model render hook around each draw of the model.
  model_t(com_ptr<CModel> model, int model_kind, bool fast_turn, implement_t* puppet);
  ~model_t() override;

  void share_drawables(drawables_t&) override {}
  void reset_turn() override;
  std::unique_ptr<locater_t> locater(const std::shared_ptr<void>& owner, const basic_string_t& name) override;
  double motion_length(const basic_string_t& name) override;
  double exact_motion_length(const basic_string_t& name) override { return motion_length(name); }
  bool play_loop(const basic_string_t& name, bool random_start) override;
  bool play_loop_at(const basic_string_t& name, double time) override;
  bool play_count(const basic_string_t& name, double time, std::int32_t count) override;
  void stop() override;
  bool needs_substeps() const override { return true; }
  void advance(double dt) override;
  void place(implement_t& view, const D3DXVECTOR3& position, float scale_x, float scale_y, D3DXVECTOR3 rotation,
             std::uint32_t colour) override;
  void render(const render::pass_t& pass, std::int32_t opacity, render_param_t& params) override;

  CModel* model() const { return model_.get(); }
  float yaw() const { return yaw_; }
  float turn_speed() const { return turn_speed_; }
  std::int32_t current_set() const { return current_set_; }
  std::int32_t plays_left() const { return plays_left_; }
  std::int32_t model_kind() const { return model_kind_; }

 private:
  struct play_record_t {
    std::int32_t set = -1;
    double period = 0.0;
    std::uint32_t mode = 0;
    double played = 0.0;
  };
  enum class end_t { none, counting, once };

  std::int32_t find_set(const basic_string_t& name) const;
  double period_of(std::int32_t set) const;
  double transition(double new_period);
  bool start_set(std::int32_t set, std::uint32_t mode, end_t end, double time);
  void set_end(end_t end);
  void set_mode(std::uint32_t mode);
  // The model's own step, with its advancing flag up only while it runs.
  void step_model(double dt);

  com_ptr<CModel> model_;
  std::int32_t model_kind_ = 0;
  std::int32_t plays_left_ = 0;
  std::int32_t current_set_ = -1;
  D3DXVECTOR3 cached_position_{0, 0, 0};
  float cached_scale_[2] = {0, 0};
  float cached_yaw_ = 0.0f;
  float yaw_ = std::numeric_limits<float>::quiet_NaN();
  float turn_speed_ = 5.0f;
  std::int32_t cached_alpha_ = 0;
  std::deque<play_record_t> recent_sets_;
};

}  // namespace ostrel::puppet
