/*
 * Decides which motion a puppet plays, walks that motion's timeline into its part, and works out
 * colour, alpha, scale and position for drawing. Requests and modifiers are held weakly, so they
 * last as long as someone keeps their handle. A frame's advance runs the timeline and the part;
 * prepare then combines the modifiers and places the part, and render_pass relies on the alpha
 * prepare left. Event callbacks can replace the playing motion in the middle of a walk, so
 * playing_serial_ changes with each replacement and the walk checks it before touching its state
 * again.
 */
#include "puppet/puppet.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/float_cast.h"
#include "core/core.h"
#include "core/graphic.h"
#include "platform/d3d/d3d_application.h"
#include "puppet/definitions.h"
#include "puppet/effect_part.h"
#include "puppet/events.h"
#include "puppet/holder.h"
#include "puppet/playing.h"
#include "puppet/shadow.h"

namespace ostrel::puppet {

using anime_inf_t = implement_t::anime_inf_t;

namespace {

// Built at first use, so it exists for every caller whatever the order in which static objects are
// constructed.
const basic_string_t& basic_name() {
  static const basic_string_t name("BASIC");
  return name;
}
const basic_string_t& stand_name() {
  static const basic_string_t name("STAND");
  return name;
}

// A frame step far past the frame clamp would ask for millions of sub-steps.
constexpr int kMaxSubsteps = 1024;

// Lets reevaluate keep a motion running when an equal request takes the place of the current one.
// A request with a callback equals no other.
bool same_request(const implement_t::passive_t& a, const implement_t::passive_t& b) {
  return a.priority == b.priority && a.repeat == b.repeat && a.repeat_copy == b.repeat_copy && a.name == b.name &&
         !a.callback && !b.callback;
}

std::uint8_t channel(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  // NaN passes through the clamp unchanged, so it is turned into 0 before the cast to a byte. The
  // added half rounds: 0.5 gives 127.5 + 0.5 = 128.
  if (std::isnan(c)) c = 0.0f;
  return static_cast<std::uint8_t>(c * 255.0f + 0.5f);
}

// Moves a point toward the camera by p keeping its apparent size: the
// factor the scales take (1 when nothing moved).
float pull(D3DXVECTOR3& position, float p) {
  float k = 1.0f;
  if (p > 0.0f) graphic::pull_to_camera(position, k, p);
  return k;
}

// Feeds each live value to combine and drops the expired ones in the same pass; the result tells
// whether a live value was found. The side effects in the predicate hold because remove_if applies
// it exactly once per entry. The combine function must not change the list.
template <class T, class Combine>
bool combine_list(std::unique_ptr<std::vector<std::weak_ptr<const T>>>& list, Combine&& combine) {
  if (!list || list->empty()) return false;
  bool any = false;
  auto& entries = *list;
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const std::weak_ptr<const T>& w) {
                                 auto v = w.lock();
                                 if (!v) return true;
                                 combine(*v);
                                 any = true;
                                 return false;
                               }),
                entries.end());
  return any;
}

}  // namespace

implement_t::implement_t() : advancer::node_t(advancer_priority), render::node_t(1.0f) {}

implement_t::~implement_t() = default;

// ---- construction ------------------------------------------------------------------------

// A handle over a new puppet of the kind and definition, without its part.
std::shared_ptr<puppet_t> puppet_t::make_bare(core::core_t* core, core::has_3d_t::implement_t* layer, int kind,
                                              float puppet_scale, const basic_string_t& name) {
  std::shared_ptr<implement_t> impl(new implement_t());
  auto handle = std::make_shared<puppet_t>();
  handle->shared = impl;
  handle->impl = impl.get();
  // A raw back pointer: the handle owns the puppet, and a shared pointer here would keep both
  // alive for good.
  impl->owner = handle.get();
  impl->core = core;
  impl->layer = layer;
  impl->kind = kind;
  impl->puppet_scale = puppet_scale;
  impl->drawn_scale_x = puppet_scale;
  impl->drawn_scale_y = puppet_scale;
  // The definition points into this set, so the puppet holds the set for as long as it uses the
  // pointer.
  impl->definitions = implement_t::shared_t::get();
  impl->definition = &impl->definitions->definition(kind, name);
  return handle;
}

