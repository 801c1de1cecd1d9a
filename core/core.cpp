/*
 * Runs a scene frame by frame: update turns the elapsed time into a state and passes it through
 * the cursor, the input nodes, the advance nodes and the script queue, and draw renders the 2D
 * nodes, around a 3D holder if there is one. While a booster lives, an update is cut into fine
 * sub-steps followed by passes of almost no time. Time scale, input delay and window activity sit
 * in one maker shared by the living cores, so one core's step affects the next. A script hook that
 * returns true from a step ends that update early. Released objects wait in lists, so a node can
 * drop itself while its container is still being walked.
 */
#include "core/core.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/clock.h"
#include "core/cursor_owner.h"
#include "core/debugdraw.h"
#include "core/graphic.h"
#include "core/has_3d.h"
#include "core/input_info.h"
#include "core/process.h"
#include "core/script_queue.h"
#include "core/sound/sound.h"
#include "core/surroundings_service.h"
#include "core/top_level.h"
#include "host/win/win_types.h"

namespace ostrel::core {

namespace {

constexpr UINT kSettingsChanged = WM_USER + 22;
constexpr WPARAM kOpenSystemMenu = 41020;
// Slightly longer than a 60 Hz frame, so a frame of 0.01667 s gives 0.98 and rounds up to one step
// rather than two.
constexpr double kFineStep = 0.01694915254237288;  // 1/59 s
constexpr double kInputDelay = 0.25;

// Decided at the first fine step of the run: 2 sub-steps at least with vsync
// on, 1 with it off.
int g_min_substeps = 0;

// Holds the maker weakly: it dies with its last owner, and the next core then starts with fresh
// defaults, including zero_first_step.
std::weak_ptr<core_t::state_maker_t>& shared_state_maker_slot() {
  static std::weak_ptr<core_t::state_maker_t> slot;
  return slot;
}

// One tick of the input layer for an extra pass: the same poll the frame does.
void tick_input() {
  advance_input_clock(tiny_step);
  if (poll_input(7)) post_to_main_window(WM_COMMAND, kOpenSystemMenu, 0);
}

template <class T>
void release_all(std::vector<T>& list) {
  // Releases may run destructors that add to the same list: take it first.
  while (!list.empty()) {
    // The batch is destroyed at the end of each round, and whatever its destructors added is
    // picked up by the next one.
    std::vector<T> taken;
    taken.swap(list);
  }
}

}  // namespace

void detail::reset_fine_step_minimum() { g_min_substeps = 0; }

std::shared_ptr<const D3DXMATRIX> shared_screen_transform() {
  // Built once, so a later change of the viewport does not reach it. A viewport 1600 x 900 placed
  // at (0, 150) gives scale 1.25 and offset 150, which takes the design point (640, 360) to (800,
  // 600).
  static const std::shared_ptr<const D3DXMATRIX> matrix = []() -> std::shared_ptr<const D3DXMATRIX> {
    const viewport_t vp = viewport();
    const float sx = static_cast<float>(vp.right - vp.left) / 1280.0f;
    const float sy = static_cast<float>(vp.bottom - vp.top) / 720.0f;
    const bool scaled = sx != 1.0f || sy != 1.0f;
    const bool moved = vp.left != 0 || vp.top != 0;
    if (!scaled && !moved) return graphic::identity_matrix();
    auto m = std::make_shared<D3DXMATRIXA16>();
    D3DXMatrixIdentity(m.get());
    if (scaled) {
      m->m[0][0] = sx;
      m->m[1][1] = sy;
    }
    if (moved) {
      m->m[3][0] = static_cast<float>(vp.left);
      m->m[3][1] = static_cast<float>(vp.top);
    }
    return m;
  }();
  return matrix;
}

// The reference stays valid after the temporary pointer is gone, because the function's static
// keeps the matrix alive.
const draw::matrix_t& screen_transform() { return *shared_screen_transform(); }

bool skip_held() {
  return ctrl_or_pad_held() || (surroundings_service().skip_mode() && IsTopProcess("Script"));
}

// ---- state maker --------------------------------------------------------------

core_t::state_maker_t::state_maker_t() : window_active(main_window_active()) {}

std::shared_ptr<core_t::state_maker_t> core_t::state_maker_t::shared() {
  auto& slot = shared_state_maker_slot();
  std::shared_ptr<state_maker_t> maker = slot.lock();
  if (!maker) {
    maker = std::make_shared<state_maker_t>();
    slot = maker;
  }
  return maker;
}

// Expired entries are dropped only at the two ends; one in the middle stays until it reaches an
// end, so readers must still test each entry.
void core_t::state_maker_t::block_boost(const std::shared_ptr<void>& blocker) {
  while (!boost_blockers.empty() && boost_blockers.back().expired()) boost_blockers.pop_back();
  while (!boost_blockers.empty() && boost_blockers.front().expired()) boost_blockers.pop_front();
  boost_blockers.push_back(blocker);
}

// just_deactivated makes the next state count as inactive, and the delay covers the time after it.
// An inactive window needs neither here, since its activation message sets the delay.
// current_state is set only during an update, so clearing input_ready affects the passes that
// update still has to run.
void core_t::state_maker_t::hold_input() {
  if (window_active) {
    just_deactivated = true;
    input_delay = kInputDelay;
  }
  if (current_state) current_state->input_ready = false;
}

bool core_t::state_maker_t::boost_blocked() {
  while (!boost_blockers.empty() && boost_blockers.front().expired()) boost_blockers.pop_front();
  for (const auto& blocker : boost_blockers)
    if (!blocker.expired()) return true;
  return false;
}

// ---- nodes of the core --------------------------------------------------------

void core_t::advance_booster_t::advance(inputter::state_t& state) {
  // The countdown stands still while the process is disabled, and also while it is suspended,
  // because input_dt is then 0.
  if (!state.process_enabled) return;
  seconds_left -= state.input_dt;
  if (seconds_left > 0) return;
  // This extra reference, taken before suicide, keeps the object and therefore booster_ alive
  // until the release list is next emptied.
  core->release_next_update(shared_from_this());
  suicide();
}

void letterbox_t::draw(draw::state_t&) { core::clear(2, rects, 3, 0xFF000000u, 0.0f, 0); }

void restore_t::draw(draw::state_t&) { set_world_transform(screen_transform()); }

// ---- core -----------------------------------------------------------------------

core_t::core_t(const std::shared_ptr<core_t>& self, has_3d_t* holder_3d, script_queue_t* script_queue)
    : holder_3d_(holder_3d), script_queue_(script_queue) {
  weak_this_ = self;
  state_maker_ = state_maker_t::shared();

  keep_alive_ = std::make_unique<keep_alive_t>();
  registry_ = std::make_unique<suicider::registry_t>();
  draw_nodes_ = std::make_unique<draw::container_t>();
  advance_nodes_ = std::make_unique<advancer::container_t>();
  input_nodes_ = std::make_unique<inputter::container_t>();
  cursor_ = std::make_unique<input_info::input_inf_t>();

  debug_draw_ = std::make_shared<debugdraw::debug_t>(*draw_nodes_);
  input_nodes_->push(debug_draw_->impl);

  created_at_ = GetTime();
  vsync_off_ = core::vsync_off();

  const viewport_t vp = viewport();
  if (!(vp.left <= 0 && vp.right > vp.width && vp.top <= 0 && vp.bottom > vp.height)) {
    auto letterbox = std::make_shared<letterbox_t>();
    // Bars go either left and right or above and below. With a screen of 1920 x 1200 and a
    // viewport from 60 to 1140, they cover rows 0 to 60 and 1140 to 1200.
    if (vp.left > 0) {
      letterbox->rects[0] = {0, 0, vp.left, vp.height};
      letterbox->rects[1] = {vp.right, 0, vp.width, vp.height};
    } else if (vp.top > 0) {
      letterbox->rects[0] = {0, 0, vp.width, vp.top};
      letterbox->rects[1] = {0, vp.bottom, vp.width, vp.height};
    }
    add_drawer(letterbox);
  }
  add_drawer(std::make_shared<restore_t>());

  // The listener holds the maker weakly and never touches the core, so it neither prolongs the
  // maker's life nor depends on it.
  std::weak_ptr<state_maker_t> maker = state_maker_;
  add_top_level_listener(this, [maker](bool opened) {
    auto m = maker.lock();
    if (!m) return;
    if (opened)
      m->just_deactivated = true;
    else
      m->input_delay = kInputDelay;
  });

  if (script_queue_) script_queue_->set_core(this);
  // The owning pointer comes in as a parameter because it has to be handed on while the
  // constructor is still running.
  cursor_owner_stack().make_owner(self);
}

// This is the only place that empties release_at_end_, so objects given to release_at_end live
// until the core is destroyed.
void core_t::empty_lists() {
  release_all(release_next_);
  release_all(timers_);
  release_all(release_at_end_);
  registry_->clear();
}

core_t::~core_t() {
  remove_top_level_listener(this);
  empty_lists();
  // Releasing nodes can make other nodes add more; a few rounds settle it.
  for (int round = 0; round < 10; ++round) {
    keep_alive_->entries.clear();
    keep_alive_->threshold = 8;
    draw_nodes_->clear();
    advance_nodes_->clear();
    input_nodes_->clear();
    empty_lists();
  }
  if (script_queue_) script_queue_->set_core(nullptr);
}

void core_t::start() {
  if (holder_3d_) holder_3d_->attach(*this);
  poll_mouse_buttons();
}

void core_t::stop_running() { running_ = false; }
void core_t::on_boost_changed(bool) {}
double core_t::step_rate() { return 5.0; }

// A living booster is only ever extended: with 2 s left, a request for 0.5 s changes nothing.
// Without one, even 0 seconds creates a booster, which lasts until its first advance in an enabled
// process.
void core_t::boost(double seconds) {
  std::shared_ptr<advance_booster_t> booster = booster_.lock();
  if (!booster) {
    booster = std::make_shared<advance_booster_t>(this, seconds);
    booster_ = booster;
    add_advancer(booster);
  } else if (seconds > 0) {
    booster->seconds_left = std::max(booster->seconds_left, seconds);
  }
}

double core_t::boost_left() const {
  std::shared_ptr<advance_booster_t> booster = booster_.lock();
  // A booster that has run out can still be locked while it waits in the release list, so its
  // remaining time is tested too.
  return booster && booster->seconds_left > 0 ? booster->seconds_left : 0.0;
}

// The handler stays registered only as long as the caller keeps the returned token; dropping the
// token is how it is removed. An empty handler still yields a token but registers nothing.
std::shared_ptr<int> core_t::add_message_handler(std::function<void(WPARAM)> handler) {
  auto token = std::make_shared<int>(0);
  while (!message_handlers_.empty() && message_handlers_.back().token.expired()) message_handlers_.pop_back();
  if (handler) message_handlers_.push_back({token, std::move(handler)});
  return token;
}

void core_t::suppress_input() { state_maker_->hold_input(); }

void core_t::hold(double seconds, std::shared_ptr<void> object) { timers_.push_back({seconds, std::move(object)}); }
void core_t::release_next_update(std::shared_ptr<void> object) { release_next_.push_back(std::move(object)); }
void core_t::release_at_end(std::shared_ptr<void> object) { release_at_end_.push_back(std::move(object)); }

void core_t::make_state(CProcess* body, bool suspended, double dt, inputter::state_t& state) {
  state_maker_t& maker = *state_maker_;
  const bool on_top = body != nullptr && GetTopProcess() == body;
  bool boosted = false;
  // The first positive dt a maker sees is replaced by 0, so the length of that frame never reaches
  // the nodes.
  if (maker.zero_first_step && dt > 0) {
    maker.zero_first_step = false;
    dt = 0;
  } else {
    const bool held = fast_forward_held();
    // Only the top process is scaled. With dt 0.016, a rate of 5 and a time scale of 0.5, the step
    // becomes 0.08 and then 0.04.
    if ((held || maker.time_scale != 1.0) && on_top) {
      if (held) {
        const double rate = step_rate();
        if (rate > 1.0 && !maker.boost_blocked()) {
          dt *= rate;
          boosted = true;
        }
      }
      if (maker.time_scale != 1.0) dt *= maker.time_scale;
    }
  }
  // The last value lives in the shared maker, so a change is measured against whichever core made
  // the previous state.
  if (boosted != maker.was_boosting) {
    maker.was_boosting = boosted;
    on_boost_changed(boosted);
  }

  state.dt = dt;
  state.window_active = main_window_active() && !maker.just_deactivated;
  state.on_top = on_top;
  state.process_enabled = !((body && !body->active) || (!state.window_active && surroundings_service().pause_inactive()) ||
                            top_level_open());
  state.suspended = suspended;
  state.input_enabled = on_top && state.process_enabled && !suspended;
  // dt keeps running for a suspended or disabled process; input_dt is the clock that stops.
  state.input_dt = state.process_enabled && !suspended ? dt : 0.0;
  state.boosted = boosted;
  state.input_nodes = input_nodes_.get();
  state.cursor = cursor_.get();
  // A poll serves one state only: the serial is recorded below even if the input was not ready, so
  // a second core updating on the same poll gets none.
  const std::uint32_t serial = poll_serial();
  state.input_ready = state.input_enabled && state.window_active && !(maker.input_delay > 0) &&
                      serial != maker.seen_poll_serial && !suspended;
  state.current_input.reset();

  maker.seen_poll_serial = serial;
  maker.just_deactivated = false;
  // The delay is reduced after the test and by the scaled dt. With steps of 0.1, a delay of 0.25
  // blocks three steps and the fourth may take input.
  if (maker.input_delay > 0) maker.input_delay -= dt;
}

bool core_t::step(CProcess* body, inputter::state_t& state) {
  // Cleared first, so that afterwards the flag reflects only requests made during this pass.
  repeat_pass_ = false;
  cursor_->update();
  input_nodes_->input_all(state);
  advance_nodes_->advance_all(state);
  cursor_owner_stack().update(state);
  return script_queue_ && script_queue_->step_hook(body, state, *keep_alive_);
}

bool core_t::zero_time_passes(CProcess* body, inputter::state_t& state) {
  // Each pass must ask again for another one. A node that requests repeats has to stop at some
  // point, since otherwise only the script hook ends the loop.
  while (repeat_pass_) {
    tick_input();
    repeat_pass_ = false;
    cursor_->update();
    input_nodes_->input_all(state);
    advance_nodes_->advance_all(state);
    cursor_owner_stack().update(state);
    if (script_queue_ && state.input_enabled && script_queue_->step_hook(body, state, *keep_alive_)) return true;
  }
  return false;
}

void core_t::update(CProcess* body, bool suspended, double dt) {
  // A node may release the process that owns this core; the core lives on
  // until the update has finished with it.
  std::shared_ptr<core_t> keep = shared_from_this();
  current_process_ = body;
  // The first update after a draw leaves the list alone, so objects queued since then last through
  // the coming draw; a second update without a draw between them releases them.
  if (!updated_since_draw_)
    updated_since_draw_ = true;
  else
    release_all(release_next_);

  // Expiry takes two updates: one marks the timer with NaN, the next releases the object, which
  // thus survives the update in which its time ran out. With 0.1 s and dt 0.06, the third update
  // releases it. The dt used here is unscaled.
  for (std::size_t i = 0; i < timers_.size();) {
    if (std::isnan(timers_[i].seconds)) {
      // The object is moved out and its entry erased before it is destroyed, because its
      // destructor may call hold and change this vector. The index is not advanced, as the next
      // timer has moved into this place.
      std::shared_ptr<void> released = std::move(timers_[i].object);
      timers_.erase(timers_.begin() + static_cast<std::ptrdiff_t>(i));
      released.reset();
      continue;
    }
    timers_[i].seconds -= dt;
    if (!(timers_[i].seconds > 0)) timers_[i].seconds = std::numeric_limits<double>::quiet_NaN();
    ++i;
  }

  inputter::state_t state;
  make_state(body, suspended, dt, state);
  state_maker_t& maker = *state_maker_;
  std::shared_ptr<state_maker_t> maker_ref = state_maker_;
  maker.current_state = &state;
  // Clears the pointer to the local state on every return path. Being declared after state and
  // maker_ref, the guard is destroyed before either of them.
  struct clear_state_t {
    state_maker_t& maker;
    ~clear_state_t() { maker.current_state = nullptr; }
  } clear_state{maker};
  boosting_ = state.boosted;

  if (script_queue_ && state.input_enabled && script_queue_->pre_step(state, *keep_alive_)) {
    // With input_enabled off, the fine stepping below is skipped and only the plain pass at the
    // end runs.
    state.input_enabled = false;
    state.suspended = false;
  }
  if (!maker.input_blocker.expired()) {
    state.input_ready = state.input_enabled = state.suspended = state.process_enabled = false;
  }

  if (state.input_enabled && state.input_dt > 0 && !booster_.expired()) {
    if (g_min_substeps == 0) g_min_substeps = core::vsync_off() ? 1 : 2;
    // A dt of 0.05 gives 2.95 and so 3 sub-steps of about 0.0167; a dt of 0.0167 gives 1, which
    // the minimum raises to 2 with vsync on.
    const int n = std::max(static_cast<int>(std::ceil(state.dt / kFineStep)), g_min_substeps);
    state.dt /= n;
    state.input_dt /= n;
    if (step(body, state)) return;
    // Matters when n is 1: it guarantees one zero-time pass. With more sub-steps, each step clears
    // the flag again, and only requests from the last one carry over.
    repeat_pass_ = true;
    for (int i = 1; i < n; ++i) {
      tick_input();
      if (step(body, state)) return;
    }
    state.dt = state.input_dt = tiny_step;
    if (zero_time_passes(body, state)) return;
    // A closing pass for input alone: the advance nodes are not run, and the hook's result is
    // ignored because the update ends here either way.
    tick_input();
    cursor_->update();
    input_nodes_->input_all(state);
    if (script_queue_ && state.input_enabled) script_queue_->step_hook(body, state, *keep_alive_);
    return;
  }

  if (step(body, state)) return;
  // Reached with a living booster when input is disabled or no input time passes; it still gets at
  // least one extra pass.
  if (!booster_.expired()) repeat_pass_ = true;
  if (!repeat_pass_) return;
  state.dt = state.input_dt = tiny_step;
  zero_time_passes(body, state);
}

namespace {

// The state every pass over the 2D nodes starts from.
draw::state_t screen_draw_state() {
  draw::state_t state;
  state.transform = shared_screen_transform();
  state.requested_filter = graphic::texture_filter();
  state.point_sampling = state.requested_filter < D3DTEXF_LINEAR;
  return state;
}

}  // namespace

void core_t::draw_nodes_2d(std::int32_t low, std::int32_t high, bool whole) {
  graphic::scope_2d_t scope;
  draw::state_t state = screen_draw_state();
  if (whole) {
    draw_nodes_->prepare_all(state);
    draw_nodes_->draw_all(state);
  } else {
    // A range is drawn without preparing it, so this path relies on the overlay callback having
    // run prepare_all earlier in the frame.
    draw_nodes_->draw_range(state, low, high);
  }
}

bool core_t::draw(CProcess* body) {
  std::shared_ptr<core_t> keep = shared_from_this();
  if (!show_beneath) {
    core::clear(0, nullptr, 7, 0xFF000000u, 1.0f, 0);
  } else if (body && GetTopProcess() == body) {
    for (auto it = ProcessVector.rbegin(); it != ProcessVector.rend(); ++it) {
      CProcess* beneath = *it;
      if (beneath == body || !beneath->visible) continue;
      // Only the first visible process found from the back of the vector is drawn, with body
      // hidden during the call. The flag is put back only if it was set before.
      const bool was_visible = body->visible;
      body->visible = false;
      beneath->Draw();
      if (was_visible) body->visible = true;
      break;
    }
    core::clear(0, nullptr, 6, 0, 1.0f, 0);
  }
  // Called for its side effect: the shared matrix is built here if nothing has needed it yet.
  screen_transform();

  if (!holder_3d_) {
    draw_nodes_2d(0, 0, true);
  } else {
    holder_3d_->render(
        [this](int layer) {
          if (layer == 0)
            draw_nodes_2d(std::numeric_limits<std::int32_t>::min(), -1, false);
          else
            draw_nodes_2d(0, std::numeric_limits<std::int32_t>::max(), false);
        },
        // The overlay is the first pass over every node, before the layers
        // draw their ranges: widgets and texts build their vertices there.
        [this] {
          std::uint32_t min_filter = 0;
          std::uint32_t mag_filter = 0;
          const bool saved = get_sampler_filters(min_filter, mag_filter);
          const std::uint32_t filter = graphic::texture_filter();
          set_sampler_filters(filter, filter);
          draw::state_t state;
          state.transform = shared_screen_transform();
          state.filter = state.requested_filter = filter;
          state.point_sampling = filter < D3DTEXF_LINEAR;
          draw_nodes_->prepare_all(state);
          // The filters are put back only if they could be read; otherwise the two zeros would be
          // written as if they were the old settings.
          if (saved) set_sampler_filters(min_filter, mag_filter);
        });
  }

  if (script_queue_) script_queue_->draw_hook(body, *keep_alive_);
  release_all(release_next_);
  updated_since_draw_ = false;

  auto& entries = keep_alive_->entries;
  // Past the threshold the whole list is swept, and the limit moves to the survivors plus 32, so 9
  // entries with 3 alive give 35. Otherwise only the expired tail is dropped. In both cases a list
  // that is not empty has a live last entry, which makes the result exact.
  if (entries.size() > keep_alive_->threshold) {
    std::erase_if(entries, [](const std::weak_ptr<void>& w) { return w.expired(); });
    keep_alive_->threshold = static_cast<std::uint32_t>(entries.size()) + 32;
  } else {
    while (!entries.empty() && entries.back().expired()) entries.pop_back();
  }
  return !entries.empty();
}

bool core_t::on_message(HWND window, UINT message, WPARAM wparam, CProcess*) {
  if (message == WM_ACTIVATE && is_main_window(window)) {
    state_maker_t& maker = *state_maker_;
    maker.window_active = wparam != 0;
    if (maker.window_active)
      maker.input_delay = kInputDelay;
    else
      maker.just_deactivated = true;
  } else if (message == kSettingsChanged) {
    std::shared_ptr<core_t> keep = shared_from_this();
    // A handler may register others, which can reallocate or shorten the vector. Hence the index,
    // the size read anew each round and the copy of the function being run; expired entries are
    // erased only after the loop.
    for (std::size_t i = 0; i < message_handlers_.size(); ++i) {
      if (message_handlers_[i].token.expired()) continue;
      std::function<void(WPARAM)> handler = message_handlers_[i].handler;
      handler(wparam);
    }
    std::erase_if(message_handlers_, [](const message_handler_t& h) { return h.token.expired(); });
    sound::reset_effective_volumes();
  }
  return true;
}

}  // namespace ostrel::core
