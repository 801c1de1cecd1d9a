// The scenario's layers on a null device of 1280 x 720: the list, the
// build vector and the skip mode are emptied before the device goes, as the
// device's teardown expects every plane and texture released.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "scenario/state/ScenarioState.h"
#include "scenario/layer/Layers.h"
#include "scenario/layer/Timeline.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace layer_test {

class LayerTest : public d3d_test::DeviceTest {
 protected:
  void TearDown() override {
    Script::ClearLayers(nullptr);
    Script::TimelineBuild().clear();
    Script::GetScenarioState().skipActive = 0;
    d3d_test::DeviceTest::TearDown();
  }

  // A colour layer of the name at x (a plain 64 x 64 opaque white plane).
  static Script::CLayer* Colour(const char* name, std::int32_t priority = 1, float x = 0) {
    EXPECT_EQ(S_OK, Script::CreateColourLayer(name, 0xFFFFFFFF, priority, 64, 64));
    Script::CLayer* l = Script::FindPictureLayer(name);
    if (l) l->x = l->homeX = x;
    return l;
  }
  // A sprite layer entry without a sprite file.
  static Script::CSprite* BareSprite(const char* name, std::int32_t priority = 110) {
    Script::LayerEntry& e = Script::Layers().emplace_back();
    e.kind = Script::kLayerSprite;
    e.priority = priority;
    e.name = name;
    e.sprite = std::make_unique<Script::CSprite>();
    e.sprite->layerName = name;
    return e.sprite.get();
  }
  static std::string Names() {
    std::string out;
    for (const Script::LayerEntry& e : Script::Layers()) out += (out.empty() ? "" : " ") + e.name;
    return out;
  }
};

// A command as `_effect` would build it, without the replay's bookkeeping.
inline Script::TimelineCommand Command(std::int32_t code, float a, float b, double duration, std::int32_t easing = 0) {
  Script::TimelineCommand c;
  c.code = code;
  c.a.f = a;
  c.b.f = b;
  c.easing = easing;
  c.flags = Script::TimelineCommand::kPending | (duration > 0 ? Script::TimelineCommand::kBlocking : 0);
  c.duration = duration > 0 ? duration : -duration;
  return c;
}
inline Script::TimelineCommand IntCommand(std::int32_t code, std::int32_t a, double duration,
                                          const char* label = "") {
  Script::TimelineCommand c = Command(code, 0, 0, duration);
  c.a.i = a;
  c.label = label;
  return c;
}

}  // namespace layer_test