std::shared_ptr<puppet_t> puppet_t::make(core::core_t* core, core::has_3d_t::implement_t* layer, int kind,
                                         float puppet_scale, const basic_string_t& name, bool further,
                                         bool no_register) {
  auto handle = make_bare(core, layer, kind, puppet_scale, name);
  implement_t* impl = handle->impl;
  // The part comes before the requests, because request_motion evaluates at once, and both the
  // lookup and the first step use the part. The puppet keeps both handles itself, so these two
  // motions stay available when other requests go.
  impl->holder = make_holder(kind, name, further, impl->definition->kind_flag_b, impl->definition->kind_flag_a, *impl);
  impl->basic_handle = impl->request_motion(basic_name(), {}, implement_t::basic_priority, true);
  impl->stand_handle = impl->request_motion(stand_name(), {}, implement_t::stand_priority, true);
  // Registered last, so the frame lists get a puppet that already has its part and its first
  // motion.
  if (!no_register) impl->register_nodes();
  return handle;
}

std::shared_ptr<puppet_t> puppet_t::make_effect(core::core_t* core, core::has_3d_t::implement_t* layer,
                                                std::int32_t number, bool keep_group, float puppet_scale,
                                                std::int32_t variant, float first, float second, bool no_register) {
  basic_string_t name;
  // Number 12 gives ".EFFECT_12". The name only selects the definition; the part is built from the
  // number itself.
  name.format(".EFFECT_%d", number);
  auto handle = make_bare(core, layer, 'E', puppet_scale, name);
  handle->impl->holder = std::make_unique<effect_t>(number, keep_group, variant, first, second);
  if (!no_register) handle->impl->register_nodes();
  return handle;
}

// Returns null when the source has no part or its part cannot be copied. The running motion is not
// copied: the clone evaluates the requests and starts its own from the beginning.
std::shared_ptr<puppet_t> puppet_t::clone(const puppet_t& source) {
  const implement_t& s = *source.impl;
  std::unique_ptr<holder_t> part = s.holder ? s.holder->clone() : nullptr;
  if (!part) return nullptr;
  std::shared_ptr<implement_t> impl(new implement_t());
  auto handle = std::make_shared<puppet_t>();
  handle->shared = impl;
  handle->impl = impl.get();
  implement_t& c = *impl;
  c.owner = handle.get();
  c.holder = std::move(part);
  c.layer = s.layer;
  c.core = s.core;
  c.kind = s.kind;
  c.definitions = s.definitions;
  c.definition = s.definition;
  // These are weak references to the same requests, so a caller who drops a handle withdraws the
  // motion from both puppets.
  c.requests = s.requests;
  c.dirty = true;
  c.colour = s.colour;
  c.brightness = s.brightness;
  c.alpha = s.alpha;
  // The lists are copied but their entries point at the same values, so a later change to a
  // modifier shows on both puppets.
  if (s.colour_mods) c.colour_mods = std::make_unique<std::vector<std::weak_ptr<const std::array<float, 4>>>>(*s.colour_mods);
  if (s.brightness_mods) c.brightness_mods = std::make_unique<std::vector<std::weak_ptr<const float>>>(*s.brightness_mods);
  if (s.alpha_mods) c.alpha_mods = std::make_unique<std::vector<std::weak_ptr<const double>>>(*s.alpha_mods);
  c.drawn_alpha = s.drawn_alpha;
  c.local_offset = s.local_offset;
  c.base_position = s.base_position;
  c.world_position = s.world_position;
  c.puppet_scale = s.puppet_scale;
  c.scale_x = s.scale_x;
  c.scale_y = s.scale_y;
  c.drawn_scale_x = s.drawn_scale_x;
  c.drawn_scale_y = s.drawn_scale_y;
  c.depth = s.depth;
  c.depth_mods = s.depth_mods;
  c.motion_depth = s.motion_depth;
  c.base_depth = s.base_depth;
  c.motion_depth_value = s.motion_depth_value;
  c.extra_height = s.extra_height;
  c.angle = s.angle;
  c.stand_handle = s.stand_handle;
  c.basic_handle = s.basic_handle;
  // The shadow is built anew instead of shared, because its anchors must sit on the clone's own
  // part. That needs the layer, definition and part set above.
  if (s.shadow) c.set_shadow(s.shadow->size, s.shadow->density, s.shadow->offset);
  c.reevaluate(true);
  c.register_nodes();
  return handle;
}

