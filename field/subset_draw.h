// The callbacks a subset draws and updates with, chosen by the subset
// set-up from the subset's flags.
#pragma once

#include "host/gpu/x/d3dx_frame.h"

class CModel;
struct SSubsetInfo;

int DrawFieldSubset(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* container, SSubsetInfo* subset, void* user);
int DrawTranslucentSubset(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* container, SSubsetInfo* subset,
                          void* user);
int DrawClipSubset(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* container, SSubsetInfo* subset, void* user);
// Draws the subset's faces with its extension's depth and cull modes: the
// first of two culled draws shows the back faces; the reflection and the
// mirrored flag each turn the culling round.
void DrawSubsetWithStates(D3DXMESHCONTAINER* container, SSubsetInfo* subset, bool reflection, bool mirrored);
// Fades a "@trans" subset at 2 a second towards its lowest opacity while it
// stands between the camera and its target, back to whole otherwise.
void UpdateTranslucentSubset(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* container, SSubsetInfo* subset,
                             void* user, double step);
