// Stands: characters shown in fixed stage slots, replaced in place
// by a new pose, moved between slots and taken away with fades and
// cross-fades. The same character is found on the stage by its name.
#pragma once

#include <cstdint>

#include "scenario/layer/Layers.h"

namespace Script {

// One stage position: x and y as fractions of the picture area, the stand's
// scale before the UI scale, and the layer priority of a stand there.
struct StandSlot {
  float x = 0, y = 0;
  float scale = 0;
  std::int32_t priority = 0;
};

// The highest slot; 1 keeps a stand's current place (a new one goes to 3).
constexpr std::int32_t kStandSlotCount = 10;
// The slot's values (zeros for 0 and 1, whose place is not their own).
StandSlot StandSlotOf(std::int32_t slot);

// `_stand`: shows, re-poses, moves or (with an empty name) removes a stand
// picture. The fade is cut to 0 without scenario effects, during a replay
// and in skip mode; a negative one is 0.3 s. An empty name with slot 1
// removes every stand picture behind a cross-fade.
void ShowStand(const char* name, std::int32_t slot, double fade, std::int32_t easing);

// Places the stand picture of the name in the slot; the stand's layer, or
// null when none is shown (an empty name, a slot out of range, a picture
// that cannot be loaded).
CLayer* PlaceStandPicture(const char* name, std::int32_t slot, double fade, std::int32_t easing);

class CL2DModel;

// `_l2d_stand`: the same for Live2D stands (the model "name\name" of the
// Live2D folder); a fade longer than a frame has the next two frames run
// still, so the model's loading does not jump it. An empty name with slot 1
// removes every Live2D stand; stand pictures stay.
void ShowLive2DStand(const char* name, std::int32_t slot, double fade, std::int32_t easing);
// Places the Live2D stand of the name in the slot, as PlaceStandPicture
// places a picture (a model keeps the slot's scale as it is).
CL2DModel* PlaceLive2DStand(const char* name, std::int32_t slot, double fade, std::int32_t easing);

}  // namespace Script