// Needs a shared pointer to own the puppet already, so it cannot be called from the constructor.
// Either target may be null and is then skipped.
void implement_t::register_nodes() {
  auto self = shared_from_this();
  if (core) core->advance_nodes().push(std::static_pointer_cast<advancer::node_t>(self));
  if (layer) layer->render_nodes.push(std::static_pointer_cast<render::node_t>(self));
}

// ---- motions -------------------------------------------------------------------------------

anime_inf_t& implement_t::lookup(const basic_string_t& name, int mode) {
  return definitions->lookup(*definition, kind, name, mode, holder.get());
}

double implement_t::length_of(const basic_string_t& name) {
  return definitions->length_of(*definition, kind, name, holder.get());
}

// The caller must keep the returned handle: the list holds it weakly, and letting go of the last
// copy withdraws the request.
implement_t::handle_t implement_t::request_motion(const basic_string_t& name, request_callback_t callback,
                                                  std::int32_t priority, bool repeat) {
  // An empty name yields a valid handle that is not queued, so callers need no null check.
  if (name.empty()) return std::make_shared<passive_t>();
  for (const auto& w : requests) {
    auto r = w.lock();
    if (r && r->repeat == repeat && r->priority == priority && r->name == name) return r;
  }
  auto r = std::make_shared<passive_t>();
  r->name = name;
  if (callback) r->callback = std::make_unique<request_callback_t>(std::move(callback));
  r->priority = priority;
  r->repeat = repeat;
  r->repeat_copy = repeat;
  // New requests go to the front and the later sort is stable, so among equal priorities the
  // newest wins.
  requests.push_front(r);
  dirty = true;
  // A locked pose is not interrupted; dirty stays up, and the evaluation that ends the pose takes
  // the new request into account.
  if (!(now_playing && now_playing->locked)) reevaluate(false);
  return r;
}

namespace {

std::unique_ptr<implement_t::playing_t> make_playing(const anime_inf_t& motion, bool locked, std::int8_t mode,
                                                      bool restart_at_end,
                                                      std::weak_ptr<implement_t::passive_t> request,
                                                      double minimum_end) {
  auto p = std::make_unique<implement_t::playing_t>();
  p->motion = &motion;
  p->part = motion.timeline.begin();
  p->part_end = motion.timeline.end();
  p->event = motion.events.begin();
  p->event_end = motion.events.end();
  // A NaN length or minimum counts as 0. The longer one sets the end: a motion of 1.5 posed for 2
  // ends at 2.
  const double length = std::isnan(motion.length) ? 0.0 : motion.length;
  const double minimum = std::isnan(minimum_end) ? 0.0 : minimum_end;
  p->end_time = std::max(length, minimum);
  if (motion.timeline.empty()) {
    p->clock = 0.0;
  } else {
    const double first = motion.timeline.begin()->first;
    // The clock starts just past the first step, so that step is due in the very first walk with
    // dt 0. With a first key of 0.2 there is no wait, and events up to 0.2 fire at once.
    p->clock = next_double_up(first > 0.0 ? first : 0.0);
  }
  p->mode = mode;
  p->locked = locked;
  p->source_request = std::move(request);
  p->restart_at_end = restart_at_end;
  return p;
}

}  // namespace

