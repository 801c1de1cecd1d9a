// What a field frame shows behind its models: the background picture as a
// flat picture, a panorama turning with the camera (pipe), a sky sphere, or
// an endless textured ground (landscape); and the sky plane over the water
// that the reflection pass sees.
#pragma once

#include "host/gpu/d3d9_types.h"
#include "host/gpu/x/d3dx_math.h"

struct D3DTexture;
struct SFieldSetting;

// The texture rectangle a panorama (form 1) or sky sphere (form 2) shows
// for a camera looking from eye to look-at: span and vspan are the parts of
// the texture the picture fills times the definition's picture values.
struct BackgroundSpan {
  float u0, u1, v0, v1;
};
BackgroundSpan FieldBackgroundSpan(int form, const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt, float fieldOfView,
                                   float aspect, float span, float vspan);

// The fog factor (1 clear, 0 all fog) at view depth w for the device's fog
// mode: exponential, squared exponential or linear; linear fog whose start
// equals its end gives 0. Clamped to [0, 1].
float FieldFogFactor(DWORD mode, float density, float start, float end, float w);

// Draws the background picture over the rectangle by the definition's form
// (tinted), with the states a background needs, and puts back wrap
// addressing, lighting and fog as given, z test and z write on.
void DrawFieldBackground(D3DTexture* picture, const SFieldSetting& setting, const RECT& rect, D3DCOLOR tint,
                         DWORD lighting, DWORD fog);
// The endless ground y = the definition's form value, textured in world
// units, from the horizon down, fogged as the device's fog state says.
void DrawLandscape(D3DTexture* picture, D3DCOLOR tint, const SFieldSetting& setting, const RECT& rect);

// The sky plane the reflection pass draws first: a quad at the definition's
// height over the water base point, turned with the water by `angle` about
// `axis`, scrolling with `time`, coloured `colour` (and veiled by the fog
// colour when fog is on). Puts z test on again; lighting, ambient and fog
// are the caller's to restore.
void DrawSkyPlane(D3DTexture* sky, const SFieldSetting& setting, const D3DXVECTOR3& axis, float angle,
                  const D3DXVECTOR3& base, double time, D3DCOLOR colour, DWORD fog, D3DCOLOR fogColour);
