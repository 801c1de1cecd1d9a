// What the effect system gives the scene cores' 3D holder: its effect
// update under the holder's effect mode, the effect camera and the layer
// draws. Start-up installs them.
#pragma once

#include <cstdint>

// The effect update with the holder's mode: -1 runs it as it is; another
// mode becomes the update mask for the call, with new effects in group 2.
bool UpdateEffectsInMode(double dt, std::int32_t mode);
// Fills the holder's effect entries (and logs any it left empty).
void InstallEffectServices();