// Picks the motion to play: goes through the live requests by falling priority and keeps the first
// that starts. With force the current request is started again instead of being left to run.
void implement_t::reevaluate(bool force) {
  if (now_playing) now_playing->locked = false;
  if (dirty) {
    dirty = false;
    requests.erase(std::remove_if(requests.begin(), requests.end(), [](const auto& w) { return w.expired(); }),
                   requests.end());
    std::stable_sort(requests.begin(), requests.end(), [](const auto& a, const auto& b) {
      auto la = a.lock();
      auto lb = b.lock();
      // Expired entries sort behind live ones; this keeps the ordering consistent when a pointer
      // cannot be locked.
      if (!la || !lb) return la && !lb;
      return la->priority > lb->priority;
    });
  }
  const auto cur = current_request.lock();
  // Starting a motion can fire events whose callbacks request motions: walk
  // a copy of the live requests.
  std::vector<std::shared_ptr<passive_t>> live;
  live.reserve(requests.size());
  for (const auto& w : requests) {
    if (auto r = w.lock()) live.push_back(std::move(r));
  }
  for (const auto& r : live) {
    // Reaching the current request, or an equal one, ends the search without restarting its
    // motion.
    if (cur && !force && (r == cur || same_request(*r, *cur))) return;
    const anime_inf_t& motion = lookup(r->name, 1);
    now_playing = make_playing(motion, false, r->repeat ? 1 : 0, r->repeat_copy, r, 0.0);
    // Tells a timeline walk further up the stack that its playing_t is gone.
    ++playing_serial_;
    if (start_playing()) {
      current_request = r;
      return;
    }
  }
  // No request could start, so the part is stopped and no request counts as current.
  now_playing.reset();
  ++playing_serial_;
  if (holder) holder->stop();
  current_request.reset();
}

bool implement_t::start_playing() {
  playing_t& p = *now_playing;
  motion_depth_value = p.motion->depth_factor;
  // NaN marks a motion without a depth of its own, which then uses the puppet's base depth.
  const float md = std::isnan(motion_depth_value) ? base_depth : motion_depth_value;
  if (md != motion_depth) {
    motion_depth = md;
    recompute_depth();
  }
  if (p.locked) {
    follow_hold.reset();
    if (!p.motion->follow_motion.empty()) {
      auto hold = std::make_unique<follow_hold_t>();
      // The follow-up motion is requested while the pose is still locked, so it waits in the list
      // and can play when the pose ends. The hold keeps the request alive for 0.1 after the lock
      // goes; advance counts that down.
      hold->handle = request_motion(p.motion->follow_motion, {}, 0, false);
      hold->remaining = 0.1;
      follow_hold = std::move(hold);
    }
  }
  // While this count is up, step_handler postpones restarts, which would otherwise recurse into
  // this method.
  ++starting_;
  const bool started = advance_timeline(0.0);
  --starting_;
  return started;
}

// Moves the clock, fires due events and then starts due steps. Returns whether the part accepted a
// step, which is how start_playing judges a motion.
bool implement_t::advance_timeline(double dt) {
  const std::uint64_t serial = playing_serial_;
  playing_t* p = now_playing.get();
  p->clock += dt;
  while (p->event != p->event_end && p->clock >= p->event->first) {
    event_t* event = p->event->second.get();
    // Moved on before the event fires, because the callback may destroy p and its iterators.
    ++p->event;
    event->fire(owner, *this);
    // A callback may have replaced the playing motion: this one is gone.
    if (serial != playing_serial_) return false;
  }
  bool started = false;
  while (p->part != p->part_end && p->clock >= p->part->first) {
    const anime_part_t* step = &p->part->second;
    // An end marker takes up a place in the timeline but starts nothing on the part.
    if (step->flags & anime_part_t::end_marker) step = nullptr;
    ++p->part;
    const std::int8_t mode = p->mode;
    // Only the first step reached gets the motion's mode; later ones get 0.
    p->mode = 0;
    if (p->part == p->part_end) {
      p->tail = true;
    } else if (std::next(p->part) == p->part_end) {
      // A last step keyed at DBL_MAX does not come due in practice, so the motion counts as at its
      // tail one step early. With keys 0, 0.5 and DBL_MAX, tail rises when the step at 0.5 starts.
      p->tail = p->part->first >= DBL_MAX;
    } else {
      p->tail = false;
    }
    if (step && step_handler(step, mode)) started = true;
    if (serial != playing_serial_) return started;
  }
  // The end needs both all steps started and end_time reached. It is handled last because it may
  // destroy p.
  if (p->part == p->part_end && p->clock >= p->end_time) step_handler(nullptr, 0);
  return started;
}

