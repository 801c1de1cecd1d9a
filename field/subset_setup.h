// The field subset set-up: run once for every material subset with faces
// when a model's object is prepared. It attaches the subset's material
// extension, takes the blend mode, layer and flags, drops what the machine
// cannot draw, picks the draw and update callbacks, loads the extra
// textures, gives the mesh the vertex elements the shaders read, and adds
// the subset's special flags and water inputs to the load context.
#pragma once

#include <string>

#include "host/gpu/x/d3dx_frame.h"

class CModel;
struct FieldLoadContext;
struct SSubsetInfo;

// Always 0: what cannot be loaded or converted is left out.
HRESULT SetupFieldSubset(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* container, SSubsetInfo* subset,
                         FieldLoadContext* context);

// Whether the depth buffer has a stencil (D15S1, D24S8 or D24X4S4).
bool DepthBufferHasStencil();

// "<base><number padded to width><extension>" (no padding for width 0): the
// name of one frame of an animated texture.
std::string AnimeFrameName(const std::string& fileName, int frame);
