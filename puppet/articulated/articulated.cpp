/*
 * Plays animations from a loaded project and places the figure on screen. Update moves the clock,
 * and a change of frame only marks the parts as dirty. The work is done later in Prepare, which
 * evaluates parts, then rebuilds the root matrix, then the screen vertices, each only when its
 * flag is set. In 3D mode the position and scale are first derived from a world anchor and a
 * camera snapshot. GetBounds runs this whole chain before it measures.
 */
#include "puppet/articulated/articulated.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "puppet/articulated/project_cache.h"

namespace articulated {

namespace {

constexpr double kMaxStep = 1.0 / 15.0;
constexpr int kMaxSubsteps = 1024;

// The largest double below the length, at least 0.
double JustBelow(double length) { return std::max(0.0, std::nextafter(length, -HUGE_VAL)); }

// NaN fails both comparisons and so counts as out of range.
bool InDepthRange(float z) { return z >= 0.0f && z <= 1.0f; }

}  // namespace

// ---- the camera ---------------------------------------------------------------------------

CCameraSnapshot::CCameraSnapshot() {
  D3DXMatrixIdentity(&view);
  D3DXMatrixIdentity(&projection);
  D3DXMatrixIdentity(&world);
  D3DXMatrixIdentity(&product);
}

// Without a device the viewport, view and projection keep their earlier values; the world matrix
// is reset on each capture.
void CCameraSnapshot::Capture() {
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (device) {
    device->GetViewport(&viewport);
    device->GetTransform(D3DTS_VIEW, &view);
    device->GetTransform(D3DTS_PROJECTION, &projection);
  }
  D3DXMatrixIdentity(&world);
  Combine();
}

// Place3D passes this one matrix in the projection slot and null for view and world, so it has to
// contain all three.
void CCameraSnapshot::Combine() { product = view * projection * world; }

// ---- making a player ------------------------------------------------------------------------

double AnimationLength(const SsAnimation& anime) {
  // The result is above zero in every case, because SetTime and Advance divide by it: 60 frames at
  // 30 fps give 2.0 s, while no frames or no frame rate give DBL_MIN.
  const int fps = anime.settings.fps;
  if (fps <= 0) return DBL_MIN;
  const double length = static_cast<double>(anime.settings.frameCount) / static_cast<double>(fps);
  return length >= DBL_MIN ? length : DBL_MIN;
}

std::shared_ptr<CArticulated> CArticulated::Create(const char* path) {
  if (!path || !*path) {
    print_log("%s: error: %s", "articulated::CArticulated::Create", "path is null.");
    return nullptr;
  }
  const std::string canonical = shared::CanonicalPath(path);
  CArticulated* made = new (std::nothrow) CArticulated();
  if (!made) {
    print_log("%s: error: %s \"%s\"", "articulated::CArticulated::Create", "bad alloc.", path);
    return nullptr;
  }
  // Shared ownership begins before loading: a failed load destroys the player on return, and
  // Advance later relies on shared_from_this.
  std::shared_ptr<CArticulated> player(made);
  if (!player->Load(canonical)) return nullptr;
  return player;
}

CArticulated::~CArticulated() = default;

bool CArticulated::Load(const std::string& canonicalPath) {
  std::shared_ptr<SsProject> loaded = shared::GetProject(canonicalPath);
  if (!loaded) return false;
  project = std::move(loaded);
  for (const auto& p : project->animeList) {
    if (p->animeList.empty()) continue;
    // These are plain pointers into the project, which the `project` member keeps alive. The first
    // pack with an animation wins, and its start is left to the next Update.
    pack = p.get();
    anime = &p->animeList.front();
    pendingStart = true;
    break;
  }
  return true;
}

// ---- animations by name ------------------------------------------------------------------------

SAnimeRef CArticulated::FindAnime(std::string_view name) const {
  // A name with a colon is looked up in the named pack alone. Otherwise the order is the current
  // pack, a pack of that name, then the remaining packs in project order.
  if (!project) return {};
  for (std::size_t i = 0; i < name.size(); i += host::text::char_length(name, i)) {
    // The first colon splits the name: "a:b:c" means animation "b:c" in pack "a".
    if (name[i] == ':') return shared::FindPackAnime(*project, name.substr(0, i), name.substr(i + 1));
  }
  const std::string upper = shared::UpperName(name);
  const auto in = [&upper](const SsAnimePack& p) -> const SsAnimation* {
    const auto found = p.animeIndex.find(upper);
    return found == p.animeIndex.end() ? nullptr : found->second;
  };
  if (pack) {
    if (const SsAnimation* a = in(*pack)) return {pack, a};
  }
  const auto named = project->packIndex.find(upper);
  // A pack's name stands for an animation only when the pack holds exactly one, as the choice
  // would otherwise be unclear.
  if (named != project->packIndex.end() && named->second->animeList.size() == 1) {
    return {named->second, &named->second->animeList.front()};
  }
  for (const auto& p : project->animeList) {
    if (p.get() == pack) continue;
    if (const SsAnimation* a = in(*p)) return {p.get(), a};
  }
  return {};
}

// ---- the clock ---------------------------------------------------------------------------------

bool CArticulated::SetTime(SAnimeRef ref, bool looping, double start) {
  // Cleared before the check, so an invalid reference also cancels a pending start, but changes
  // nothing else.
  pendingStart = false;
  if (!ref.valid()) return false;
  playing = true;
  pack = ref.pack;
  anime = ref.anime;
  length = AnimationLength(*anime);
  // For a length of 2 s, a start at 5 s becomes 1 s when looping; otherwise the player rests at
  // the end, not playing.
  if (start < length) {
    time = start;
  } else if (looping) {
    time = std::fmod(start, length);
  } else {
    time = length;
    playing = false;
  }
  // A NaN start time would stay NaN: such a start is the animation's start.
  if (std::isnan(time)) time = 0.0;
  const int frames = anime->settings.frameCount;
  lastFrame = (frames == 0 ? 1 : frames) - 1;
  loop = looping;
  // At 30 fps a time of 1.99 s gives 59.7, hence frame 59. A player resting at 2.0 s would give
  // 60, which the clamp brings back to 59.
  frame = std::max(std::min(ostrel::saturate_to_int32(std::trunc(anime->settings.fps * time)), lastFrame), 0);
  ResetParts(ref);
  return true;
}

void CArticulated::SetFrameFromTime() {
  const std::int32_t next =
      std::max(std::min(ostrel::saturate_to_int32(std::trunc(anime ? anime->settings.fps * time : 0.0)), lastFrame), 0);
  // Several updates within one frame cost no new evaluation of the parts.
  if (next != frame) {
    frame = next;
    partsDirty = true;
  }
}

void CArticulated::SeekEnd() {
  time = JustBelow(length);
  if (frame != lastFrame) {
    frame = lastFrame;
    partsDirty = true;
  }
}

void CArticulated::Update(double dt) {
  // This comes before the check of `playing`, since SetTime is what switches it on.
  if (pendingStart) SetTime(Anime(), true, 0.0);
  if (!enabled || !playing) return;
  double rest = dt * speed;
  // Zero, negative and NaN steps all end here, so the clock does not run backwards.
  if (!(rest > 0.0)) return;
  // Taken by the first end callback that runs; when it is the last owner
  // when this returns, the player goes with it.
  std::shared_ptr<CArticulated> hold;
  // Without an end callback nobody can step in halfway, so one step of any size will do. With one,
  // 0.1 s is split into 1/15 s and the remaining 1/30 s, so an end is met close to its time.
  if (rest <= kMaxStep || !endCallback) {
    Advance(rest, hold);
    return;
  }
  for (int steps = 1;; ++steps) {
    // A step far past any frame's would ask for endless sub-steps: past
    // the cap the rest goes in one.
    const bool last = rest < kMaxStep || steps >= kMaxSubsteps;
    const double step = last ? rest : kMaxStep;
    rest -= step;
    if (Advance(step, hold) || last) break;
  }
}

// Returns true when Update should stop handing out sub-steps.
bool CArticulated::Advance(double step, std::shared_ptr<CArticulated>& hold) {
  time += step;
  // With a NaN pivotHeight the turning point follows the figure's current height, so a rotated
  // figure needs a new root matrix as time passes.
  if (!mode3D && step > 0.0 && rotation != 0.0f && std::isnan(pivotHeight)) transformDirty = true;
  if (time < length) {
    SetFrameFromTime();
    return false;
  }
  if (!loop && !endCallback) {
    SeekEnd();
    playing = false;
    return true;
  }
  // The time past the last full round: at length 2 a time of 5 leaves 1. The two lines below catch
  // rounding at either edge and NaN.
  double t = time - std::trunc(time / length) * length;
  if (t >= length) t = JustBelow(length);
  if (!(t >= 0.0)) t = 0.0;
  // A looping animation returns here, so the end callback is reached only when looping is off.
  if (loop) {
    time = t;
    SetFrameFromTime();
    return false;
  }
  // The end state is set before the callback runs, so a SetTime inside it can start another
  // animation without being overwritten; `playing` is then true again and the sub-steps go on.
  SeekEnd();
  playing = false;
  if (!hold) hold = shared_from_this();
  // The callback may replace or destroy the player's callback: it runs from
  // a copy.
  const EndCallback callback = endCallback;
  callback(hold, t);
  // A count of 1 means the callback dropped every other owner, and the player lives only until
  // Update returns.
  return hold.use_count() == 1 || !playing || !enabled;
}

// ---- placement ---------------------------------------------------------------------------------

bool CArticulated::SetAnchor3D(float x, float y, float z) {
  // Set even when the anchor is unchanged; the result tells only whether the point moved.
  mode3D = true;
  const D3DXVECTOR3 next(x, y, z);
  if (next == anchor3D) return false;
  anchor3D = next;
  return true;
}

bool CArticulated::SetSize3D(float x, float y) {
  const D3DXVECTOR2 next(x, y);
  if (next == size3D) return false;
  size3D = next;
  return true;
}

// Measures how much world length 64 screen pixels cover at the anchor and scales by it. If they
// cover 2 units and size3D is 8, the scale is 4, so 64 figure units span 8 world units.
void CArticulated::Place3D(const CCameraSnapshot& camera) {
  const D3DXVECTOR3 above = anchor3D + D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  D3DXVECTOR3 a, b;
  D3DXVec3Project(&a, &anchor3D, &camera.viewport, &camera.product, nullptr, nullptr);
  D3DXVec3Project(&b, &above, &camera.viewport, &camera.product, nullptr, nullptr);
  const D3DXVECTOR3 side(a.x + 64.0f, a.y, a.z);
  const D3DXVECTOR3 down(a.x, a.y + 64.0f, a.z);
  D3DXPlaneFromPoints(&placementPlane, &a, &b, &side);
  D3DXVECTOR3 w1, w2;
  D3DXVec3Unproject(&w1, &side, &camera.viewport, &camera.product, nullptr, nullptr);
  D3DXVec3Unproject(&w2, &down, &camera.viewport, &camera.product, nullptr, nullptr);
  const D3DXVECTOR3 across = w1 - anchor3D, up = w2 - anchor3D;
  const float dy = D3DXVec3Length(&up);
  const float sy = dy == 0.0f ? 0.0f : size3D.y / dy;
  if (sy == scale.y && a == position) return;
  const float dx = D3DXVec3Length(&across);
  scale = D3DXVECTOR2(dx == 0.0f ? 0.0f : size3D.x / dx, sy);
  position = a;
  transformDirty = true;
}

void CArticulated::RebuildRoot(const CCameraSnapshot* camera) {
  transformDirty = false;
  D3DXMATRIX m, t;
  D3DXMatrixScaling(&m, scale.x, scale.y, 1.0f);
  if (rotation != 0.0f) {
    float centre = pivotHeight * scale.y;
    if (std::isnan(pivotHeight)) {
      // Half the figure's height as it stands, so the turn follows the
      // figure while the animation changes it.
      rootMatrix = m;
      // At this point the root holds the scale alone, so the height is measured without rotation,
      // flips or position.
      UpdateScreenVertices();
      const SBounds box = visible ? VertexBounds({}) : SBounds{};
      centre = (box.bottom - box.top) * 0.5f;
      transformDirty = false;
    }
    D3DXMATRIX r;
    // Factors on the right apply later: the figure is shifted by `centre`, turned and shifted
    // back, which keeps the point (0, -centre) in place.
    D3DXMatrixTranslation(&t, 0.0f, centre, 0.0f);
    m *= t;
    D3DXMatrixRotationZ(&r, rotation);
    m *= r;
    D3DXMatrixTranslation(&t, 0.0f, -centre, 0.0f);
    m *= t;
  }
  // Flipping after the turn mirrors the turn as well, and doing it before the translation mirrors
  // around the figure's own origin.
  if (flipH) {
    D3DXMatrixScaling(&t, -1.0f, 1.0f, 1.0f);
    m *= t;
  }
  if (flipV) {
    D3DXMatrixScaling(&t, 1.0f, -1.0f, 1.0f);
    m *= t;
  }
  D3DXMatrixTranslation(&t, position.x, position.y, position.z);
  rootMatrix = m * t;
  // Needed even after the measurement above, whose vertices were made with the temporary matrix.
  verticesDirty = true;
  (void)camera;
}

void CArticulated::Prepare(const CCameraSnapshot* camera) {
  // The order matters: RebuildRoot may measure the evaluated parts, and it marks the vertices that
  // the last step recomputes.
  if (partsDirty) EvaluateParts(Anime());
  if (transformDirty) RebuildRoot(camera);
  if (verticesDirty) UpdateScreenVertices();
}

std::int32_t CArticulated::RemappedBlend(std::int32_t blend) const {
  // Only blends 1 to 4 have an entry, and an entry of 0 keeps the blend: with {0, 3, 0, 0}, 2
  // becomes 3 and 1 stays 1.
  if (!blendRemap || blend < 1 || blend > 4) return blend;
  const std::int32_t to = (*blendRemap)[static_cast<std::size_t>(blend - 1)];
  return to != 0 ? to : blend;
}

SBounds CArticulated::VertexBounds(BlendFilter filter) const {
  bool any = false;
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const detail::SPartState* state : drawList) {
    if (state->part->type != SsPart::kNormal) continue;
    // The filter must be sorted for the binary search and is matched against the blend after
    // remapping; an empty one admits every normal part.
    if (!filter.empty() && !std::binary_search(filter.begin(), filter.end(), RemappedBlend(state->blend))) continue;
    for (int i = 0; i < state->VertexCount(); ++i) {
      const std::int32_t x = ostrel::saturate_to_int32(std::trunc(state->vertices[static_cast<std::size_t>(i)].x));
      const std::int32_t y = ostrel::saturate_to_int32(std::trunc(state->vertices[static_cast<std::size_t>(i)].y));
      if (!any) {
        x0 = x1 = x;
        y0 = y1 = y;
        any = true;
      }
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  // With no matching vertex the box shrinks to the figure's position.
  if (!any) {
    x0 = x1 = ostrel::saturate_to_int32(std::trunc(position.x));
    y0 = y1 = ostrel::saturate_to_int32(std::trunc(position.y));
  }
  // Coordinates are truncated and moved to the pixel's middle: 10.7 becomes 10.5.
  return {static_cast<float>(x0) + 0.5f, static_cast<float>(y0) + 0.5f, static_cast<float>(x1) + 0.5f,
          static_cast<float>(y1) + 0.5f};
}

SBounds CArticulated::GetBounds(const CCameraSnapshot* camera, BlendFilter filter) {
  const SBounds start{position.x, position.y, position.x, position.y};
  if (!visible) return start;
  CCameraSnapshot captured;
  if (!camera && mode3D) {
    captured.Capture();
    camera = &captured;
  }
  if (mode3D) Place3D(*camera);
  // Checked only after Place3D, which in 3D mode stores the projected depth in position.z.
  if (!InDepthRange(position.z)) return start;
  Prepare(camera);
  return VertexBounds(filter);
}

}  // namespace articulated
