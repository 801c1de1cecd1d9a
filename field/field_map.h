// Field maps: one loaded 3D field (a floor's piece, an effect model, a
// puppet's part, the field of a scene) holding one model, in the program-wide
// `FieldMapList`. `CFieldMap` itself is declared with the 3D field service
// (core/field3d.h), so the floors below the field can hold one; its loading
// lives here. Loading also collects what the renderer needs of every model
// (the special passes the subsets ask for and the water plane) into the
// shared render state (field/render_state.h).
#pragma once

#include <cstdint>
#include <vector>

#include "core/field3d.h"
#include "field/render_state.h"

// The feature bits every first load of a model path adds.
constexpr std::uint32_t kFieldConstantFeatures = 0x3b000000u;

// The program-wide list of maps in construction order.
std::vector<CFieldMap*>& FieldMapList();
// Takes one load's water results into the program-wide ones: the first set
// replaces them, later sets are averaged in; the plane follows.
void MergeWaterResults(const FieldLoadContext& context);
