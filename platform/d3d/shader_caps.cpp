/*
 * Tests both shader switches and the device before its caps are read, so either query is false
 * while no device exists.
 */
#include "platform/d3d/shader_caps.h"

#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_mesh.h"

int g_ShaderEnable = 1;

namespace {
bool ShaderVersionAtLeast20(bool vertex) {
  if (!g_ShaderEnable || !g_ShadersAllowed || !g_D3DApplication) return false;
  const D3DCAPS9& caps = g_D3DApplication->caps;
  // The high word marks vertex or pixel, hence two thresholds for version 2.0.
  return vertex ? caps.VertexShaderVersion >= 0xFFFE0200u : caps.PixelShaderVersion >= 0xFFFF0200u;
}
}  // namespace

bool CanUseVertexShader20() { return ShaderVersionAtLeast20(true); }
bool CanUsePixelShader20() { return ShaderVersionAtLeast20(false); }
