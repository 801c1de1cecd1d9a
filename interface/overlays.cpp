/*
 * Runs the battle's full-screen effects as independent nodes that the core advances and that end
 * themselves once they have faded. The cockpit operations near the end are the entry: they look up
 * the current overlay through a weak reference, create one if needed and pass the request on. From
 * then on the advance methods carry it out over time, writing to vertices, pictures, status panels
 * or the stage's lights. An advance does nothing while processing is disabled, so the fades stand
 * still then. What keeps an effect going differs: the scope lives on its holders, the loss on a
 * token shared through a global list, the darkness and the alert on an active flag.
 */
#include "interface/overlays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/float_cast.h"
#include "core/core.h"
#include "core/graphic.h"
#include "core/pre_shared.h"
#include "core/sound/sound.h"
#include "data/btConfig.h"
#include "interface/actor.h"
#include "interface/battle_screen.h"
#include "interface/footer.h"
#include "interface/hit_marks.h"
#include "interface/hud_status.h"
#include "interface/hud_valets.h"
#include "interface/sound_fader.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/data_path.h"
#include "scenario/voice/ListedSound.h"
#include "ui/widget/image_box.h"
#include "ui/widget/widget_draw.h"

namespace ostrel::Interface {

namespace {

// Black at alpha 0x60, which is 96 of 255, or about 38 percent at full fade.
constexpr D3DCOLOR scope_colour = 0x60000000u;
// The two rates are amounts per second, so 3.0 fades fully in a third of a second. The dark and
// alert constants below are durations in seconds instead: a larger number there means a slower
// fade.
constexpr double scope_fade_rate = 3.0;
constexpr double loss_fade_rate = 2.0;
constexpr double dark_fade_in = 0.75;
constexpr double dark_fade_out = 1.5;
constexpr double alert_fade_in = 0.75;
constexpr double alert_hold = 0.5;
constexpr double alert_fade_out = 1.5;
constexpr double alert_pause = 1.5;
constexpr std::int32_t alert_image = 1300;
constexpr std::int32_t miasma_image = 1301;
// Multiplies the time step handed to the opacity's follower; it is neither a rate nor a duration.
constexpr double miasma_pace = 0.2;

// Drops expired entries from the end until the last one lives.
void drop_expired_tail(std::vector<std::weak_ptr<void>>& list) {
  while (!list.empty() && list.back().expired()) list.pop_back();
}

// A picture over the whole screen, in the core's drawers, held by its overlay.
std::shared_ptr<widget::image_box_t> screen_picture(core::core_t& core, std::int32_t image, draw::priority_id priority) {
  auto picture = std::make_shared<widget::image_box_t>(image, D3DXVECTOR2(640.0f, 360.0f), 0.0, 1.0f);
  picture->set_order(priority, 1.0f);
  core.draw_nodes().push(std::static_pointer_cast<draw::node_t>(picture));
  return picture;
}

// Joins an overlay to the core: its advancers, its drawers when it draws,
// and its registry, which holds it.
template <class T>
std::shared_ptr<T> join_core(core::core_t& core, const std::shared_ptr<T>& overlay) {
  core.advance_nodes().push(std::static_pointer_cast<advancer::node_t>(overlay));
  // Only an overlay that is itself a draw node goes to the drawers. The alert and the miasma show
  // through a separate picture, which screen_picture() has already put there.
  if constexpr (std::is_base_of_v<draw::node_t, T>)
    core.draw_nodes().push(std::static_pointer_cast<draw::node_t>(overlay));
  // The qualified name picks the suicider base, since the overlays have other bases that are also
  // called node_t.
  overlay->suicider::node_t::attach(core.registry(), overlay);
  return overlay;
}

}  // namespace

std::vector<std::weak_ptr<void>>& hud_hidden_tokens() {
  static std::vector<std::weak_ptr<void>> list;
  // The comma expression makes the registration run once, on the first call, as part of
  // initialising the static. The registered callback empties the list, so tokens from before a
  // restore do not linger.
  static const bool registered = (on_restore([] { list.clear(); }), true);
  (void)registered;
  return list;
}

// ---- the range scope -----------------------------------------------------------------

scope_window_t scope_window(std::int32_t size_class, float s) {
  // The wider classes scale the pixel size, rounded to a float first, in
  // single precision.
  const auto scaled = [s](float pixels, float factor) { return static_cast<float>(pixels * s) * factor; };
  // Every class at or below 0 takes the smallest window, and every class above 3 falls through to
  // the largest. The centre sinks by 0.0175 of the screen's height per class, from 0.43 to 0.5. At
  // s = 1, class 2 gives half sizes of 200 x 1.1 = 220 and 200 x 0.966 = 193.2 pixels.
  if (size_class <= 0) return {80.0f * s, 80.0f * s, 0.43f};
  if (size_class == 1) return {140.0f * s, 140.0f * s, 0.4475f};
  if (size_class == 2) return {scaled(200.0f, 1.1f), scaled(200.0f, 0.966f), 0.465f};
  if (size_class == 3) return {scaled(260.0f, 1.2f), scaled(260.0f, 0.933f), 0.4825f};
  return {scaled(320.0f, 1.3f), scaled(320.0f, 0.9f), 0.5f};
}

const std::array<std::uint16_t, 54>& scope_t::indices() {
  static const std::array<std::uint16_t, 54> list = [] {
    std::array<std::uint16_t, 54> out{};
    std::size_t n = 0;
    // The top-left vertices of the nine cells in a grid four vertices wide. 3 and 7 are left out
    // because they end their rows and have no cell to their right. The middle cell, a = 5, becomes
    // (5, 6, 10) and (10, 9, 5).
    for (const int a : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
      for (const int v : {a, a + 1, a + 5, a + 5, a + 4, a}) out[n++] = static_cast<std::uint16_t>(v);
    }
    return out;
  }();
  return list;
}

std::shared_ptr<scope_t> scope_t::create(core::core_t& core, battle_screen_t* screen, std::int32_t size_class,
                                         bool immediate, std::shared_ptr<graphic::file_texture_t> picture) {
  return join_core(core, pre_shared::make_pre_shared<scope_t>(screen, size_class, immediate, std::move(picture)));
}

namespace {

std::shared_ptr<graphic::file_texture_t> hole_picture() {
  return std::make_shared<graphic::file_texture_t>(basic_string_t(DataPathA(g_PathTableA, 18, "battle\\hole")), 1);
}

}  // namespace

// The window size is taken from the display scale here and kept, so a later change of scale does
// not reach a scope already made. The weak life token is stored beside the raw screen pointer, and
// draw() checks it before using that pointer. An immediate scope starts at full alpha, otherwise
// it fades in from 0.
scope_t::scope_t(battle_screen_t* screen, std::int32_t size_class, bool immediate,
                 std::shared_ptr<graphic::file_texture_t> picture)
    : draw::node_t(scope_priority, 1.0f),
      advancer::node_t(0),
      life_(screen ? std::weak_ptr<implement_t*>(screen->life()) : std::weak_ptr<implement_t*>()),
      screen_(screen),
      texture_(picture ? std::move(picture) : hole_picture()),
      window_(scope_window(size_class, static_cast<float>(graphic::display_scale()))),
      alpha_(immediate ? 1.0 : 0.0),
      size_class_(size_class) {
  // The picture fills the middle cell; the outer cells repeat its edges.
  static constexpr float edge[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      // These fields are set once and for all: lay_out() writes only x and y, and the moving copy
      // is made from this grid and so inherits them.
      vertex_t& v = base_[static_cast<std::size_t>(row * 4 + column)];
      v.z = 0.0f;
      v.rhw = 1.0f;
      v.u = edge[column];
      v.v = edge[row];
    }
  }
  lay_out(base_, 0.0f, 0.0f);
}

