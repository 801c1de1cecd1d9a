#include "scenario/layer/Stands.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/log_print.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/live2d/CL2DModel.h"
#include "ui/screen_metrics.h"

namespace Script {

namespace {

constexpr int kStandPictureRow = 18;
constexpr int kLive2DRow = 17;
constexpr double kDefaultFade = 0.3;
constexpr double kAlphaRestoreLimit = 0.3;

constexpr StandSlot kSlots[kStandSlotCount + 1] = {
    {0, 0, 0, 0},           {0, 0, 0, 0},            {0.5f, 0.67f, 1.2f, 120}, {0.5f, 0.45f, 0.8f, 110},
    {0.25f, 0.45f, 0.8f, 108}, {0.75f, 0.45f, 0.8f, 109}, {0.5f, 0.5f, 0.6f, 100},  {0.2f, 0.5f, 0.6f, 98},
    {0.8f, 0.5f, 0.6f, 99},  {0.2f, 0.45f, 0.8f, 106}, {0.8f, 0.45f, 0.8f, 107},
};

bool StandEffectsOn() { return MessageValues().AdvEffectEnable != 0; }

// Only layers named "s_..." (either case of the s) are stands by name.
bool StandNamed(const std::string& name) {
  return name.size() >= 2 && (name[0] == 's' || name[0] == 'S') && name[1] == '_';
}

struct Point {
  float x = 0, y = 0;
};

Point SlotPoint(const StandSlot& s) {
  const RECT& a = ui::ScreenMetrics().screen_rect;
  return {static_cast<float>(a.left + (a.right - a.left) * static_cast<double>(s.x)),
          static_cast<float>(a.top + (a.bottom - a.top) * static_cast<double>(s.y))};
}

// What a new stand takes over: where it stands, its scale, slot and order.
struct Placement {
  Point at;
  float scaleX = 0, scaleY = 0;
  std::int32_t slot = 0;
  std::int32_t priority = 0;
};

// The two kinds of stand through one walk: stand pictures and Live2D stands
// differ in the layer they hold, the unit of their scale and how they are made.
struct PictureStands {
  using Layer = CLayer;
  static constexpr std::int32_t kKind = kLayerStand;
  static CLayer* Of(LayerEntry& e) { return e.picture.get(); }
  static Point At(const CLayer& l) { return {l.x, l.y}; }
  static float ScaleX(const CLayer& l) { return l.scaleX; }
  static float ScaleY(const CLayer& l) { return l.scaleY; }
  static float SlotScale(float scale) { return static_cast<float>(scale * ui::ScreenMetrics().screen_scale); }
  static int Run(CLayer* l, double step) { return CLayer::RunTimeline(l, step); }
  static void Moved(CLayer& l) { l.baseScale = static_cast<float>(ui::ScreenMetrics().screen_scale); }
  static std::string Path(const std::string& name) { return "stand\\" + name; }
  static const char* Find(const std::string& path) { return DataPathA(g_PathTableA, kStandPictureRow, path.c_str()); }
  static CLayer* Make(const std::string& path, const std::string& name, std::int32_t priority) {
    if (FAILED(CreatePictureLayer(path.c_str(), name.c_str(), kLayerStand, priority, 1.0f, 1.0f))) return nullptr;
    return Layers().back().picture.get();
  }
  static void Place(CLayer& l, const Placement& p) {
    l.x = l.homeX = p.at.x;
    l.y = l.homeY = p.at.y;
    l.z = 0;
    l.scaleX = p.scaleX;
    l.scaleY = p.scaleY;
    l.standSlot = p.slot;
    l.baseScale = static_cast<float>(ui::ScreenMetrics().screen_scale);
    l.flags |= D3DPlane::kPositionDirty;
  }
};

struct Live2DStands {
  using Layer = CL2DModel;
  static constexpr std::int32_t kKind = kLayerLive2DStand;
  static CL2DModel* Of(LayerEntry& e) { return e.model; }
  static Point At(const CL2DModel& m) { return {m.positionX, m.positionY}; }
  static float ScaleX(const CL2DModel& m) { return m.scaleX; }
  static float ScaleY(const CL2DModel& m) { return m.scaleY; }
  // A model's scale is its own: the view already fits it to the screen.
  static float SlotScale(float scale) { return scale; }
  static int Run(CL2DModel* m, double step) { return CL2DModel::RunTimeline(m, step); }
  static void Moved(CL2DModel&) {}
  static std::string Path(const std::string& name) { return name + "\\" + name; }
  static const char* Find(const std::string& path) { return DataPathA(g_PathTableA, kLive2DRow, path.c_str()); }
  static CL2DModel* Make(const std::string& path, const std::string& name, std::int32_t priority) {
    return CreateLive2DLayer(kLayerLive2DStand, name.c_str(), path.c_str(), priority);
  }
  static void Place(CL2DModel& m, const Placement& p) {
    m.standSlot = p.slot;
    m.positionX = m.homeX = p.at.x;
    m.positionY = m.homeY = p.at.y;
    m.scaleX = p.scaleX;
    m.scaleY = p.scaleY;
  }
};

template <class K>
Placement FromSlot(std::int32_t slot) {
  const StandSlot s = StandSlotOf(slot);
  const float scale = K::SlotScale(s.scale);
  return {SlotPoint(s), scale, scale, slot, s.priority};
}

template <class K>
Placement FromStand(LayerEntry& e) {
  const typename K::Layer& l = *K::Of(e);
  return {K::At(l), K::ScaleX(l), K::ScaleY(l), l.standSlot, e.priority};
}

// The stand's file; when the plain one is missing, the left- or
// right-facing variant by the side of the stage the stand is on.
template <class K>
std::string StandPath(const std::string& name, float x) {
  const char* file = K::Find(K::Path(name));
  if (file && FileExists(file, nullptr, nullptr)) return K::Path(name);
  const RECT& a = ui::ScreenMetrics().screen_rect;
  const long half = (a.right - a.left) / 2;
  return K::Path(name + (x < static_cast<float>(half) ? "l" : "r"));
}

// The first stand of the walk: the same stand (its name begins with the
// whole given name) or, for slot 1 only, the same character (the names part
// where the given one shows pose or expression, not a letter of the name).
struct Found {
  LayerEntry* entry = nullptr;
  bool sameStand = false;
};

template <class K>
Found FindStand(const std::string& name, std::int32_t slot) {
  for (LayerEntry& e : Layers()) {
    if (!K::Of(e) || !StandNamed(e.name)) continue;
    std::size_t i = 0;
    while (i < name.size() && i < e.name.size() && name[i] == e.name[i]) ++i;
    if (i == name.size()) return {&e, true};
    if (slot != 1) continue;
    const auto c = static_cast<unsigned char>(name[i]);
    if (!std::isalpha(c) || (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1])))) return {&e, false};
  }
  return {};
}

