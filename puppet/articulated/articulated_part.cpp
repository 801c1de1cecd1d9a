/*
 * Plays and draws one articulated figure as a part of a puppet. Motion names are resolved to
 * animations by suffix and direction digit, then started as loops or counted plays, whose ends
 * come back through the player's end callback. Placing the part picks the direction, passes the
 * ground height, colour and 3D anchor to the player and stores the screen bounds, which the later
 * draws hand to their preprocess. The player may be shared, so it stays hidden outside this part's
 * own draws and measurements. Without a loaded player the public calls do nothing or report
 * failure.
 */
#include "puppet/articulated/articulated_part.h"

#include <cmath>
#include <optional>

#include "core/graphic.h"
#include "core/nodes.h"
#include "puppet/articulated/render_preprocess.h"
#include "puppet/puppet.h"

namespace ostrel::puppet {

namespace {

// The blend modes of the passes: mix and multiply in the layered draw,
// subtract in pass 3, add in pass 5.
constexpr std::int32_t kLayeredModes[2] = {1, 4};
constexpr std::int32_t kPass3Modes[1] = {3};
constexpr std::int32_t kPass5Modes[1] = {2};

// Keeps the player shown for one draw, and hidden again however the draw ends.
class shown_scope_t {
 public:
  // Draw returns at once for a hidden player, so the flag must be up for the whole pass. The
  // destructor hides the player whatever its state was before.
  explicit shown_scope_t(articulated::CArticulated& player) : player_(player) { player_.visible = true; }
  ~shown_scope_t() { player_.visible = false; }
  shown_scope_t(const shown_scope_t&) = delete;
  shown_scope_t& operator=(const shown_scope_t&) = delete;