scope_t::~scope_t() = default;

// Places the 4 x 4 grid so that its middle cell is the clear window. With a screen of 1280 x 720
// at the origin, class 0 at scale 1 and no offset, the centre is (640, 309.6). The inner edges
// become 559.5 and 719.5 across, 229.5 and 389.5 down. It needs window_ to be set already.
void scope_t::lay_out(vertices_t& vertices, float ox, float oy) const {
  const RECT screen = graphic::screen_rect();
  const float left = static_cast<float>(screen.left), top = static_cast<float>(screen.top);
  const float right = static_cast<float>(screen.right), bottom = static_cast<float>(screen.bottom);
  // The stage is drawn over the whole back buffer, also where it reaches
  // past the game's rectangle (a window of another shape): the outer cells
  // darken up to its edges.
  RECT cover = screen;
  // Without an application there is no back buffer to ask, and the cover stays the game's
  // rectangle. Otherwise it only grows, never shrinks.
  if (g_D3DApplication) {
    const D3DPRESENT_PARAMETERS& buffer = g_D3DApplication->presentParameters;
    cover.left = std::min<LONG>(cover.left, 0);
    cover.top = std::min<LONG>(cover.top, 0);
    cover.right = std::max<LONG>(cover.right, static_cast<LONG>(buffer.BackBufferWidth));
    cover.bottom = std::max<LONG>(cover.bottom, static_cast<LONG>(buffer.BackBufferHeight));
  }
  const float cx = left + (right - left) * 0.5f + ox;
  const float cy = top + (bottom - top) * window_.anchor_y + oy;
  // Edges are rounded to whole pixels and then moved by half a pixel, because Direct3D 9 puts
  // pixel centres at whole coordinates. Without this the picture would be sampled between texels
  // and its rim would blur.
  const float inner_left = std::round(cx - window_.half_width) - 0.5f;
  const float inner_right = std::round(cx + window_.half_width) - 0.5f;
  const float inner_top = std::round(cy - window_.half_height) - 0.5f;
  const float inner_bottom = std::round(cy + window_.half_height) - 0.5f;
  // The outer lines never lie inside the inner ones. If an offset pushes the window past the left
  // edge, so that inner_left is -100.5, the outer line takes -100.5 too and the cell shrinks to no
  // width instead of folding over the window.
  const float xs[4] = {std::min(inner_left, static_cast<float>(cover.left) - 0.5f), inner_left, inner_right,
                       std::max(inner_right, static_cast<float>(cover.right) - 0.5f)};
  const float ys[4] = {std::min(inner_top, static_cast<float>(cover.top) - 0.5f), inner_top, inner_bottom,
                       std::max(inner_bottom, static_cast<float>(cover.bottom) - 0.5f)};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      vertex_t& v = vertices[static_cast<std::size_t>(row * 4 + column)];
      v.x = xs[column];
      v.y = ys[row];
    }
  }
}

