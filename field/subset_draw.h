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
void UpdateTranslucentSubset(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* container, SSubsetInfo* subset,
                             void* user, double step);
