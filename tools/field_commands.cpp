// Field commands of the data tool: what the game reads from a field
// definition ("<model>_env.txt"), a model's material extension (another
// ".txt") or a model (".x", with the extension beside it).
#include <cstdio>
#include <string>

#include "base/log_file.h"
#include "base/log_print.h"
#include "base/smart_ptr.h"
#include "base/sys_helpers.h"
#include "field/field_definition.h"
#include "field/field_map.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "host/base/host_log.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_object.h"
#include "tools/tool_command.h"

namespace field_info {
namespace {

const char* kCommand = "field-info";
// The setting holds its angles in radians; they are printed in degrees.
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// A loader whose error line becomes the command's reason instead of a log line.
template <class Loader>
class Quiet : public Loader {
 public:
  using Loader::Loader;
  // Keeps the message as UTF-8 for tool::fail. A later message replaces an earlier one, so the
  // last one reported is the reason shown.
  int PrintError(const char* line) override {
    error = host::text::cp932_to_utf8(line);
    return 0;
  }
  std::string error;
};

std::string Utf8(const std::string& cp932) { return host::text::cp932_to_utf8(cp932); }

// Lines for the background image, sky, fog and glare appear only when set, so a reader of the
// output should go by the first word of a line and not by its position.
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
  // Only the first light of the setting is printed.
  const D3DLIGHT9& l = s.lights[0];
  std::printf("light %s diffuse %g %g %g direction %g %g %g\n", s.lightEnabled[0] ? "on" : "off", l.Diffuse.r,
              l.Diffuse.g, l.Diffuse.b, l.Direction.x, l.Direction.y, l.Direction.z);
  std::printf("ambient 0x%08X specular %s\n", s.ambient, s.specularEnabled ? "on" : "off");
  if (s.fogEnabled) std::printf("fog %g..%g 0x%08X\n", s.fogStart, s.fogEnd, s.fogColor);
  std::printf("shadow %g %g %g shadowmap %g %g\n", s.shadowValue1, s.shadowValue2, s.shadowValue3,
              s.shadowMapStrength, s.shadowMapBias);
  // Glare needs both counts to be nonzero; with either at 0 the whole line is left out.
  if (s.glareCount1 && s.glareCount2)
    std::printf("glare %g %g %g %d %d\n", s.glareValue1, s.glareValue2, s.glareValue3, s.glareCount1, s.glareCount2);
}

void PrintExtension(const CXFileExtend& e) {
  // Indexed directly by a record's blend number, so the order matters: 0 is none, 9 is alpha, 14
  // is sub. PrintModel has a copy of this table, and a new blend needs its name in both.
  static const char* const kBlends[] = {"none",  "copy",  "copya", "copym",  "mask",   "step",  "multi", "anti",
                                        "alpha0", "alpha", "alpha2", "alpha3", "add0", "add", "sub"};
  std::printf("extension: %zu sections\n", e.Records().size());
  for (const SXFileExtendRecord& r : e.Records()) {
    std::printf("%s %s: blend %s, layer %d, flags 0x%X", r.kind == CXFileExtend::kTextureSection ? "texture" : "material",
                Utf8(r.name).c_str(), kBlends[r.blend], r.layer, r.flags);
    // Water and trans values are printed by flag, the textures by a name that is not empty, and
    // scroll by a mode other than 0.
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

// The first line the program logged while a capture lived: the failure's
// own reason, before the lines of the callers that gave up after it.
std::string g_FirstLogged;
// Serves as both the debug output and the log sink while RunModel loads. Once a text is kept,
// later lines are ignored; a line of nothing but line ends is stripped to empty, so the next one
// still gets its chance.
void KeepFirstLine(const char* text) {
  if (!g_FirstLogged.empty() || !text) return;
  g_FirstLogged = host::text::cp932_to_utf8(text);
  while (!g_FirstLogged.empty() && (g_FirstLogged.back() == '\n' || g_FirstLogged.back() == '\r'))
    g_FirstLogged.pop_back();
}

// Visits a frame before its children. Siblings are walked by the loop and only children by
// recursion, so the stack grows with the depth of the tree and not with its width. A null frame is
// an empty tree.
template <class F>
void ForEachFrame(D3DXFRAME* frame, const F& visit) {
  for (; frame; frame = frame->pFrameSibling) {
    visit(frame);
    ForEachFrame(frame->pFrameFirstChild, visit);
  }
}

// Walks the frames twice: first to add up the totals, so that the summary can come before the
// details, then to print a line for each subset.
void PrintModel(CModel& model) {
  static const char* const kBlends[] = {"none",  "copy",  "copya", "copym",  "mask",   "step",  "multi", "anti",
                                        "alpha0", "alpha", "alpha2", "alpha3", "add0", "add", "sub"};
  D3DObject* object = model.Object();
  int frames = 0, meshes = 0;
  DWORD vertices = 0, faces = 0;
  ForEachFrame(object->frameRoot, [&](D3DXFRAME* frame) {
    ++frames;
    // A frame can carry a chain of containers, so each one is counted, not just the first.
    for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
      ++meshes;
      // A container without a mesh still counts as a mesh but adds no vertices or faces.
      vertices += c->MeshData.pMesh ? c->MeshData.pMesh->GetNumVertices() : 0;
      faces += c->MeshData.pMesh ? c->MeshData.pMesh->GetNumFaces() : 0;
    }
  });
  std::printf("model %s: %d frames, %d meshes, %u vertices, %u faces\n", Utf8(object->name).c_str(), frames, meshes,
              static_cast<unsigned>(vertices), static_cast<unsigned>(faces));
  if (const SModelInfo* info = model.Info())
    std::printf("box %g %g %g .. %g %g %g radius %g\n", info->boxMin.x, info->boxMin.y, info->boxMin.z,
                info->boxMax.x, info->boxMax.y, info->boxMax.z, info->radius);
  ForEachFrame(object->frameRoot, [&](D3DXFRAME* frame) {
    for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) {
      // An unchecked downcast: the containers in the tree have to be D3DMesh objects.
      const auto* mesh = static_cast<const D3DMesh*>(c);
      const std::vector<SSubsetInfo>* subsets = SubsetsOf(c);
      // The null test sits in the loop condition, so a container without subset data prints
      // nothing.
      for (DWORD i = 0; subsets && i < subsets->size(); ++i) {
        const SSubsetInfo& s = (*subsets)[i];
        // Names are matched to subsets by index; a subset past the end of the list, or a mesh
        // without names, gets an empty one.
        const std::string material =
            mesh->hasMaterialNames && i < mesh->materialNames.size() ? mesh->materialNames[i] : std::string();
        // A number outside 0 to 14 prints as "?" and never reaches the table.
        const char* blend = s.blend >= 0 && s.blend <= 14 ? kBlends[s.blend] : "?";
        std::printf("subset %s/%u %s: %zu vertices, blend %s, layer %d, flags 0x%X\n", c->Name ? c->Name : "",
                    static_cast<unsigned>(i), Utf8(material).c_str(), s.vertices.size(), blend, s.layer, s.flags);
      }
    }
  });
  if (object->animationCount) {
    std::printf("animations");
    for (const auto& [name, index] : object->animationIndex) std::printf(" %s", Utf8(name).c_str());
    std::printf("\n");
  }
}

// The model as the field loads it, with its extension when there is one.
int RunModel(const std::string& path) {
  // The loaders take the name in CP932; the UTF-8 path is kept for the failure message.
  const std::string name = host::text::utf8_to_cp932(path);
  // Without this, a line kept from an earlier load would be taken as this one's reason.
  g_FirstLogged.clear();
  // Both outputs are pointed at KeepFirstLine and logging is switched on for the load. The three
  // old values are saved here and must all be put back on success and failure alike, which is why
  // a failed load sets result and does not return early.
  const debug_output_t saved = SetDebugOutput(&KeepFirstLine);
  const host::log_sink_t savedSink = host::set_log_sink(&KeepFirstLine);
  const int savedEnabled = log_enabled;
  log_enabled = 1;
  int result = 0;
  {
    // The com_ptr takes over the reference that new created. The inner block lets go of the map
    // and the extension before the outputs are restored, so anything logged on their way out is
    // still captured. The model pointer is used only inside it.
    auto map = com_ptr<CFieldMap>::attach(new CFieldMap());
    const std::unique_ptr<CXFileExtend> extend = LoadModelExtension(name.c_str());
    CModel* model = map->Load(name.c_str(), extend.get(), nullptr, nullptr, false);
    if (model) {
      PrintModel(*model);
      if (extend) PrintExtension(*extend);
    } else {
      result = 1;
    }
  }
  SetDebugOutput(saved);
  host::set_log_sink(savedSink);
  log_enabled = savedEnabled;
  // Falls back to a general message when the load failed without logging a line.
  if (result) return tool::fail(kCommand, g_FirstLogged.empty() ? "cannot load \"" + path + "\"" : g_FirstLogged);
  return 0;
}

int Run(const tool::args_t& args) {
  const std::string& path = args[0];
  if (EndsWithNoCase(path, ".x")) return RunModel(path);
  // A definition's name also ends in ".txt", so this has to be tested before the plain extension:
  // "a_env.txt" is read as a definition, "a.txt" as a material extension. Case does not matter.
  const bool definition = EndsWithNoCase(path, "_env.txt");
  if (!definition && !EndsWithNoCase(path, ".txt"))
    return tool::fail(kCommand, "\"" + path + "\" is no field file (a \".x\" model, a \"_env.txt\" definition or a \".txt\" extension)");
  std::string bytes;
  if (!host::fs::read_file(path, bytes)) return tool::fail(kCommand, "cannot read \"" + path + "\"");
  const std::string name = host::text::utf8_to_cp932(path);
  if (definition) {
    SFieldSetting setting;
    // The loader writes into the setting through this pointer, so the setting is declared first
    // and outlives it.
    Quiet<CFieldExtend> loader(&setting);
    // LoadMemory gets only the bytes, so the path is handed over separately and beforehand.
    loader.SetFilePath(name);
    if (!loader.LoadMemory(bytes.data(), bytes.size())) return tool::fail(kCommand, loader.error);
    PrintDefinition(setting);
    return 0;
  }
  // This loader holds the records itself, so it is passed straight to PrintExtension.
  Quiet<CXFileExtend> loader;
  loader.SetFilePath(name);
  if (!loader.LoadMemory(bytes.data(), bytes.size())) return tool::fail(kCommand, loader.error);
  PrintExtension(loader);
  return 0;
}

// Constructing this object at program start registers the command; Run is reached only through it.
const tool::registrar_t kInfo(
    {kCommand, "FILE (a \".x\" model, a \"_env.txt\" definition or a \".txt\" extension)", 1, 1, Run});

}  // namespace
}  // namespace field_info
