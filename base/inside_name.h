// Names read from data, saves or scripts that are resolved inside a folder
// (a script, a texture beside its sprite file) must stay inside it.
#pragma once

#include <string_view>

namespace ostrel {

// True for a relative CP932 name without a ".." part, a root or a drive (or
// stream) colon; "\" and "/" both separate parts, but never as the trail byte
// of a double-byte character.
bool stays_inside_folder(std::string_view name);

}  // namespace ostrel
