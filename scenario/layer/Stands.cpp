#include "scenario/layer/Stands.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/log_print.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "scenario/MessageSettings.h"
#include "scenario/ScenarioState.h"
#include "ui/screen_metrics.h"

namespace Script {

namespace {

constexpr int kStandPictureRow = 18;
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

Placement FromSlot(std::int32_t slot) {
  const StandSlot s = StandSlotOf(slot);
  const auto scale = static_cast<float>(s.scale * ui::ScreenMetrics().screen_scale);
  return {SlotPoint(s), scale, scale, slot, s.priority};
}

Placement FromStand(const LayerEntry& e) {
  const CLayer& l = *e.picture;
  return {{l.x, l.y}, l.scaleX, l.scaleY, l.standSlot, e.priority};
}

// The picture's path; when the plain file is missing, the left- or
// right-facing variant by the side of the stage the stand is on.
std::string StandPath(const std::string& name, float x) {
  const std::string plain = "stand\\" + name;
  const char* file = DataPathA(g_PathTableA, kStandPictureRow, plain.c_str());
  if (file && FileExists(file, nullptr, nullptr)) return plain;
  const RECT& a = ui::ScreenMetrics().screen_rect;
  const long half = (a.right - a.left) / 2;
  return plain + (x < static_cast<float>(half) ? "l" : "r");
}

// The first stand of the walk: the same stand (its name begins with the
// whole given name) or, for slot 1 only, the same character (the names part
// where the given one shows pose or expression, not a letter of the name).
struct Found {
  LayerEntry* entry = nullptr;
  bool sameStand = false;
};

Found FindStand(const std::string& name, std::int32_t slot) {
  for (LayerEntry& e : Layers()) {
    if (!e.picture || !StandNamed(e.name)) continue;
    std::size_t i = 0;
    while (i < name.size() && i < e.name.size() && name[i] == e.name[i]) ++i;
    if (i == name.size()) return {&e, true};
    if (slot != 1) continue;
    const auto c = static_cast<unsigned char>(name[i]);
    if (!std::isalpha(c) || (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1])))) return {&e, false};
  }
  return {};
}

// Slot 1 counts as slot 3. Every picture that is no stand stands in slot 0,
// so slot 0 is looked for among stand pictures alone: a background is never
// taken for a stand.
LayerEntry* FindOccupant(std::int32_t slot) {
  for (LayerEntry& e : Layers())
    if (e.picture && e.picture->standSlot == slot && (slot != 0 || e.kind == kLayerStand)) return &e;
  return nullptr;
}

// The move to another slot: the old timeline finished at once, then a move
// and a scale over the fade, and the stand's last alpha target again.
void MoveStand(LayerEntry& e, std::int32_t slot, double fade, std::int32_t easing) {
  CLayer& l = *e.picture;
  if (!l.timeline.empty()) (void)CLayer::RunTimeline(&l, -1.0);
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
  l.baseScale = static_cast<float>(ui::ScreenMetrics().screen_scale);
  l.standSlot = slot;
  e.priority = s.priority;
}

// Fades the stand out and lets it remove itself, or removes it at once.
void RemoveStand(LayerEntry& e, double fade) {
  if (fade > 0) {
    std::vector<TimelineCommand>& t = e.picture->timeline;
    t.clear();
    t.emplace_back(kTimelineAlpha, 0, 0, fade);
    t.emplace_back(kTimelineEnd, 0, 0, 0.0);
    return;
  }
  const std::string name = e.name;
  ClearLayers(name.c_str());
}

CLayer* MakeStand(const std::string& name, const Placement& p, bool fadeIn, double fade) {
  const std::string path = StandPath(name, p.at.x);
  if (FAILED(CreatePictureLayer(path.c_str(), name.c_str(), kLayerStand, p.priority, 1.0f, 1.0f))) return nullptr;
  CLayer* l = Layers().back().picture.get();
  l->x = l->homeX = p.at.x;
  l->y = l->homeY = p.at.y;
  l->z = 0;
  l->scaleX = p.scaleX;
  l->scaleY = p.scaleY;
  l->standSlot = p.slot;
  l->baseScale = static_cast<float>(ui::ScreenMetrics().screen_scale);
  l->flags |= D3DPlane::kPositionDirty;
  if (fadeIn) {
    l->timeline.emplace_back(kTimelineAlpha, 0, 0, 0.0);
    l->timeline.emplace_back(kTimelineAlpha, 0, 255, fade);
  }
  return l;
}

}  // namespace

StandSlot StandSlotOf(std::int32_t slot) {
  return slot >= 0 && slot <= kStandSlotCount ? kSlots[slot] : StandSlot{};
}

CLayer* PlaceStandPicture(const char* name_, std::int32_t slot, double fade, std::int32_t easing) {
  const std::string name = name_ ? name_ : "";
  if (slot < 0 || slot > kStandSlotCount) {
    print_log("_stand: no stand slot %d for \"%s\"", slot, name.c_str());
    return nullptr;
  }
  if (!StandEffectsOn()) fade = 0;
  Found found;
  if (!name.empty()) found = FindStand(name, slot);
  if (found.entry && found.sameStand) {
    LayerEntry& e = *found.entry;
    if (slot != 1 && slot != e.picture->standSlot) MoveStand(e, slot, fade, easing);
    return e.picture.get();
  }
  LayerEntry* old = found.entry;
  Placement place;
  if (old) {
    place = FromStand(*old);
  } else {
    const std::int32_t target = slot == 1 ? 3 : slot;
    old = FindOccupant(target);
    place = FromSlot(target);
  }
  if (old) {
    if (name.empty()) {
      RemoveStand(*old, fade);
      return nullptr;
    }
    StartScreenCrossFade(fade);
    const std::string oldName = old->name;
    ClearLayers(oldName.c_str());
    return MakeStand(name, place, false, fade);
  }
  if (name.empty()) return nullptr;
  return MakeStand(name, place, fade > 0, fade);
}

void ShowStand(const char* name, std::int32_t slot, double fade, std::int32_t easing) {
  const ScenarioState& s = GetScenarioState();
  double time = !StandEffectsOn() || Replaying() ? 0.0 : fade < 0 ? kDefaultFade : fade;
  if (s.skipActive) time = 0;
  const bool named = name && *name;
  if (!named && slot == 1) {
    StartScreenCrossFade(time);
    LayerList& list = Layers();
    for (auto it = list.begin(); it != list.end();) it = it->kind == kLayerStand ? RemoveLayer(it) : std::next(it);
    return;
  }
  PlaceStandPicture(name, slot, time, easing);
  CurrentLayerName() = named ? name : "";
}

}  // namespace Script