// A null step means the motion has ended: a pose gives way to the requests, a repeating motion
// restarts, and another one stops the part. Otherwise the step's flags choose how the part plays
// it.
bool implement_t::step_handler(const anime_part_t* step, std::int8_t mode) {
  if (!step) {
    if (now_playing->locked) {
      reevaluate(false);
    } else if (now_playing->restart_at_end) {
      // A motion that ends as it starts would restart itself without end:
      // while a start runs, the restart waits for the next sub-step.
      if (starting_ > 0) {
        restart_pending_ = true;
      } else {
        reevaluate(true);
      }
    } else {
      // current_request stays set, so an ordinary evaluation finds it as current and does not
      // replay a finished motion while its handle lives.
      now_playing.reset();
      ++playing_serial_;
      if (holder) holder->stop();
    }
    return false;
  }
  if (!holder) return false;
  // A step without a name is a deliberate stop and counts as started.
  if (!(step->flags & anime_part_t::has_name)) {
    holder->stop();
    return true;
  }
  if (step->flags & anime_part_t::has_count) {
    const double offset = step->flags & anime_part_t::has_offset ? step->offset : 0.0;
    return holder->play_count(step->name, offset, step->count);
  }
  if (step->flags & anime_part_t::has_offset) return holder->play_loop_at(step->name, step->offset);
  return holder->play_loop(step->name, mode != 0);
}

// Plays a motion at once, above all requests, and locks it until its end. The time is a minimum
// duration, and the returned timing belongs to the motion, not to the caller.
std::pair<bool, const implement_t::timing_t*> implement_t::pose(const basic_string_t& name, bool flag,
                                                                 double time) {
  const anime_inf_t& motion = lookup(name, 0);
  now_playing = make_playing(motion, true, flag ? 1 : -1, false, {}, time);
  ++playing_serial_;
  if (start_playing()) {
    // With no current request, the evaluation at the end of the pose starts the winning request
    // from its beginning.
    current_request.reset();
    return {true, &motion.timing()};
  }
  reevaluate(false);
  return {false, nullptr};
}

// ---- per frame ----------------------------------------------------------------------------

void implement_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  auto keep = shared_from_this();  // an event callback may drop the last handle
  const double dt = state.dt;
  recompute_depth();
  // The countdown waits until the pose has lost its lock, however long the pose lasts.
  if (follow_hold && !(now_playing && now_playing->locked)) {
    follow_hold->remaining -= dt;
    if (follow_hold->remaining <= 0.0) follow_hold.reset();
  }
  if (holder && holder->needs_substeps() && dt > 0.02) {
    // A dt of 0.05 gives ceil(2.5) = 3 slices of about 0.0167. Past the limit the slices grow
    // longer, so the whole dt is still played.
    const int n = std::clamp(saturate_to_int32(std::ceil(dt / 0.02)), 1, kMaxSubsteps);
    for (int i = 0; i < n; ++i) substep(dt / n);
  } else {
    substep(dt);
  }
}

