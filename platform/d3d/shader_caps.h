// Whether the device may run the shader paths: the program-wide shader
// switch (the "ShaderEnable" setting, which start-up copies here), the
// scope switch that keeps shaders away, and the device's shader versions.
#pragma once

// 1 until start-up has read the setting.
extern int g_ShaderEnable;

bool CanUseVertexShader20();
bool CanUsePixelShader20();
