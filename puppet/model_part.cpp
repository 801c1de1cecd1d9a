/*
 * Plays named animation sets on a field-renderer model and keeps its matrix, alpha and drawn flag
 * in step with the puppet. Starting a set runs through start_set: transition settles the old set
 * and picks the fade, the end handling and mode are installed, then the model takes its first
 * step. The end event comes back through a raw pointer to the part and leads to stop. Turning is
 * separate: advance moves yaw_ toward facing, and place builds the world matrix from it.
 */
#include "puppet/model_part.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "core/util/helpers.h"
#include "field/field_map.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_object.h"
#include "platform/files/data_path.h"
#include "puppet/model_locater.h"
#include "puppet/puppet.h"

namespace ostrel::puppet {

namespace {

constexpr float kHalfTurn = std::numbers::pi_v<float>;
constexpr float kWholeTurn = 2.0f * kHalfTurn;
// The data-path row of the mesh folder: "mesh\%s" with ".x".
constexpr int kMeshPathRow = 21;
// Play modes: 0 loops, 1 holds the last frame at the end.
constexpr std::uint32_t kLoopMode = 0;
constexpr std::uint32_t kOnceMode = 1;
constexpr std::size_t kRecentSets = 10;
constexpr double kLongestFade = 0.25;
// Closer than a tenth of a degree, the turn snaps onto the facing.
constexpr float kTurnSnap = 0.001745329f;

// The signed shortest turn from a to b, in [-pi, pi).
float shortest_turn(float a, float b) {
  // Both angles are wrapped first, then the difference is shifted by half a turn, wrapped and
  // shifted back. From 0.1 to 6.2 the plain difference is 6.1, and the result is about -0.183: the
  // short way back through zero.
  const float d = wrap_float(kWholeTurn, b) - wrap_float(kWholeTurn, a);
  return wrap_float(kWholeTurn, d + kHalfTurn) - kHalfTurn;
}

}  // namespace

com_ptr<CModel> load_part_model(const basic_string_t& name, int model_kind) {
  const char* path = DataPathA(g_PathTableA, kMeshPathRow, name.c_str());
  if (!path) return nullptr;
  const std::string model_path(path);
  std::unique_ptr<CXFileExtend> extend = LoadModelExtension(model_path.c_str());
  auto map = com_ptr<CFieldMap>::attach(new CFieldMap());
  com_ptr<CModel> model = com_ptr<CModel>::share(map->Load(model_path.c_str(), extend.get(), nullptr, nullptr, model_kind == 1));
  if (!model) return nullptr;
  // Both flags start down: render raises the drawn one for a non-zero opacity, and step_model
  // raises the other for the length of its own step.
  model->m_Flags &= ~(CModel::kDrawn | CModel::kAnimated);
  return model;
}

model_t::model_t(com_ptr<CModel> model, int model_kind, bool fast_turn, implement_t* puppet)
    : model_(std::move(model)), model_kind_(model_kind), turn_speed_(fast_turn ? 10.0f : 5.0f) {
  if (model_ && puppet) {
    model_->m_HookData = puppet;
    // The lambda captures nothing, so the puppet travels as a raw pointer in m_HookData. The
    // result 1 reports that the puppet's own callback took over this phase.
    model_->m_DrawHook = [](CModel*, int phase, std::int32_t blend, std::int32_t layer, std::uint32_t mask, void*,
                            void* data) {
      auto* owner = static_cast<implement_t*>(data);
      return owner && owner->model_render_hook(phase != 0, blend, static_cast<std::uint32_t>(layer), mask) ? 1 : 0;
    };
  }
}

model_t::~model_t() {
  recent_sets_.clear();
  if (!model_) return;
  // The renderer may hold the model a little longer; it must not call back
  // into a puppet that is gone.
  model_->m_DrawHook = nullptr;
  model_->m_HookData = nullptr;
  // eventValue may hold this part as a raw pointer, so it is cleared before the part's memory
  // goes, in case the object outlives it.
  if (D3DObject* object = model_->Object()) {
    object->eventCallback = nullptr;
    object->eventValue = nullptr;
  }
}

// NaN means that no yaw is set: the next advance or place takes facing at once instead of turning
// toward it.
void model_t::reset_turn() { yaw_ = std::numeric_limits<float>::quiet_NaN(); }

std::unique_ptr<locater_t> model_t::locater(const std::shared_ptr<void>& owner, const basic_string_t& name) {
  if (!model_ || !model_->Object()) return nullptr;
  D3DXFRAME* frame = model_->Object()->FindFrame(name.c_str());
  if (!frame) return nullptr;
  return std::make_unique<model_locater_t>(owner, static_cast<D3DFrame*>(frame));
}

std::int32_t model_t::find_set(const basic_string_t& name) const {
  D3DObject* object = model_ ? model_->Object() : nullptr;
  return object ? object->FindAnimation(name.c_str()) : -1;
}

double model_t::period_of(std::int32_t set) const {
  D3DObject* object = model_ ? model_->Object() : nullptr;
  if (!object) return 0.0;
  // With 0.0 as the first argument a NaN period also comes out as 0, since the comparison with it
  // fails.
  return std::max(0.0, object->GetAnimationPeriod(set));
}

double model_t::motion_length(const basic_string_t& name) {
  if (!model_ || !model_->Object()) return 0.0;
  if (name.empty()) return period_of(-1);
  const std::int32_t set = find_set(name);
  return set < 0 ? 0.0 : period_of(set);
}

void model_t::step_model(double dt) {
  model_->m_Flags |= CModel::kAnimated;
  model_->Advance(dt, nullptr);
  model_->m_Flags &= ~CModel::kAnimated;
}

void model_t::set_mode(std::uint32_t mode) {
  D3DObject* object = model_->Object();
  if (mode == kOnceMode) {
    object->flags |= D3DObject::kHoldLastFrame;
  } else {
    object->flags &= ~D3DObject::kHoldLastFrame;
  }
}

void model_t::set_end(end_t end) {
  D3DObject* object = model_->Object();
  object->eventValue = end == end_t::none ? nullptr : this;
  if (end == end_t::none) {
    object->eventCallback = nullptr;
    return;
  }
  // The object calls back with a null datum at the end of the set; other
  // data are its key events.
  object->eventCallback = [end](D3DObject*, const char*, void* datum, void* value) {
    if (datum || !value) return;
    auto* self = static_cast<model_t*>(value);
    // With plays_left_ at 3, the first two ends leave 2 and 1 and return; the third reaches 0 and
    // stops the part.
    if (end == end_t::counting && --self->plays_left_ > 0) return;
    self->stop();
  };
}

// Returns the fade length for a set of new_period and may first swap the running set for an
// earlier one. It reads the object's current set and time, so it must run before the new set is
// installed.
double model_t::transition(double new_period) {
  D3DObject* object = model_->Object();
  double t = object->time;
  if (object->animation >= 0) {
    const double period = period_of(object->animation);
    // The object's time may span several loops: 5.3 in a set of period 2 becomes 1.3.
    if (period > 0.0) t = std::fmod(t, period);
  }
  if (!recent_sets_.empty()) recent_sets_.back().played = t;
  if (t < 0.1) {
    // A set cut short right after it began: the last one that had played a
    // while comes back where it was, and the fade starts from there.
    for (const play_record_t& r : recent_sets_) {
      if (!(r.played >= 0.25)) continue;
      // The callback goes first, so that stepping forward by r.played cannot report an end to the
      // part.
      object->eventCallback = nullptr;
      set_mode(r.mode);
      if (FAILED(object->SetAnimation(r.set, 0.0))) continue;
      step_model(r.played);
      // The fade must fit in what is left of the resumed set: with 0.4 played of 0.5 and a long
      // new set it is 0.9 * 0.1 = 0.09. Zero is the floor for a set already past its period.
      return std::max(0.0, std::min(kLongestFade, 0.9 * std::min(new_period, r.period - r.played)));
    }
  }
  // After 0.2 of the old set the fade is at most 0.18; after a longer time the cap of 0.25
  // applies.
  return std::min(kLongestFade, 0.9 * std::min(new_period, t));
}

bool model_t::start_set(std::int32_t set, std::uint32_t mode, end_t end, double time) {
  const double period = period_of(set);
  const double fade = transition(period);
  // Set before the first step, because that step may already reach the end and call stop, which
  // must have the last word.
  playing = true;
  set_end(end);
  set_mode(mode);
  if (FAILED(model_->Object()->SetAnimation(set, fade))) {
    stop();
    return false;
  }
  if (recent_sets_.size() >= kRecentSets) recent_sets_.pop_front();
  recent_sets_.push_back({set, period, mode, 0.0});
  current_set_ = set;
  // The step is at least the smallest normal positive double, so a start at time 0 still counts as
  // a forward step and not an empty one.
  step_model(std::max(time, DBL_MIN));
  return true;
}

bool model_t::play_loop(const basic_string_t& name, bool) {
  if (!model_ || !model_->Object()) return false;
  const std::int32_t set = find_set(name);
  if (set < 0) return false;
  return start_set(set, kLoopMode, end_t::none, 0.0);
}

bool model_t::play_loop_at(const basic_string_t& name, double time) {
  if (!model_ || !model_->Object()) return false;
  const std::int32_t set = find_set(name);
  // An unknown name stops the part here, while play_loop and play_count leave the current set
  // running.
  if (set < 0) {
    stop();
    return false;
  }
  return start_set(set, kLoopMode, end_t::none, loop_start(period_of(set), time));
}

bool model_t::play_count(const basic_string_t& name, double time, std::int32_t count) {
  if (!model_ || !model_->Object()) return false;
  const std::int32_t set = find_set(name);
  if (set < 0) return false;
  const double period = period_of(set);
  const counted_play_t play = normalise_counted_play(period, time, count);
  if (play.count > 0 && play.time < period) {
    // The count must stand before start_set, whose first step can already fire the end event that
    // counts it down.
    plays_left_ = play.count;
    return start_set(set, kLoopMode, end_t::counting, play.time);
  }
  // No plays are left or the time lies past the set: step just beyond its end in hold mode, which
  // leaves the last frame showing.
  return start_set(set, kOnceMode, end_t::once, next_double_up(period));
}

// current_set_ and recent_sets_ stay as they are, so the next start can still fade from the old
// set or resume one.
void model_t::stop() {
  if (!model_) return;
  if (D3DObject* object = model_->Object()) {
    object->eventCallback = nullptr;
    object->eventValue = nullptr;
    set_mode(kOnceMode);
  }
  model_->m_Flags &= ~CModel::kAnimated;
  playing = false;
}

void model_t::advance(double dt) {
  if (!model_) return;
  step_model(playing && dt > 0.0 ? dt : 0.0);
  if (std::isnan(yaw_)) {
    yaw_ = facing;
    return;
  }
  if (yaw_ == facing) return;
  const float d = shortest_turn(yaw_, facing);
  // Each step covers a share of the remaining turn, so the turn slows as it nears the facing: dt
  // 0.02 at speed 5 covers a tenth. A large dt would overshoot, which is one need for sub-steps.
  yaw_ += static_cast<float>(dt) * d * turn_speed_;
  if (std::fabs(shortest_turn(yaw_, facing)) < kTurnSnap) yaw_ = facing;
}

void model_t::place(implement_t&, const D3DXVECTOR3& position, float scale_x, float scale_y, D3DXVECTOR3,
                    std::uint32_t colour) {
  if (!model_) return;
  if (std::isnan(yaw_)) yaw_ = facing;
  bool changed = false;
  if (position != cached_position_ || scale_x != cached_scale_[0] || scale_y != cached_scale_[1] ||
      yaw_ != cached_yaw_) {
    cached_position_ = position;
    cached_scale_[0] = scale_x;
    cached_scale_[1] = scale_y;
    cached_yaw_ = yaw_;
    D3DXMATRIX scaling, turn, move;
    D3DXMatrixScaling(&scaling, scale_x, scale_y, scale_x);
    D3DXMatrixRotationYawPitchRoll(&turn, yaw_ + kHalfTurn, 0.0f, 0.0f);
    D3DXMatrixTranslation(&move, position.x, position.y, position.z);
    // D3DX multiplies row vectors, so the model is scaled, then turned, then moved. With the move
    // earlier, the position itself would be scaled and turned.
    model_->SetMatrix(scaling * turn * move);
    changed = true;
  }
  const std::int32_t alpha = static_cast<std::int32_t>(colour >> 24);
  if (alpha != cached_alpha_) {
    cached_alpha_ = alpha;
    if (D3DObject* object = model_->Object()) object->SetAlpha(alpha);
    changed = true;
  }
  // A step of zero follows a new matrix or alpha without adding animation time.
  if (changed) step_model(0.0);
}

// Nothing is drawn here: the opacity only decides whether the field renderer may show the model.
void model_t::render(const render::pass_t&, std::int32_t opacity, render_param_t&) {
  if (!model_) return;
  if (opacity != 0) {
    model_->m_Flags |= CModel::kDrawn;
  } else {
    model_->m_Flags &= ~CModel::kDrawn;
  }
}

}  // namespace ostrel::puppet