void implement_t::substep(double d) {
  if (restart_pending_) {
    restart_pending_ = false;
    // Checked again because the motion that asked for the restart may have been replaced since.
    if (now_playing && now_playing->restart_at_end && !now_playing->locked) reevaluate(true);
  }
  if (now_playing) advance_timeline(d);
  if (!dirty && !(now_playing && now_playing->locked)) {
    // Expired requests at the front are skipped by every walk; dropping them
    // here keeps a withdrawn request from re-evaluating every frame.
    bool expired_front = false;
    while (!requests.empty() && requests.front().expired()) {
      requests.pop_front();
      expired_front = true;
    }
    if (expired_front) reevaluate(false);
  }
  // The part moves after the timeline, so a step started in this slice already plays for the
  // slice's length.
  if (holder) holder->advance(d);
}

void implement_t::recompute_depth() {
  float best = -HUGE_VALF;
  bool any = false;
  depth_mods.erase(std::remove_if(depth_mods.begin(), depth_mods.end(),
                                  [&](const std::weak_ptr<const float>& w) {
                                    auto v = w.lock();
                                    if (!v) return true;
                                    if (!std::isnan(*v)) {
                                      best = std::max(best, *v);
                                      any = true;
                                    }
                                    return false;
                                  }),
                   depth_mods.end());
  // The largest modifier wins over the motion's depth: 0.2 and 0.5 give 0.5. With none live, or
  // only negative ones, the motion's depth is used.
  depth = !any || best < -FLT_MIN ? motion_depth : best;
}

// Colours take the smallest value per channel while their alphas multiply: (1, 0.5, 1, 0.5) with
// (0.8, 1, 1, 0.5) gives 0x40CC80FF. An empty list leaves the stored value alone; the pass that
// drops the last expired entry resets it to white or 1.
void implement_t::combine_appearance() {
  float r = HUGE_VALF, g = HUGE_VALF, b = HUGE_VALF, a = 1.0f;
  if (colour_mods && !colour_mods->empty()) {
    const bool any = combine_list(colour_mods, [&](const std::array<float, 4>& c) {
      r = std::min(r, c[0]);
      g = std::min(g, c[1]);
      b = std::min(b, c[2]);
      a *= c[3];
    });
    colour = any ? static_cast<std::uint32_t>(channel(a)) << 24 | static_cast<std::uint32_t>(channel(r)) << 16 |
                       static_cast<std::uint32_t>(channel(g)) << 8 | channel(b)
                 : 0xFFFFFFFFu;
  }
  if (brightness_mods && !brightness_mods->empty()) {
    float product = 1.0f;
    combine_list(brightness_mods, [&](float v) { product *= v; });
    brightness = product;
  }
  if (alpha_mods && !alpha_mods->empty()) {
    double product = 1.0;
    combine_list(alpha_mods, [&](double v) { product *= v; });
    alpha = static_cast<float>(product);
  }
}

std::uint32_t implement_t::colour_for_part(std::int32_t a) const {
  const std::uint32_t alpha_byte = static_cast<std::uint32_t>(a) << 24;
  if (brightness >= 1.0f) return (colour & 0x00FFFFFFu) | alpha_byte;
  // Written as a negation so that a NaN brightness also gives black.
  if (!(brightness > 0.0f)) return alpha_byte;
  const auto scaled = [this](std::uint32_t c) {
    return static_cast<std::uint32_t>(std::trunc(static_cast<float>(c) * brightness + 0.5f));
  };
  return alpha_byte | scaled(colour >> 16 & 0xFF) << 16 | scaled(colour >> 8 & 0xFF) << 8 | scaled(colour & 0xFF);
}