void scope_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  // After this a list that is not empty ends in a living holder, so the empty test below is
  // enough. Expired holders further forward stay until they reach the end, which does no harm.
  drop_expired_tail(holders_);
  if (holders_.empty()) {
    // A holder added during the fade-out turns it round: the alpha climbs again from where it
    // stands, without a jump.
    alpha_ -= scope_fade_rate * state.dt;
    if (!(alpha_ > 0.0)) suicide();  // ends the overlay: nothing of it is touched afterwards
    return;
  }
  if (alpha_ < 1.0) alpha_ = std::min(1.0, alpha_ + scope_fade_rate * state.dt);
}

void scope_t::draw(draw::state_t& state) {
  const D3DCOLOR colour = widget::fade_color(state, scope_colour, alpha_);
  if ((colour >> 24) == 0) return;
  // While the camera does not follow the focus the window follows the
  // anchor on the screen, from a copy of the grid kept until the camera
  // follows again with the anchor at the look point.
  const std::shared_ptr<implement_t*> life = life_.lock();
  // The life token stays locked for the rest of the draw. With the screen gone the scope falls
  // back to the base grid, so it can still fade out in place.
  battle_screen_t* screen = life ? screen_ : nullptr;
  const bool following = screen && screen->is_following();
  // The second condition covers the camera's way back: it follows again, but the anchor may still
  // be off the look point, and switching to the base grid at once would make the window jump.
  if (screen && (!following || moving_)) {
    if (!moving_) moving_ = std::make_unique<vertices_t>(base_);
    const D3DXVECTOR2 offset = screen->anchor_offset();
    if (offset.x != 0.0f || offset.y != 0.0f) {
      lay_out(*moving_, offset.x, offset.y);
      draw_grid(*moving_, colour);
      return;
    }
    // Reached only with an offset of exactly zero, where both grids coincide. While the camera
    // still does not follow, the copy is kept for the next movement.
    if (following) moving_.reset();
  }
  draw_grid(base_, colour);
}

