// The stand-in effect meshes: text X models for the meshes the effects load
// by name: the crushing rock "crush_break" (a rock of two halves with one
// animation set that breaks them apart) and the arrow "arrow01". The sample build writes them
// into the packed mesh folder.
#pragma once

#include <string>

namespace effect_assets {

// The text of the stand-in rock.
std::string CrushBreakModelText();
// The text of the stand-in arrow: a shaft along y with a head and fletching.
std::string ArrowModelText();

// Writes "<name>.x" for every stand-in mesh into the folder (made when
// missing). False with the reason in *why.
bool WriteEffectMeshes(const std::string& folder, std::string* why);

}  // namespace effect_assets
