// Field text commands of the data tool: what the game reads from a field
// definition ("<model>_env.txt") or a model's material extension (another
// ".txt").
#include <cstdio>
#include <string>

#include "field/field_definition.h"
#include "field/material_extension.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "tools/tool_command.h"

namespace {

const char* kCommand = "field-info";
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// A loader whose error line becomes the command's reason instead of a log line.
template <class Loader>
class Quiet : public Loader {
 public:
  using Loader::Loader;
  int PrintError(const char* line) override {
    error = host::text::cp932_to_utf8(line);
    return 0;
  }
  std::string error;
};

bool EndsWithNoCase(const std::string& text, const char* end) {
  const std::string tail = end;
  return text.size() >= tail.size() && host::text::equal_no_case(text.substr(text.size() - tail.size()), tail);
}

std::string Utf8(const std::string& cp932) { return host::text::cp932_to_utf8(cp932); }

void PrintDefinition(const SFieldSetting& s) {
  std::printf("definition\n");
  if (!s.bgImage.empty()) std::printf("bg_image %s %g %g\n", Utf8(s.bgImage).c_str(), s.bgImageValue1, s.bgImageValue2);
  std::printf("bg_color 0x%08X form %d %g\n", s.bgColor, s.bgForm, s.bgFormValue);
  if (!s.sky.empty()) std::printf("sky %s %g %g\n", Utf8(s.sky).c_str(), s.skyValue1, s.skyValue2);
  std::printf("camera target %g %g %g azimuth %g elevation %g distance %g\n", s.cameraTarget.x, s.cameraTarget.y,
              s.cameraTarget.z, s.azimuth * kDegrees, s.elevation * kDegrees, s.distance);
  std::printf("camera limits azimuth %g..%g elevation %g..%g distance %g..%g\n", s.azimuthMin * kDegrees,
              s.azimuthMax * kDegrees, s.elevationMin * kDegrees, s.elevationMax * kDegrees, s.distanceMin,
              s.distanceMax);
  std::printf("perspective %g near %g far %g aspect %g\n", s.fieldOfView * kDegrees, s.nearPlane, s.farPlane,
              s.aspect);
  const D3DLIGHT9& l = s.lights[0];
  std::printf("light %s diffuse %g %g %g direction %g %g %g\n", s.lightEnabled[0] ? "on" : "off", l.Diffuse.r,
              l.Diffuse.g, l.Diffuse.b, l.Direction.x, l.Direction.y, l.Direction.z);
  std::printf("ambient 0x%08X specular %s\n", s.ambient, s.specularEnabled ? "on" : "off");
  if (s.fogEnabled) std::printf("fog %g..%g 0x%08X\n", s.fogStart, s.fogEnd, s.fogColor);
  std::printf("shadow %g %g %g shadowmap %g %g\n", s.shadowValue1, s.shadowValue2, s.shadowValue3,
              s.shadowMapStrength, s.shadowMapBias);
  if (s.glareCount1 && s.glareCount2)
    std::printf("glare %g %g %g %d %d\n", s.glareValue1, s.glareValue2, s.glareValue3, s.glareCount1, s.glareCount2);
}

void PrintExtension(const CXFileExtend& e) {
  static const char* const kBlends[] = {"none",  "copy",  "copya", "copym",  "mask",   "step",  "multi", "anti",
                                        "alpha0", "alpha", "alpha2", "alpha3", "add0", "add", "sub"};
  std::printf("extension: %zu sections\n", e.Records().size());
  for (const SXFileExtendRecord& r : e.Records()) {
    std::printf("%s %s: blend %s, layer %d, flags 0x%X", r.kind == CXFileExtend::kTextureSection ? "texture" : "material",
                Utf8(r.name).c_str(), kBlends[r.blend], r.layer, r.flags);
    if (r.flags & kExtendWater) std::printf(", water %g %g", r.waterValue1, r.waterValue2);
    if (r.flags & kExtendTrans) std::printf(", trans %g %g %d", r.transValue1, r.transValue2, r.transValue3);
    if (!r.normalMapTexture.empty()) std::printf(", normalmap %s", Utf8(r.normalMapTexture).c_str());
    if (!r.bumpTexture.empty()) std::printf(", bump %s", Utf8(r.bumpTexture).c_str());
    if (!r.multiTexture.empty()) std::printf(", multi %s", Utf8(r.multiTexture).c_str());
    if (!r.cubeMapTexture.empty()) std::printf(", cubemap %s", Utf8(r.cubeMapTexture).c_str());
    if (r.scrollMode) std::printf(", scroll %d", r.scrollMode);
    if (!r.animeFrames.empty()) std::printf(", anime %zu %g", r.animeFrames.size(), r.animeInterval);
    std::printf("\n");
  }
}

int Run(const tool::args_t& args) {
  const std::string& path = args[0];
  const bool definition = EndsWithNoCase(path, "_env.txt");
  if (!definition && !EndsWithNoCase(path, ".txt"))
    return tool::fail(kCommand, "\"" + path + "\" is no field text (a \"_env.txt\" definition or a \".txt\" extension)");
  std::string bytes;
  if (!host::fs::read_file(path, bytes)) return tool::fail(kCommand, "cannot read \"" + path + "\"");
  const std::string name = host::text::utf8_to_cp932(path);
  if (definition) {
    SFieldSetting setting;
    Quiet<CFieldExtend> loader(&setting);
    loader.SetFilePath(name);
    if (!loader.LoadMemory(bytes.data(), bytes.size())) return tool::fail(kCommand, loader.error);
    PrintDefinition(setting);
    return 0;
  }
  Quiet<CXFileExtend> loader;
  loader.SetFilePath(name);
  if (!loader.LoadMemory(bytes.data(), bytes.size())) return tool::fail(kCommand, loader.error);
  PrintExtension(loader);
  return 0;
}

const tool::registrar_t kInfo({kCommand, "FILE (a \"_env.txt\" definition or a \".txt\" extension)", 1, 1, Run});

}  // namespace