void scope_t::draw_grid(const vertices_t& vertices, D3DCOLOR colour) const {
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!device) return;
  // The colour changes with the fade, so it goes into a local copy and the stored grids stay free
  // of it.
  vertices_t coloured = vertices;
  for (vertex_t& v : coloured) v.colour = colour;
  graphic::scoped_texture_t texture(std::static_pointer_cast<graphic::texture_t>(texture_));
  graphic::scoped_filter_t filter(D3DTEXF_LINEAR);
  graphic::state_saver_t states;
  widget::set_plain_blending(states);
  // Without its picture the overlay still darkens the screen, window and all.
  widget::set_clamped_picture_stage(states, texture_->device_texture() != nullptr);
  widget::draw_indexed_list(coloured.data(), static_cast<UINT>(coloured.size()), sizeof(vertex_t),
                            widget::kTextureVertexFvf, indices().data(), static_cast<UINT>(indices().size()));
}

// ---- the HUD loss --------------------------------------------------------------------

std::shared_ptr<loss_t> loss_t::create(core::core_t& core, std::weak_ptr<cockpit_t*> cockpit) {
  return join_core(core, pre_shared::make_pre_shared<loss_t>(std::move(cockpit)));
}

loss_t::loss_t(std::weak_ptr<cockpit_t*> cockpit) : advancer::node_t(0), cockpit_(std::move(cockpit)) {}

loss_t::~loss_t() = default;

void loss_t::hide(bool immediate) {
  // The token is made once per hiding, so a repeated hide neither adds another entry nor hides the
  // footers again. Its lifetime is the signal: the global list sees only a weak reference, which
  // expires when the token is reset or the overlay goes.
  if (!token_) {
    token_ = std::make_shared<int>(0);
    std::vector<std::weak_ptr<void>>& tokens = hud_hidden_tokens();
    // Trimmed before each addition, so the list does not grow with every hiding.
    drop_expired_tail(tokens);
    tokens.push_back(token_);
    if (const std::shared_ptr<cockpit_t*> cockpit = cockpit_.lock())
      if (battle_screen_t* screen = (*cockpit)->screen()) screen->hide_footers_now();
  }
  if (immediate) value_ = 0.0;
  apply();
}

// Dropping the token frees the footers at once, while the panels are still fading back. A restore
// in the middle of a fade goes on from the current value: from 0.4 it takes 0.3 seconds to reach
// 1.
void loss_t::restore(bool immediate) {
  token_.reset();
  if (immediate) value_ = 1.0;
  apply();
}

// Hands value_ to the panels, where 1 is fully shown and 0 is gone. Nothing happens once the
// cockpit's life token has expired.
void loss_t::apply() {
  const std::shared_ptr<cockpit_t*> held = cockpit_.lock();
  if (!held) return;
  cockpit_t& cockpit = **held;
  const auto give = [this](has_update_loss_t* panel) {
    // A panel that already has the value is skipped, so update_loss() runs only on a change. The
    // exact comparison works because the panel holds a plain copy of value_.
    if (!panel || panel->loss == value_) return;
    panel->loss = value_;
    panel->update_loss();
  };
  give(cockpit.pc_drawer());
  give(cockpit.mp_drawer());
  give(cockpit.tp_drawer());
  give(cockpit.dp_drawer().get());
  cockpit.for_each_valet_panel([&give](vl_drawer_t& panel) { give(&panel); });
}

