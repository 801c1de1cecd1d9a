// Lights, ambient colour and fog of a field definition, handed to the
// device for one frame.
#pragma once

#include "host/base/win_types.h"

struct SFieldSetting;

// Lighting on when any of the eight lights is enabled (then each is set and
// enabled or disabled by its word, diffuse and ambient scaled by the light
// scale); off, with no light touched, when none is.
// A float as the word a render state holds (fog range, depth bias).
DWORD FloatBits(float f);

HRESULT ApplyFieldLights(const SFieldSetting* setting);
// The ambient colour, every channel scaled by the light scale.
DWORD FieldAmbientColor(const SFieldSetting* setting);
HRESULT ApplyFieldAmbient(const SFieldSetting* setting);
// Linear range fog (vertex fog, or table fog where the device refuses it),
// its distances moved with the camera when a reference distance is set.
HRESULT ApplyFieldFog(const SFieldSetting* setting);
