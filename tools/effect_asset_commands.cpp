// The stand-in effect pictures of the sample game, drawn into a folder; the
// sample build writes them into the packed data.
#include <string>

#include "tools/effect_pictures.h"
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

}  // namespace
}  // namespace effect_assets
