// A Live2D model on the scenario's stage: a layer of the layer list (a Live2D
// layer or a Live2D stand) whose model is owned by the Live2D manager. Its
// timeline moves, fades, turns and shakes it and starts its motions; the
// scene draw pass gives it its turn (nothing is drawn: the model core is
// closed) and marks it drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenario/layer/Timeline.h"
#include "scenario/live2d/LAppModel.h"

namespace Script {

class CL2DModel : public LAppModel, public LayerMotion {
 public:
  ~CL2DModel() override = default;

  // One step of the timeline; 0 when the layer asks to be removed.
  static int RunTimeline(CL2DModel* model, double step);

  // Set by the scene draw pass; cleared by every change of motion or
  // expression, so that skipping catches the models up before the next pass.
  bool drawn = false;
  std::string layerName;
};

// `_l2d_layer`: a Live2D layer from the model folder of that name ("hero" is
// "hero\hero" of the Live2D folder, marked seen), or a copy of the Live2D
// layer "#name" names. An empty layer name is "BG"; a negative priority is 0
// for "BG" and 1 for a named layer. The current layer name becomes the name
// whether or not the layer could be made.
void ShowLive2DLayer(const char* model, const char* layer, std::int32_t priority);
// Replaces any layer of the name with a new model of kind 4 (layer) or 3
// (stand), loaded from a settings path of the Live2D folder or copied from
// the Live2D layer "#name" names; null when Live2D is not started or the
// model cannot be made.
CL2DModel* CreateLive2DLayer(std::int32_t kind, const char* layer, const char* path, std::int32_t priority);
// Starts a motion group on a layer (empty name: the current layer) and marks
// "layer_group" seen; nothing for a name no Live2D layer has.
void StartLive2DMotion(const char* group, const char* layer, std::int32_t type);
// Sets an expression on a layer and marks "layer_expression" seen.
void SetLive2DExpression(const char* expression, const char* layer);
// The Live2D layer of the name, the current layer's when the name is empty.
CL2DModel* Live2DLayerOrCurrent(const char* layer);

// ---- The scene draw pass's Live2D steps ----
// Before the layers: while skipping, the first model changed since it was
// last drawn has every playing model advanced by one second of clock time.
void CatchUpLive2DModels();
// A model entry's turn.
void DrawLive2DModel(CL2DModel* model);
// After the layers: the released models' counts go down; a model whose count
// has run out is deleted.
void StepLive2DReleaseList();

}  // namespace Script
