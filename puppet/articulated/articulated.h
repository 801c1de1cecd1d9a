// The player of articulated animations: one figure of a shared project (a
// tree of textured parts keyed over time), the animation it plays with a
// clock in seconds and frames and an end-of-animation callback, a root
// placement on the screen (2D, or from a 3D anchor and a camera), and the
// per-part states its evaluation and drawing fill. Nothing is recomputed
// unless its dirty flag is raised: frame changes raise partsDirty,
// placement changes transformDirty, transform and colour changes
// verticesDirty; drawing and bounds call Prepare, which does only the
// marked work. Players live on the frame thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_math.h"
#include "puppet/articulated/part_state.h"
#include "puppet/articulated/ss_project.h"

namespace articulated {

class CRenderPreprocess;

// The camera a 3D placement uses, taken from the device.
struct CCameraSnapshot {
  D3DVIEWPORT9 viewport{};
  D3DXMATRIX view;
  D3DXMATRIX projection;
  D3DXMATRIX world;
  // view x projection x world.
  D3DXMATRIX product;

  CCameraSnapshot();
  // Fills the snapshot from the device's viewport and view and projection
  // transforms (what it cannot read stays as it was).
  void Capture();
  // The product of the three matrices, after one of them changed.
  void Combine();
};

struct SBounds {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

// A sorted list of blend modes (after blendRemap); empty admits every part.
using BlendFilter = std::span<const std::int32_t>;

// The length of an animation in seconds: frames over frames per second,
// never below the smallest normal double (and that for no positive rate).
double AnimationLength(const SsAnimation& anime);

class alignas(16) CArticulated : public std::enable_shared_from_this<CArticulated> {
 public:
  using EndCallback = std::function<void(const std::shared_ptr<CArticulated>&, double)>;

  // A player of the project file (relative below the articulated folder, or
  // absolute), its first animation starting at the first Update; empty on
  // failure (logged).
  static std::shared_ptr<CArticulated> Create(const char* path);
  virtual ~CArticulated();

  // "pack:animation" looks in that pack; a plain name first in the current
  // pack, then a pack of that name with one animation, then the first other
  // pack that has it. Letter case does not matter.
  SAnimeRef FindAnime(std::string_view name) const;
  // Starts the animation at the time (looping or once); false for an
  // invalid reference, which changes nothing else.
  bool SetTime(SAnimeRef ref, bool loop, double start);
  // Advances the clock by dt x speed; with an end callback, steps of more
  // than 1/15 s are cut so the callback sees the end where it falls.
  void Update(double dt);
  bool SetAnchor3D(float x, float y, float z);
  bool SetSize3D(float x, float y);
  // The screen position and scale of the 3D anchor under the camera.
  void Place3D(const CCameraSnapshot& camera);
  // Parts, root transform and screen vertices brought up to date.
  void Prepare(const CCameraSnapshot* camera);
  // The screen rectangle of the drawn parts that pass the filter; the
  // position when the player is hidden or lies outside the depth range.
  SBounds GetBounds(const CCameraSnapshot* camera, BlendFilter filter);

  // Evaluation of the parts.
  void ResetParts(SAnimeRef ref);
  void EvaluateParts(SAnimeRef ref);

  // Drawing, through a preprocess made by the caller for the draw.
  void Draw(CRenderPreprocess& preprocess, BlendFilter filter);
  void DrawPart(detail::SPartState& state, CRenderPreprocess& preprocess, BlendFilter filter, int passBits);
  void UpdatePartColor(detail::SPartState& state);
  void UpdateColors();
  void UpdateScreenVertices();

  // The blend mode a part draws with after blendRemap.
  std::int32_t RemappedBlend(std::int32_t blend) const;
  SAnimeRef Anime() const { return {pack, anime}; }

  EndCallback endCallback;
  std::shared_ptr<const SsProject> project;
  D3DXMATRIX rootMatrix;
  D3DXPLANE placementPlane{0.0f, 0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 anchor3D{0.0f, 0.0f, 0.0f};
  D3DXVECTOR2 scale{1.0f, 1.0f};
  D3DXVECTOR2 size3D{1.0f, 1.0f};
  float rotation = 0.0f;
  float pivotHeight = 0.0f;
  bool flipH = false;
  bool flipV = false;
  bool mode3D = false;
  bool transformDirty = true;
  const SsAnimePack* pack = nullptr;
  const SsAnimation* anime = nullptr;
  double speed = 1.0;
  double length = 0.0;
  double time = 0.0;
  std::int32_t lastFrame = 0;
  std::int32_t frame = 0;
  bool enabled = true;
  bool playing = false;
  bool loop = false;
  bool pendingStart = false;
  std::vector<detail::SPartState> parts;
  std::vector<detail::SPartState*> drawList;
  // Replaces blend modes 1 to 4 (entry 0 for mode 1 ...; an entry 0 keeps the mode).
  std::unique_ptr<std::array<std::int32_t, 4>> blendRemap;
  std::uint32_t overlayColor = 0;
  std::uint32_t color = 0xFFFFFFFFu;
  float opacity = 1.0f;
  float groundHeight = std::numeric_limits<float>::quiet_NaN();
  std::int32_t cameraSerial = 0;
  bool visible = true;
  bool partsDirty = false;
  bool verticesDirty = false;

 private:
  CArticulated() = default;
  bool Load(const std::string& canonicalPath);
  bool Advance(double step, std::shared_ptr<CArticulated>& hold);
  void SetFrameFromTime();
  void SeekEnd();
  void RebuildRoot(const CCameraSnapshot* camera);
  // The truncated screen box of the parts that pass the filter, +0.5.
  SBounds VertexBounds(BlendFilter filter) const;
};

}  // namespace articulated