void loss_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  if (token_) {
    if (value_ > 0.0) {
      value_ = std::max(0.0, value_ - loss_fade_rate * state.dt);
      apply();
    }
  } else if (value_ < 1.0) {
    value_ += loss_fade_rate * state.dt;
    if (value_ >= 1.0) {
      // Clamped and applied before the overlay ends, so the panels are left at exactly 1 and not
      // at the last step's fraction.
      value_ = 1.0;
      apply();
      suicide();  // ends the overlay
      return;
    }
    apply();
  }
}

// ---- the darkness --------------------------------------------------------------------

std::shared_ptr<dark_t> dark_t::create(core::core_t& core, std::weak_ptr<core::has_3d_t::implement_t> holder,
                                       double target) {
  return join_core(core, pre_shared::make_pre_shared<dark_t>(std::move(holder), target));
}

// Only the light's type is fixed here. Direction and colour follow in apply(), which also asks for
// a slot the first time there is darkness to show.
dark_t::dark_t(std::weak_ptr<core::has_3d_t::implement_t> holder, double target)
    : advancer::node_t(0), target_(target), holder_(std::move(holder)) {
  light_.Type = D3DLIGHT_DIRECTIONAL;
}

dark_t::~dark_t() = default;

std::uint32_t dark_t::base_ambient() const {
  const std::shared_ptr<core::has_3d_t::implement_t> holder = holder_.lock();
  return holder ? holder->base_ambient() : 0xFF000000u;
}

// Steps through the states, with time_ counting from the start of the current one. For a target of
// 0.6, the level is 0.2 after 0.25 seconds of fading in and 0.4 after 0.5 seconds of fading out.
// Apart from the finished state, each step ends in apply(), so the light also follows the camera
// while the level holds.
void dark_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  time_ += state.dt;
  switch (state_) {
    case fading_in:
      if (!active_) {
        // The fade-out starts from the full target.
        state_ = fading_out;
        time_ = 0.0;
        level_ = target_;
      } else if (time_ < dark_fade_in) {
        level_ = target_ * time_ / dark_fade_in;
      } else {
        state_ = holding;
        time_ = 0.0;
        level_ = target_;
      }
      break;
    case holding:
      if (!active_) {
        state_ = fading_out;
        time_ = 0.0;
      }
      break;
    case fading_out:
      if (time_ < dark_fade_out) {
        level_ = target_ * (1.0 - time_ / dark_fade_out);
      } else {
        // The level of 0 is applied in this step, which gives back light and ambient; the overlay
        // itself ends one step later.
        state_ = finished;
        time_ = 0.0;
        level_ = 0.0;
      }
      break;
    case finished:
      suicide();  // ends the overlay
      return;
  }
  apply();
}

