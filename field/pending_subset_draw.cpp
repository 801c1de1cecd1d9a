// The subset draw and update callbacks until the field renderer draws
// subsets: each answers "drawn" and draws nothing, so a loaded field shows
// nothing rather than its subsets in the wrong states.
// TODO: delete this file when the subset drawing with its shader
// parameters lands; it defines these four callbacks.
#include "field/subset_draw.h"

int DrawFieldSubset(CModel*, D3DXFRAME*, D3DXMESHCONTAINER*, SSubsetInfo*, void*) { return 1; }
int DrawTranslucentSubset(CModel*, D3DXFRAME*, D3DXMESHCONTAINER*, SSubsetInfo*, void*) { return 1; }
int DrawClipSubset(CModel*, D3DXFRAME*, D3DXMESHCONTAINER*, SSubsetInfo*, void*) { return 1; }
void UpdateTranslucentSubset(CModel*, D3DXFRAME*, D3DXMESHCONTAINER*, SSubsetInfo*, void*, double) {}
