/*
 * Hands a setting's lights, ambient colour and fog to the Direct3D device as render states. The
 * three Apply functions are independent of each other and return E_FAIL without a device. They
 * leave the setting unchanged, so scaled or shifted values are worked out afresh on each call.
 */
#include "field/field_lights.h"

#include <algorithm>
#include <cstring>

#include "base/log_print.h"
#include "field/field_definition.h"
#include "platform/d3d/d3d_application.h"

namespace {

IDirect3DDevice9* Device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

}  // namespace

// SetRenderState takes a DWORD, but the fog distances are read as float bits: 1.0f must arrive as
// 0x3F800000, not as 1. Copying the bytes avoids an aliasing violation.
DWORD FloatBits(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

namespace {

void Scale(D3DCOLORVALUE& c, float scale) {
  c.r *= scale;
  c.g *= scale;
  c.b *= scale;
  c.a *= scale;
}

}  // namespace

HRESULT ApplyFieldLights(const SFieldSetting* s) {
  IDirect3DDevice9* device = Device();
  if (!device) return E_FAIL;
  const bool any = std::any_of(std::begin(s->lightEnabled), std::end(s->lightEnabled), [](int on) { return on != 0; });
  device->SetRenderState(D3DRS_LIGHTING, any ? TRUE : FALSE);
  // The device's lights keep their old enable flags here, which has no effect while lighting is
  // off.
  if (!any) return S_OK;
  HRESULT result = S_OK;
  for (DWORD i = 0; i < 8; ++i) {
    if (s->lightEnabled[i]) {
      // A copy is scaled, because scaling the setting itself would build up with every call.
      D3DLIGHT9 light = s->lights[i];
      if (s->lightScale != 1.0f) {
        Scale(light.Diffuse, s->lightScale);
        Scale(light.Ambient, s->lightScale);
      }
      // A light the device refuses (a zero direction, a bad type) is logged
      // and left out; the others still light the frame.
      const HRESULT hr = device->SetLight(i, &light);
      // Kept until the end, so a later light that succeeds does not hide the failure.
      if (FAILED(hr)) result = log_fail(hr, "ApplyFieldLights");
    }
    device->LightEnable(i, s->lightEnabled[i] ? TRUE : FALSE);
  }
  return result;
}

DWORD FieldAmbientColor(const SFieldSetting* s) {
  DWORD color = s->ambient;
  if (s->lightScale != 1.0f) {
    color = 0;
    // Takes each byte in turn, alpha included: 0x80 at scale 0.5 is 128 / 255 * 0.5 = 0.251, which
    // rounds back to 64, or 0x40.
    for (int shift = 0; shift < 32; shift += 8) {
      const float channel = static_cast<float>((s->ambient >> shift) & 0xFF) / 255.0f * s->lightScale;
      // The clamp also turns a NaN scale into 0, so the conversion stays defined.
      const float clamped = channel > 0.0f ? std::min(channel, 1.0f) : 0.0f;
      color |= static_cast<DWORD>(clamped * 255.0f + 0.5f) << shift;
    }
  }
  return color;
}

HRESULT ApplyFieldAmbient(const SFieldSetting* s) {
  IDirect3DDevice9* device = Device();
  if (!device) return E_FAIL;
  return device->SetRenderState(D3DRS_AMBIENT, FieldAmbientColor(s));
}

HRESULT ApplyFieldFog(const SFieldSetting* s) {
  IDirect3DDevice9* device = Device();
  if (!device) return E_FAIL;
  device->SetRenderState(D3DRS_FOGENABLE, s->fogEnabled ? TRUE : FALSE);
  if (!s->fogEnabled) return S_OK;
  // One fog mode is set and the other cleared, so vertex and table fog are never both requested.
  if (FAILED(device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR))) {
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  } else {
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  }
  device->SetRenderState(D3DRS_FOGCOLOR, s->fogColor);
  device->SetRenderState(D3DRS_RANGEFOGENABLE, TRUE);
  float start = s->fogStart, end = s->fogEnd;
  if (s->fogReferenceDistance != 0.0f) {
    // Keeps the fog in place around the target as the camera zooms: with reference 80 and distance
    // 120, a start of 100 becomes 140. Zooming in is held at 0.
    const float shift = s->distance - s->fogReferenceDistance;
    start = std::max(start + shift, 0.0f);
    end = std::max(end + shift, 0.0f);
  }
  device->SetRenderState(D3DRS_FOGSTART, FloatBits(start));
  return device->SetRenderState(D3DRS_FOGEND, FloatBits(end));
}