void implement_t::prepare() {
  combine_appearance();
  const bool vis = alpha > 0.0f;
  // The frame in which the puppet vanishes still goes on to the part, which must be told of alpha
  // 0; later hidden frames stop here.
  if (!visible && !vis) {
    drawn_alpha = 0;
    return;
  }
  visible = vis;
  std::int32_t a = static_cast<std::int32_t>(colour >> 24);
  // The colour's alpha byte is scaled by the puppet's alpha: 200 at 0.5 gives 100.
  if (alpha < 1.0f) a = std::clamp(saturate_to_int32(std::trunc(a * alpha + 0.5f)), 0, 255);
  if (a == 0 && drawn_alpha == 0) return;
  drawn_alpha = a;
  const std::uint32_t part_colour = colour_for_part(a);

  drawn_scale_x = puppet_scale * scale_x;
  drawn_scale_y = puppet_scale * scale_y;
  world_position = D3DXVECTOR3(base_position.x + drawn_scale_x * local_offset.x,
                               base_position.y + drawn_scale_y * local_offset.y,
                               base_position.z + drawn_scale_x * local_offset.z);
  if (g_D3DApplication) {
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    D3DXVECTOR3 screen;
    D3DXVec3Project(&screen, &world_position, &g_D3DApplication->viewport, &g_D3DApplication->projection,
                    &g_D3DApplication->view, &world);
    // The counter moves only when the projected depth has changed, so a still puppet under a still
    // camera leaves it alone.
    if (screen.z != depth_key) {
      depth_key = screen.z;
      ++render::container_t::insertion_counter();
    }
  }
  // pulled_position reads this record, so the values of the last full prepare are kept while there
  // is an extra height.
  if (extra_height != 0.0f) {
    if (!height_record_) height_record_ = std::make_unique<height_record_t>();
    *height_record_ = {drawn_scale_y * local_offset.y, drawn_scale_x, drawn_scale_y, world_position};
  } else {
    height_record_.reset();
  }
  drawn_.position = world_position;
  // The depth counts from the puppet's base, so the lift already in local_offset is taken off:
  // scale 2, depth 1.5 and offset 0.5 give 2. Negative results mean no pull.
  const float p = std::max(0.0f, drawn_scale_y * depth - drawn_scale_y * local_offset.y);
  const float k = pull(drawn_.position, p);
  drawn_.scale_x = drawn_scale_x * k;
  drawn_.scale_y = drawn_scale_y * k;
  if (holder) holder->place(*this, drawn_.position, drawn_.scale_x, drawn_.scale_y, D3DXVECTOR3(0, 0, angle), part_colour);
  // The shadow takes the position and scale from before the pull, so it stays at the puppet's real
  // place.
  if (shadow) {
    shadow->puppet_position = world_position;
    shadow->puppet_scale_x = drawn_scale_x;
    shadow->set_alpha(drawn_alpha);
    if (drawn_alpha != 0) shadow->draw(world_position, drawn_scale_x);
  }
}

// An alpha of 0 is passed on as well, because the model part lowers its drawn flag from it.
void implement_t::render_pass(const render::pass_t& pass) {
  if (holder) holder->render(pass, drawn_alpha, *this);
}

// Repeats the pull of prepare with extra_height added, starting from the recorded position.
// Without a record it returns a default placement.
placement_t implement_t::pulled_position() {
  placement_t out;
  if (!height_record_) return out;
  out.position = height_record_->position;
  const float p = (extra_height + depth) * height_record_->sy - height_record_->lift;
  const float k = pull(out.position, p);
  out.scale_x = height_record_->sx * k;
  out.scale_y = height_record_->sy * k;
  return out;
}

// The last live entry decides alone; expired ones behind it are removed on the way.
bool implement_t::inverted() {
  while (!invert_mods.empty()) {
    if (auto v = invert_mods.back().lock()) return *v;
    invert_mods.pop_back();
  }
  return false;
}

bool implement_t::model_render_hook(bool begin, std::int32_t pass, std::uint32_t word1, std::uint32_t word2) {
  if (!owner) return false;
  // The call that ends a draw drops the helper made when it began, so the inversion lasts for that
  // one draw.
  model_helper.reset();
  if (render_callback) {
    model_render_callback_param_t param;
    param.owner = owner;
    param.begin = begin;
    param.pass = pass;
    param.word1 = word1;
    param.word2 = word2;
    // A callback that returns true takes over this phase, and no inversion is set up.
    if (render_callback(param)) return true;
  }
  const bool inverting_pass = (pass >= 1 && pass <= 3) || (pass >= 8 && pass <= 11);
  if (begin && inverting_pass && inverted()) model_helper = std::make_unique<graphic::auto_invert_texture01_t>();
  return false;
}