// Slot 1 counts as slot 3. Every layer that is no stand stands in slot 0,
// so slot 0 is looked for among stands alone: a background is never taken
// for a stand.
template <class K>
LayerEntry* FindOccupant(std::int32_t slot) {
  for (LayerEntry& e : Layers())
    if (K::Of(e) && K::Of(e)->standSlot == slot && (slot != 0 || e.kind == K::kKind)) return &e;
  return nullptr;
}

// The move to another slot: the old timeline finished at once, then a move
// and a scale over the fade, and the stand's last alpha target again.
template <class K>
void MoveStand(LayerEntry& e, std::int32_t slot, double fade, std::int32_t easing) {
  typename K::Layer& l = *K::Of(e);
  if (!l.timeline.empty()) (void)K::Run(&l, -1.0);
  const TimelineCommand* lastAlpha = nullptr;
  for (const TimelineCommand& c : l.timeline)
    if (c.code == kTimelineAlpha) lastAlpha = &c;
  const StandSlot s = StandSlotOf(slot);
  const Point to = SlotPoint(s);
  std::vector<TimelineCommand> t;
  t.emplace_back(kTimelineMoveTo, easing, to.x, to.y, -fade);
  t.emplace_back(kTimelineScale, easing, s.scale, s.scale, fade);
  if (lastAlpha) t.emplace_back(kTimelineAlpha, 0, lastAlpha->a.i, std::min(fade, kAlphaRestoreLimit));
  l.timeline = std::move(t);
  K::Moved(l);
  l.standSlot = slot;
  e.priority = s.priority;
}

// Fades the stand out and lets it remove itself, or removes it at once.
template <class K>
void RemoveStand(LayerEntry& e, double fade) {
  if (fade > 0) {
    std::vector<TimelineCommand>& t = K::Of(e)->timeline;
    t.clear();
    t.emplace_back(kTimelineAlpha, 0, 0, fade);
    t.emplace_back(kTimelineEnd, 0, 0, 0.0);
    return;
  }
  const std::string name = e.name;
  ClearLayers(name.c_str());
}

