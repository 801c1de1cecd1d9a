// The stand-in effect pictures: soft white shapes that the effects tint
// (glows, rings, strips, sprite sheets), one per texture name the effects
// load. The sample build and the effect gallery draw them.
#pragma once

#include <string>

namespace effect_assets {

// Writes every picture as "<name>.png" into the folder (made when missing);
// false with the reason in *why.
bool WriteEffectPictures(const std::string& folder, std::string* why);

}  // namespace effect_assets
