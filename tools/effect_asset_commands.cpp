// The stand-in effect pictures, sounds and meshes of the sample game, made into a
// folder; the sample build writes them into the packed data.
#include <cstdio>
#include <string>

#include "tools/effect_meshes.h"
#include "tools/effect_pictures.h"
#include "tools/effect_sounds.h"
#include "tools/tool_command.h"

namespace effect_assets {
namespace {

const char* kCommand = "gen-effect-assets";

int Run(const tool::args_t& args) {
  std::string why;
  if (!WriteEffectPictures(args[0], &why)) return tool::fail(kCommand, why);
  return 0;
}

const tool::registrar_t kGenEffectAssets({kCommand, "FOLDER (the effect pictures' folder, made when missing)", 1, 1,
                                          Run});

int RunSounds(const tool::args_t& args) {
  std::string why;
  if (!WriteEffectSounds(args[0], &why)) return tool::fail("gen-effect-sounds", why);
  std::size_t count = 0;
  EffectSounds(&count);
  std::printf("%zu sounds\n", count);
  return 0;
}

const tool::registrar_t kGenEffectSounds({"gen-effect-sounds", "FOLDER (the sound folder, made when missing)", 1, 1,
                                          RunSounds});

int RunMeshes(const tool::args_t& args) {
  std::string why;
  if (!WriteEffectMeshes(args[0], &why)) return tool::fail("gen-effect-meshes", why);
  return 0;
}

const tool::registrar_t kGenEffectMeshes({"gen-effect-meshes", "FOLDER (the effect meshes' folder, made when missing)",
                                          1, 1, RunMeshes});

}  // namespace
}  // namespace effect_assets