template <class K>
typename K::Layer* MakeStand(const std::string& name, const Placement& p, bool fadeIn, double fade) {
  const std::string path = StandPath<K>(name, p.at.x);
  typename K::Layer* l = K::Make(path, name, p.priority);
  if (!l) return nullptr;
  K::Place(*l, p);
  if (fadeIn) {
    l->timeline.emplace_back(kTimelineAlpha, 0, 0, 0.0);
    l->timeline.emplace_back(kTimelineAlpha, 0, 255, fade);
  }
  return l;
}

template <class K>
typename K::Layer* PlaceStand(const char* name_, std::int32_t slot, double fade, std::int32_t easing) {
  const std::string name = name_ ? name_ : "";
  if (slot < 0 || slot > kStandSlotCount) {
    print_log("_stand: no stand slot %d for \"%s\"", slot, name.c_str());
    return nullptr;
  }
  if (!StandEffectsOn()) fade = 0;
  Found found;
  if (!name.empty()) found = FindStand<K>(name, slot);
  if (found.entry && found.sameStand) {
    LayerEntry& e = *found.entry;
    if (slot != 1 && slot != K::Of(e)->standSlot) MoveStand<K>(e, slot, fade, easing);
    return K::Of(e);
  }
  LayerEntry* old = found.entry;
  Placement place;
  if (old) {
    place = FromStand<K>(*old);
  } else {
    const std::int32_t target = slot == 1 ? 3 : slot;
    old = FindOccupant<K>(target);
    place = FromSlot<K>(target);
  }
  if (old) {
    if (name.empty()) {
      RemoveStand<K>(*old, fade);
      return nullptr;
    }
    StartScreenCrossFade(fade);
    const std::string oldName = old->name;
    ClearLayers(oldName.c_str());
    return MakeStand<K>(name, place, false, fade);
  }
  if (name.empty()) return nullptr;
  return MakeStand<K>(name, place, fade > 0, fade);
}

// The fade of a stand command: none without scenario effects, during a
// replay and while skipping; 0.3 s for a negative one.
double StandFade(double fade) {
  double time = !StandEffectsOn() || Replaying() ? 0.0 : fade < 0 ? kDefaultFade : fade;
  if (GetScenarioState().skipActive) time = 0;
  return time;
}

// An empty name with slot 1: every stand of the kind goes behind a cross-fade.
void ClearStands(std::int32_t kind, double time) {
  StartScreenCrossFade(time);
  LayerList& list = Layers();
  for (auto it = list.begin(); it != list.end();) it = it->kind == kind ? RemoveLayer(it) : std::next(it);
}

}  // namespace

StandSlot StandSlotOf(std::int32_t slot) {
  return slot >= 0 && slot <= kStandSlotCount ? kSlots[slot] : StandSlot{};
}

CLayer* PlaceStandPicture(const char* name, std::int32_t slot, double fade, std::int32_t easing) {
  return PlaceStand<PictureStands>(name, slot, fade, easing);
}

CL2DModel* PlaceLive2DStand(const char* name, std::int32_t slot, double fade, std::int32_t easing) {
  return PlaceStand<Live2DStands>(name, slot, fade, easing);
}

void ShowLive2DStand(const char* name, std::int32_t slot, double fade, std::int32_t easing) {
  const double time = StandFade(fade);
  const bool named = name && *name;
  if (!named && slot == 1) {
    ClearStands(kLayerLive2DStand, time);
    return;
  }
  PlaceLive2DStand(name, slot, time, easing);
  // The model's loading must not jump the fade: the next frames run still.
  if (time > 1.0 / 30.0) {
    std::int32_t& still = GetScenarioState().stillFramesRequested;
    still = std::max(still, 2);
  }
  CurrentLayerName() = named ? name : "";
}

void ShowStand(const char* name, std::int32_t slot, double fade, std::int32_t easing) {
  const double time = StandFade(fade);
  const bool named = name && *name;
  if (!named && slot == 1) {
    ClearStands(kLayerStand, time);
    return;
  }
  PlaceStandPicture(name, slot, time, easing);
  CurrentLayerName() = named ? name : "";
}

}  // namespace Script