// Writes the current level into the scene, or takes the darkness out of it when the level is 0 or
// the overlay is disabled. Without a holder or a scene it changes nothing.
void dark_t::apply() {
  const std::shared_ptr<core::has_3d_t::implement_t> holder = holder_.lock();
  if (!holder || !holder->scene) return;
  core::scene_t& scene = *holder->scene;
  if (enabled_ && level_ > 0.0) {
    // The slot is kept between calls. If none was free, each later call asks again, so the light
    // can join in partway through.
    if (slot_ < 0) slot_ = holder->free_light();
    // A light that takes light away, from the camera's direction; without
    // a free slot the darker ambient alone dims the stage.
    if (slot_ >= 0) {
      D3DLIGHT9 wanted = light_;
      const graphic::raw_camera_t& camera = scene.camera;
      wanted.Direction = rotation_offset(camera.yaw, camera.pitch, camera.distance);
      // Negative colour values make the light subtract from what the other lights add.
      const float take = -static_cast<float>(level_);
      wanted.Diffuse = D3DCOLORVALUE{take, take, take, 0.0f};
      wanted.Ambient = wanted.Diffuse;
      // The light is sent again only when its bytes have changed, or when the slot's type has been
      // zeroed in the meantime. With camera and level at rest this avoids a needless update each
      // step.
      if (std::memcmp(&wanted, &light_, sizeof wanted) != 0 || scene.lights[slot_].Type == 0) {
        light_ = wanted;
        holder->set_light(slot_, light_);
      }
    }
    // Dimming starts from the base ambient, not from the current one, which would darken further
    // with every call. Only the alpha byte comes from the current value.
    const std::uint32_t base = holder->base_ambient();
    const std::uint32_t current = scene.ambient.value_or(base);
    std::uint32_t ambient = current & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const double channel = static_cast<double>((base >> shift) & 0xFFu);
      // Half is added for rounding: a channel of 128 at level 0.3 gives 89.6 + 0.5 = 90.1, hence
      // 90. A level above 1 would give a negative number, which the clamp turns into 0.
      const std::int32_t dimmed = std::clamp(saturate_to_int32((1.0 - level_) * channel + 0.5), 0, 255);
      ambient |= static_cast<std::uint32_t>(dimmed) << shift;
    }
    scene.ambient = ambient;
    return;
  }
  if (slot_ >= 0) {
    // Emptying the slot and forgetting its number go together; a number kept here would let a
    // later call write to a slot that may have a new user. Resetting the ambient leaves the scene
    // without an override.
    scene.lights[slot_] = D3DLIGHT9{};
    slot_ = -1;
  }
  scene.ambient.reset();
}

void dark_t::on_suicide(bool) {
  // A level of 0 sends apply() down its clearing branch. Disabling comes on top, so that any later
  // apply() clears as well and cannot darken the stage again.
  level_ = 0.0;
  apply();
  enabled_ = false;
}

// ---- the alert -----------------------------------------------------------------------

std::shared_ptr<alert_t> alert_t::create(core::core_t& core) {
  return join_core(core, pre_shared::make_pre_shared<alert_t>(core));
}

alert_t::alert_t(core::core_t& core)
    : advancer::node_t(0), picture_(screen_picture(core, alert_image, alert_picture_priority)) {}

alert_t::~alert_t() { stop_sound(); }

std::size_t alert_t::playing_sounds() const { return sounds_.size(); }

// Leaves the picture's state and time alone, so an alert revived while fading out finishes that
// blink and then starts the next one.
void alert_t::activate() {
  active_ = true;
  countdown_ = first_sound;
}

void alert_t::stop_sound() {
  active_ = false;
  // Quitting, or with the fader gone, the buffers stay here until the
  // alert ends.
  fade_out_sounds(sounds_);
}

void alert_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  const double dt = state.dt;
  time_ += dt;
  switch (state_) {
    case fading_in:
      if (time_ < alert_fade_in) {
        alpha_ = time_ / alert_fade_in;
      } else {
        state_ = holding;
        time_ = 0.0;
        alpha_ = 1.0;
      }
      picture_->set_alpha(alpha_);
      break;
    case holding:
      // Going inactive cuts the hold short, but a fade-in under way is completed first, so the
      // picture does not jump.
      if (!active_ || time_ >= alert_hold) {
        state_ = fading_out;
        time_ = 0.0;
      }
      break;
    case fading_out:
      if (time_ < alert_fade_out) {
        alpha_ = 1.0 - time_ / alert_fade_out;
      } else {
        state_ = pausing;
        time_ = 0.0;
        alpha_ = 0.0;
      }
      picture_->set_alpha(alpha_);
      break;
    case pausing:
      // The only state in which the alert ends. The picture is at alpha 0 here, so its removal is
      // not seen.
      if (!active_) {
        suicide();  // ends the alert
        return;
      }
      if (time_ >= alert_pause) {
        state_ = fading_in;
        time_ = 0.0;
      }
      break;
  }
  countdown_ -= dt;
  // While the alert stays active, sounds come 2, 14 and 26 seconds after its start. The countdown
  // also runs while it is inactive, but then nothing plays, and activate() sets it anew.
  if (countdown_ <= 0.0 && active_) {
    countdown_ = sound_interval;
    sound::keep_list_t played;
    sound::play_se("sc700", 1.0f, 0.0f, &played);
    // Replaces the former list, so the fader later receives just the sounds of the latest warning.
    sounds_ = listed_sounds(std::move(played));
  }
}

