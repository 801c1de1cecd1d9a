// The stand-in effect pictures: soft white shapes that the effects tint
// (glows, rings, strips, sprite sheets), one per texture name the effects
// load. The sample build and the effect gallery draw them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace effect_assets {

// Writes every picture as "<name>.png" into the folder (made when missing);
// false with the reason in *why.
bool WriteEffectPictures(const std::string& folder, std::string* why);

// Makes the folder when missing; false with the reason in *why.
bool MakeAssetFolder(const std::string& folder, std::string* why);
// Writes the bytes beside the path and renames them over it, so a stopped
// build never leaves half a file behind; false with the reason in *why.
bool WriteAssetFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string* why);

}  // namespace effect_assets