 private:
  articulated::CArticulated& player_;
};

// Two NaN heights count as equal; with a plain comparison, a figure without ground would mark its
// vertices dirty at every placement.
bool same_float(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

articulated_t::articulated_t(const basic_string_t& name, int suffix_index) : suffix_index_(suffix_index) {
  object_ = articulated::CArticulated::Create(name.c_str());
  current_ = object_.get();
  if (current_) current_->visible = false;
}

articulated_t::~articulated_t() {
  // A player shared with others outlives the part: its callbacks point here.
  if (current_) current_->endCallback = nullptr;
}

void articulated_t::share_drawables(drawables_t& list) {
  if (object_) list.push_back(object_);
}

// Needs a loaded player; callers check current_ first.
articulated::SAnimeRef articulated_t::find(const basic_string_t& name, int digit) const {
  return current_->FindAnime(suffixed_name(name, suffix_index_, digit).view());
}

double articulated_t::motion_length(const basic_string_t& name) {
  if (!current_) return 0.0;
  // The direction variants 1 to 4 are tried before 0, and the first one found gives the length.
  for (int digit : {1, 2, 3, 4, 0}) {
    const articulated::SAnimeRef ref = find(name, digit);
    if (ref.valid()) return articulated::AnimationLength(*ref.anime);
  }
  return 0.0;
}

double articulated_t::exact_motion_length(const basic_string_t& name) {
  if (!current_) return 0.0;
  const articulated::SAnimeRef ref = current_->FindAnime(name.view());
  return ref.valid() ? articulated::AnimationLength(*ref.anime) : 0.0;
}

articulated::SAnimeRef articulated_t::resolve(const basic_string_t& name) {
  bool exists[5];
  for (int digit = 0; digit < 5; ++digit) exists[digit] = find(name, digit).valid();
  // The choice is made among the variants that exist; if none is chosen, the name is looked up as
  // it stands, without a suffix.
  if (choose_direction(name, exists)) return find(name, direction.index);
  return current_->FindAnime(name.view());
}

void articulated_t::finish() {
  // This may run from inside the end callback it clears, which works because the player calls a
  // copy.
  current_->endCallback = nullptr;
  current_->playing = false;
  playing = false;
}

void articulated_t::set_once_callback() {
  current_->endCallback = [part = this](const std::shared_ptr<articulated::CArticulated>&, double) { part->finish(); };
}

bool articulated_t::play_loop(const basic_string_t& name, bool random) {
  if (!current_) return false;
  const articulated::SAnimeRef ref = resolve(name);
  // An unknown name leaves the current motion running, unlike play_loop_at, which stops it.
  if (!ref.valid()) return false;
  playing = true;
  current_->endCallback = nullptr;
  if (current_->SetTime(ref, true, random ? random_start(articulated::AnimationLength(*ref.anime)) : 0.0)) return true;
  stop();
  return false;
}

bool articulated_t::play_loop_at(const basic_string_t& name, double time) {
  if (!current_) return false;
  const articulated::SAnimeRef ref = resolve(name);
  if (ref.valid()) {
    playing = true;
    current_->endCallback = nullptr;
    if (current_->SetTime(ref, true, loop_start(articulated::AnimationLength(*ref.anime), time))) return true;
  }
  stop();
  return false;
}

bool articulated_t::play_count(const basic_string_t& name, double time, std::int32_t count) {
  if (!current_) return false;
  const articulated::SAnimeRef ref = resolve(name);
  if (!ref.valid()) return false;
  const double length = articulated::AnimationLength(*ref.anime);
  const counted_play_t play = normalise_counted_play(length, time, count);
  playing = true;
  bool started;
  if (play.count > 0 && play.time < length) {
    // The player calls a copy of its callback, so the count lives beside it.
    auto left = std::make_shared<std::int32_t>(play.count);
    current_->endCallback = [part = this, left](const std::shared_ptr<articulated::CArticulated>& player, double t) {
      // The count drops before the test, so a count of 3 restarts at 2 and 1 and finishes at 0:
      // three plays in all. The time passed in becomes the start of the next round.
      if (--*left > 0) {
        player->SetTime(part->animation_, false, t);
      } else {
        part->finish();
      }
    };
    // Restarts read this member, not a captured reference, so a change of direction in place also
    // carries over to the remaining rounds. It has to be set before the player can reach an end.
    animation_ = ref;
    started = current_->SetTime(ref, false, play.time);
  } else {
    set_once_callback();
    started = current_->SetTime(ref, false, next_double_up(length));
    // A start past the end shows the last frame and stops the player at
    // once, so no end ever reaches the callback: the play ends here.
    if (started && !current_->playing) finish();
  }
  if (started) return true;
  stop();
  return false;
}

void articulated_t::stop() {
  if (current_) finish();
}

void articulated_t::advance(double dt) {
  // A stopped part still updates its player, with a zero step so that the clock stands still.
  if (current_) current_->Update(playing ? dt : 0.0);
}

void articulated_t::place(implement_t&, const D3DXVECTOR3& position, float scale_x, float scale_y,
                          D3DXVECTOR3 rotation, std::uint32_t colour) {
  if (!current_) return;
  articulated::CArticulated& o = *current_;
  if (facing != direction.last_facing || facing_bias != direction.last_bias) {
    const std::int32_t before = direction.index;
    flip = direction_rule(direction, facing, facing_bias);
    if (direction.index != before && direction.mode != 0) {
      const articulated::SAnimeRef ref = find(direction.motion_name, direction.index);
      if (ref.valid()) {
        // The new image continues at the phase the old one had reached; a
        // counted play's callback stays with it, and a stopped player stays
        // stopped on the new image's frame.
        articulated::CArticulated::EndCallback callback = std::move(o.endCallback);
        // A moved-from function has no specified content, so it is emptied explicitly. With no
        // callback set, the switch and the zero step below cannot use up a round of a counted
        // play.
        o.endCallback = nullptr;
        const bool was_playing = o.playing;
        if (o.SetTime(ref, o.loop, o.time)) animation_ = ref;
        if (!was_playing) o.playing = false;
        o.Update(0.0);
        o.endCallback = std::move(callback);
      }
    }
  }
  // The z rotation carries the ground height here, and NaN means no ground.
  if (!same_float(rotation.z, o.groundHeight)) {
    o.groundHeight = rotation.z;
    o.verticesDirty = true;
  }
  if (colour != o.color) {
    o.color = colour;
    // With partsDirty raised, the draw list is about to be evaluated again, so recolouring the old
    // one would be wasted.
    if (!o.partsDirty) o.UpdateColors();
  }
  o.mode3D = true;
  o.SetAnchor3D(position.x, position.y, position.z);
  o.SetSize3D(scale_x, scale_y);
  if (flip != o.flipH) {
    o.flipH = flip;
    o.transformDirty = true;
  }
  const bool was_visible = o.visible;
  // The bounds of a hidden player shrink to its position, so it is shown while being measured,
  // unless the colour is fully transparent. The old flag returns afterwards.
  o.visible = (colour >> 24) > 0;
  articulated::CCameraSnapshot camera;
  camera.Capture();
  placement_ = o.GetBounds(&camera, {});
  o.visible = was_visible;
}

void articulated_t::draw_layer(articulated::BlendFilter filter) {
  graphic::state_saver_t states;
  states.set_render(D3DRS_FOGENABLE, FALSE);
  articulated::CCameraSnapshot camera;
  camera.Capture();
  articulated::CExternalTransformRenderPreprocess3D pre(&camera, 0, placement_);
  current_->Draw(pre, filter);
}

void articulated_t::layered_draw(std::int32_t opacity, render_param_t& params) {
  std::optional<graphic::auto_invert_texture01_t> invert;
  if (params.inverted()) invert.emplace();
  graphic::state_saver_t states;
  states.set_render(D3DRS_FOGENABLE, FALSE);
  // The two alpha passes split the texels at the reference by the alpha
  // test; the puppet passes leave it off, so the draw turns it on.
  states.set_render(D3DRS_ALPHATESTENABLE, TRUE);
  states.set_render(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  articulated::CCameraSnapshot camera;
  camera.Capture();
  // The opacity only selects the alpha reference here. Below 255 it is 247, so just the nearly
  // opaque texels write depth; at full opacity it is 128.
  articulated::CExternalTransformRenderPreprocess3D pre(&camera, opacity < 255 ? 247 : 128, placement_);
  current_->Draw(pre, kLayeredModes);
}

void articulated_t::render(const render::pass_t& pass, std::int32_t opacity, render_param_t& params) {
  if (!current_ || opacity == 0) return;
  shown_scope_t shown(*current_);
  switch (pass.pass) {
    case 1:
      // With an overlay, the layered draw waits for pass 5 unless this pass is marked as an
      // overlay pass itself.
      if (!overlay_ || pass.overlay) layered_draw(opacity, params);
      break;
    case 3:
      draw_layer(kPass3Modes);
      break;
    case 5: {
      if (overlay_) {
        graphic::blend_holder_t blend(-1, 0);
        layered_draw(opacity, params);
      }
      articulated::CArticulated& o = *current_;
      if (params.has_extra_height()) {
        const placement_t pulled = params.pulled_position();
        const D3DXVECTOR3 anchor = o.anchor3D;
        const D3DXVECTOR2 size = o.size3D;
        // The pulled position applies to the additive parts alone. Draw places the figure again
        // from the anchor and size, so writing them directly is enough, and they must be put back
        // for the passes that follow.
        o.anchor3D = pulled.position;
        o.size3D = D3DXVECTOR2(pulled.scale_x, pulled.scale_y);
        draw_layer(kPass5Modes);
        o.anchor3D = anchor;
        o.size3D = size;
      } else {
        draw_layer(kPass5Modes);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace ostrel::puppet