// ---- the miasma ----------------------------------------------------------------------

std::shared_ptr<miasma_t> miasma_t::create(core::core_t& core) {
  return join_core(core, pre_shared::make_pre_shared<miasma_t>(core));
}

miasma_t::miasma_t(core::core_t& core)
    : advancer::node_t(0), picture_(screen_picture(core, miasma_image, miasma_picture_priority)) {
  // Starts at 0, so a first level that is not immediate fades in from nothing.
  opacity_.set(0, true);
}

miasma_t::~miasma_t() = default;

void miasma_t::set_level(std::int32_t level, bool immediate) {
  data::config_t& config = data::config_t::instance();
  const std::int32_t stages = config.get_int(53, 0);
  // With 4 stages a level of 9 becomes 3 and reads entry 55 + 3 x 3 = 64. The inner max keeps the
  // upper bound at 0 when there are no stages, as a clamp needs bounds in order. After the clamp
  // the level is not negative, which the unsigned cast below relies on.
  level = std::clamp(level, 0, std::max(stages - 1, 0));
  const double opacity = config.get_double(55u + 3u * static_cast<std::uint32_t>(level), 0.0);
  // The share becomes a whole number on a scale of 255: 0.4 turns into 102.
  opacity_.set(saturate_to_int32(opacity * 255.0), immediate);
  changing_ = true;
  // Shows the new opacity within this call instead of at the next advance.
  if (immediate) update();
}

void miasma_t::advance(inputter::state_t& state) {
  if (!state.process_enabled || !changing_) return;
  opacity_.step(state.dt * miasma_pace);
  update();
}

void miasma_t::update() {
  const std::int32_t shown = saturate_to_int32(opacity_.current);
  picture_->set_alpha(shown / 255.0);
  // The whole number is compared, not the running value, so the fade counts as done once the shown
  // step matches. Until the next set_level(), advance() then returns early.
  changing_ = shown != opacity_.target;
}

// ---- the cockpit's overlay operations -------------------------------------------------

namespace {

// The overlay while it is still in its core's registry.
template <class T>
std::shared_ptr<T> in_registry(const std::weak_ptr<T>& weak) {
  std::shared_ptr<T> overlay = weak.lock();
  // A successful lock is not enough: an overlay that has removed itself may still be held
  // elsewhere for a moment. Without the owner test the cockpit would send its request to an
  // overlay that has already ended.
  return overlay && overlay->owner() ? overlay : nullptr;
}

}  // namespace

std::shared_ptr<scope_t> cockpit_t::scope_overlay() const { return in_registry(scope_); }
std::shared_ptr<loss_t> cockpit_t::loss_overlay() const { return in_registry(loss_); }
std::shared_ptr<dark_t> cockpit_t::dark_overlay() const { return in_registry(dark_); }
std::shared_ptr<alert_t> cockpit_t::alert_overlay() const { return in_registry(alert_); }
std::shared_ptr<miasma_t> cockpit_t::miasma_overlay() const { return in_registry(miasma_); }

