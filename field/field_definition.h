// Field definitions: the scene around a 3D field (background, sky, glare,
// camera with its limits and follow speeds, perspective, lights, ambient
// colour, fog, shadows and shadow map), read from "<model>_env.txt".
#pragma once

#include <cstdint>
#include <string>

#include "field/text_loader.h"
#include "host/gpu/d3d9_types.h"

struct SFieldSetting {
  SFieldSetting();

  std::string bgImage;
  float bgImageValue1 = 1.0f, bgImageValue2 = 1.0f;
  std::uint32_t bgColor = 0;
  std::int32_t bgForm = 0;  // 0 flat, 1 pipe, 2 sphere, 3 landscape
  float bgFormValue = 0.0f;
  std::string sky;
  // The reflection pass's sky plane: half-width, height, half-depth, repeat.
  float skyHalfWidth = 1000.0f, skyHeight = 100.0f, skyHalfDepth = 1000.0f, skyRepeat = 9.0f;
  float skyValue1 = 0.0f, skyValue2 = 0.0f;
  // Glare is drawn only while both counts are non-zero.
  std::int32_t glareCount1 = 0, glareCount2 = 0;
  float glareValue3 = 0.0f, glareValue1 = 0.0f, glareValue2 = 0.0f;
  float cameraShake = 0.0f;  // written each frame by the field scene object
  // Camera limits: position, azimuth, elevation (radians), distance.
  D3DVECTOR cameraPosMin{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
  float azimuthMin = 0.0f;
  float elevationMin = 0.34906584f;
  float distanceMin = 80.0f;
  D3DVECTOR cameraPosMax{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
  float azimuthMax = 6.2831855f;
  float elevationMax = 0.6981317f;
  float distanceMax = 240.0f;
  // Follow speeds: position x, y, z, azimuth, elevation, distance.
  float cameraSpeed[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  D3DVECTOR cameraOffset{0.0f, 0.0f, 0.0f};
  // Follow speeds of field of view, aspect, near and far.
  float perspectiveSpeed[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  D3DVECTOR cameraTarget{0.0f, 0.0f, 0.0f};
  float azimuth = 0.0f;
  float elevation = 0.34906584f;
  float distance = 80.0f;
  float fieldOfView = 0.19634955f;
  float aspect = 0.0f;  // the screen's when the record is built
  float nearPlane = 1.0f;
  float farPlane = 2000.0f;
  std::int32_t lightEnabled[8] = {};
  D3DLIGHT9 lights[8] = {};
  std::uint32_t ambient = 0xFF000000u;
  std::int32_t specularEnabled = 0;
  std::int32_t fogEnabled = 0;
  std::uint32_t fogColor = 0;
  float fogStart = 0.0f, fogEnd = 0.0f;
  float fogReferenceDistance = 0.0f;
  float shadowValue1 = 0.0f, shadowValue2 = 0.0f, shadowValue3 = 0.1f;
  float shadowMapStrength = 0.0f;  // 0: no shadow map
  float shadowMapBias = 0.0f;
  float lightScale = 1.0f;  // scales ambient and light colours when applied
};

// The current screen's width / height (4 / 3 before there is a screen).
float ScreenAspect();

class CFieldExtend : public CTextLoader {
 public:
  explicit CFieldExtend(SFieldSetting* setting) : CTextLoader("CFieldExtend"), m_Setting(setting) {}
  bool Parse(char* first) override;

 private:
  // Reads one keyword's arguments into the setting; false after a logged
  // error.
  using KeywordReader = bool (*)(CFieldExtend& in, SFieldSetting& setting);
  // The reader of the keyword at its position in the keyword table; null for
  // a word that opens no entry of a definition.
  static KeywordReader FindKeywordReader(int keyword);
  bool ReadReals(float* out, int count, const char* message);
  bool ReadColor(std::uint32_t& out, const char* message);
  bool ReadLightColor(D3DCOLORVALUE& out, const char* message);

  SFieldSetting* m_Setting;
};

// The program's field definition of the field scene objects.
extern SFieldSetting g_FieldSetting;

// Reads the file into the setting; false (the setting unchanged) when there
// is no such file, false after a parse error (values read before it stay).
bool LoadFieldDefinition(SFieldSetting* setting, const char* path);
// The global setting from "<model>_env.txt" (a relative path below the mesh
// folder); on any failure the setting is left at its defaults.
bool LoadFieldDefinitionForModel(const char* modelPath);
// "<model folder and name>_env.txt".
std::string FieldDefinitionPath(const char* modelPath);