// ---- appearance -----------------------------------------------------------------------------

std::shared_ptr<double> implement_t::add_alpha(double value) {
  auto v = std::make_shared<double>(value);
  if (!alpha_mods) alpha_mods = std::make_unique<std::vector<std::weak_ptr<const double>>>();
  alpha_mods->push_back(v);
  return v;
}

// The cast is not checked, so each handle must point at an array of four floats, such as those
// snapshot_modifiers returns for colours. Null handles are skipped.
void implement_t::adopt_colours(const std::vector<std::shared_ptr<void>>& handles) {
  for (const auto& h : handles) {
    if (!h) continue;
    if (!colour_mods) colour_mods = std::make_unique<std::vector<std::weak_ptr<const std::array<float, 4>>>>();
    colour_mods->push_back(std::static_pointer_cast<const std::array<float, 4>>(h));
  }
}

void implement_t::adopt_brightness(const std::vector<std::shared_ptr<void>>& handles) {
  for (const auto& h : handles) {
    if (!h) continue;
    if (!brightness_mods) brightness_mods = std::make_unique<std::vector<std::weak_ptr<const float>>>();
    brightness_mods->push_back(std::static_pointer_cast<const float>(h));
  }
}

// Returns strong handles to the live modifiers, so they stay in force for as long as the caller
// keeps the result.
std::vector<std::shared_ptr<void>> implement_t::snapshot_modifiers(modifier_list_t list) const {
  std::vector<std::shared_ptr<void>> out;
  const auto take = [&out](const auto& entries) {
    if (!entries) return;
    for (const auto& w : *entries) {
      if (auto v = w.lock()) out.push_back(std::const_pointer_cast<void>(std::static_pointer_cast<const void>(v)));
    }
  };
  switch (list) {
    case modifier_list_t::colour:
      take(colour_mods);
      break;
    case modifier_list_t::brightness:
      take(brightness_mods);
      break;
    case modifier_list_t::alpha:
      take(alpha_mods);
      break;
  }
  return out;
}

// A NaN base leaves the base depth unchanged, and a NaN extra means none. A depth given by the
// playing motion still goes before the base.
void implement_t::set_depth(float base, float extra) {
  extra_height = std::isnan(extra) ? 0.0f : extra;
  if (!std::isnan(base)) base_depth = base;
  motion_depth = std::isnan(motion_depth_value) ? base_depth : motion_depth_value;
  recompute_depth();
}

void implement_t::set_render_callback(render_callback_t callback) {
  render_callback = std::move(callback);
  if (holder) holder->callback_changed(*this, render_callback);
}

std::unique_ptr<locater_t> implement_t::locater(const basic_string_t& name) {
  if (name.empty() || !holder) return nullptr;
  return holder->locater(std::static_pointer_cast<void>(shared_from_this()), name);
}

// The time goes to the part in a single step, without sub-steps and without moving the motion's
// timeline; prepare then places the result.
void implement_t::warm_up(double time) {
  if (holder) holder->advance(time);
  prepare();
}

// A size of zero, a negative or NaN size, or a missing layer removes the shadow.
void implement_t::set_shadow(float size, float density, const D3DXVECTOR3& offset) {
  if (!(size > 0.0f) || !layer) {
    shadow.reset();
    return;
  }
  shadow_t::anchors_t anchors;
  if (definition) {
    for (const std::int32_t index : definition->shadow_parts) {
      // Indices outside the name list are skipped, as are names for which the part offers no
      // anchor, so the shadow may have fewer anchors than the definition lists.
      if (index < 0 || static_cast<std::size_t>(index) >= definition->part_names.size()) continue;
      if (auto anchor = locater(definition->part_names[static_cast<std::size_t>(index)]))
        anchors.push_back(std::move(anchor));
    }
  }
  shadow = std::make_shared<shadow_t>(layer, offset, std::move(anchors), density, size);
}

}  // namespace ostrel::puppet