// One scope serves all holders of the same size class. For another class the old scope loses its
// holders and fades out by itself while the new one appears, so both can be on screen for a short
// time.
void cockpit_t::scope(std::int32_t size_class, std::weak_ptr<void> holder, bool immediate) {
  std::shared_ptr<scope_t> shown = scope_overlay();
  if (!shown || shown->size_class() != size_class) {
    if (shown) shown->release_holders();
    if (!core_) return;
    shown = scope_t::create(*core_, screen_, size_class, immediate, scope_picture_);
    // Keeps the first scope's picture for the ones that follow.
    if (!scope_picture_) scope_picture_ = shown->picture();
    scope_ = shown;
  }
  // Has to come in the same call as the creation: a scope whose advance finds no holder begins to
  // fade out, and one still at alpha 0 ends at once.
  shown->add_holder(std::move(holder));
}

void cockpit_t::loss(bool hide, bool immediate) {
  std::shared_ptr<loss_t> shown = loss_overlay();
  if (!shown) loss_.reset();
  if (!hide) {
    // A restore with no overlay in place has nothing to do, and none is created for it.
    if (shown) shown->restore(immediate);
    return;
  }
  if (!shown) {
    if (!core_) return;
    shown = loss_t::create(*core_, life_);
    loss_ = shown;
  }
  shown->hide(immediate);
}

double cockpit_t::loss_value() const {
  const std::shared_ptr<loss_t> shown = loss_overlay();
  return shown ? shown->value() : 1.0;
}

void cockpit_t::dark(std::int32_t key, float level) {
  if (level > 0.0f) {
    if (!dark_levels_) dark_levels_ = std::make_unique<std::unordered_map<std::int32_t, float>>();
    (*dark_levels_)[key] = level;
  } else if (dark_levels_) {
    dark_levels_->erase(key);
    if (dark_levels_->empty()) dark_levels_.reset();
  }
  float strongest = 0.0f;
  if (dark_levels_)
    for (const auto& [source, asked] : *dark_levels_) strongest = std::max(strongest, asked);
  std::shared_ptr<dark_t> shown = dark_overlay();
  // The same strongest level keeps the darkness as it is; another one fades
  // the shown darkness out while a new one fades in.
  if (strongest > 0.0f && shown && shown->active() && shown->target() == static_cast<double>(strongest)) return;
  if (shown) shown->set_inactive();
  if (!(strongest > 0.0f) || !core_) return;
  std::weak_ptr<core::has_3d_t::implement_t> holder;
  // Without a 3D holder the weak reference stays empty; the darkness then runs its course without
  // touching a scene.
  if (core::has_3d_t* scene_holder = core_->holder_3d()) holder = scene_holder->impl;
  dark_ = dark_t::create(*core_, holder, strongest);
}

dark_state_t cockpit_t::dark_state() const {
  const std::shared_ptr<dark_t> shown = dark_overlay();
  // Reports a darkness only while it holds a light slot; one that dims by ambient alone gives the
  // default state.
  if (!shown || !shown->enabled() || shown->light_slot() < 0) return {};
  return {true, shown->light_slot(), shown->base_ambient()};
}

void cockpit_t::alert(bool on) {
  std::shared_ptr<alert_t> shown = alert_overlay();
  if (!on) {
    if (shown) shown->stop_sound();
    return;
  }
  if (shown) {
    // An alert already active is left alone, as activating it again would put its next sound back
    // to two seconds from now.
    if (!shown->active()) shown->activate();
    return;
  }
  if (!core_) return;
  // A new alert starts active with its countdown set, so it needs no activate().
  alert_ = alert_t::create(*core_);
}

// The overlay is made for any level, 0 included, and later calls reuse it, so a change of level
// starts from the opacity shown at that moment.
void cockpit_t::miasma(std::int32_t level, bool immediate) {
  std::shared_ptr<miasma_t> shown = miasma_overlay();
  if (!shown) {
    if (!core_) return;
    shown = miasma_t::create(*core_);
    miasma_ = shown;
  }
  shown->set_level(level, immediate);
}

}  // namespace ostrel::Interface
