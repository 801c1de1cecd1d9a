// The scenario's layers: everything a story scene shows besides the message
// windows is one named entry of one ordered list: a picture (a background,
// an event picture, a captured screen, a coloured rectangle, a stand), an
// animated sprite or a Live2D model. Scripts address them by name; the
// "Script" process steps their timelines and the scene draw pass paints them.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/effect/effect.h"
#include "platform/d3d/d3d_effect.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/d3d_texture.h"
#include "scenario/layer/Timeline.h"
#include "scenario/sprites/ISprite.h"

namespace Script {

enum LayerKind : std::int32_t {
  kLayerPicture = 0,  // colour, file, copy or capture
  kLayerStand = 1,
  kLayerSprite = 2,
  kLayerLive2DStand = 3,
  kLayerLive2D = 4,
};

// A picture layer: a plane with its timeline and the values the timeline,
// the shake, the scroll, the rule transition and the mosaic keep.
class CLayer : public D3DPlane {
 public:
  CLayer() = default;
  ~CLayer() override = default;

  // One step of the timeline (seconds; 0 applies what starts at once). 0
  // when the layer asks to be removed.
  static int RunTimeline(CLayer* layer, double step);

  std::vector<TimelineCommand> timeline;
  float shakeAmplitudeX = 0, shakeAmplitudeY = 0;  // pixels; (0, 0): still
  float homeX = 0, homeY = 0;                      // where the shake jitters around
  double shakeTimer = 0;
  float scrollVelocityU = 0, scrollVelocityV = 0;  // texture coordinates a second
  std::int32_t ruleMappingDirty = 0;  // 1: the rule picture's coordinates are due; -1 in use
  std::int32_t mosaicDivisor = 0;     // 2 or more: the screen under it at 1/n resolution
  float baseWidth = 0, baseHeight = 0;  // a colour layer's size as made
  std::int32_t standSlot = 0;
  float baseScale = 1.0f;  // the unit of scale targets
};

// A sprite layer: a sprite with its layer name and timeline.
class CSprite : public ISprite, public LayerMotion {
 public:
  static int RunTimeline(CSprite* sprite, double step);

  std::string layerName;
};

// A Live2D layer's model: owned by the Live2D manager, referred to here.
class CL2DModel;

struct LayerEntry {
  std::int32_t kind = kLayerPicture;
  std::int32_t priority = 0;  // lower is drawn first, further back
  std::string name;           // compared ignoring letter case
  com_ptr<CLayer> picture;
  std::unique_ptr<CSprite> sprite;
  CL2DModel* model = nullptr;
  bool snapshotExempt = false;  // its running commands do not hold the save snapshot back
  com_ptr<D3DEffect> transitionEffect;
  D3DXHANDLE transitionTechnique = nullptr;
  com_ptr<D3DTexture> ruleTexture;
  float transitionSmooth = 0;
};

using LayerList = std::list<LayerEntry>;

// The program-wide list (emptied by the test main's restore).
LayerList& Layers();
// The name the last layer command addressed.
std::string& CurrentLayerName();

// ---- Look-ups: the first hit from the front, null when none ----
// The first entry whose name begins with the text, ignoring case (an empty
// text finds the first entry).
LayerEntry* FindLayer(const char* text);
CLayer* FindPictureLayer(const char* name);
CSprite* FindSpriteLayer(const char* name);
CL2DModel* FindLive2DLayer(const char* name);
// The entry holding the picture or sprite, or null.
LayerEntry* EntryOf(const void* layer);

// Removes every entry (null), the entries of that name, or with "*name"
// every entry but those of that name.
void ClearLayers(const char* name);
// Removes one entry as ClearLayers does; the position after it.
LayerList::iterator RemoveLayer(LayerList::iterator it);

// ---- Making layers ----
HRESULT CreateColourLayer(const char* name, D3DCOLOR colour, std::int32_t priority, float width, float height);
HRESULT CreatePictureLayer(const char* path, const char* name, std::int32_t kind, std::int32_t priority,
                           float repeatX, float repeatY);
// The back buffer (no source) or a picture layer's texture, scaled into a
// new picture layer centred on the stage. S_FALSE for a missing source.
HRESULT CaptureLayer(const char* name, const char* source, float scale, std::int32_t priority);
HRESULT RefreshCaptureLayer(CLayer* layer);
// The old screen as the layer "FADE" over everything, fading away.
void StartScreenCrossFade(double seconds);
CSprite* CreateSpriteLayer(const char* name, const char* file);
void AddSpriteLayer(const char* name, const char* file, const char* animation, bool loop, double x, double y);
// The rule-picture transition of a layer (its alpha drives it); an empty
// rule name removes it.
void SetTransition(const char* name, const char* rule, float smooth);

// The periodic capture: the target refreshes whenever its phase reaches
// the interval.
struct PeriodicCapture {
  std::string target;
  double interval = 0;
  double phase = 0;
};
PeriodicCapture& GetPeriodicCapture();
// The Draw step's part: refreshes the target when due.
void ServePeriodicCapture();

// The stable sort of the list: lower priorities first; at equal priorities
// of two pictures, the one further right first.
void SortLayers();

}  // namespace Script
