// The one program-wide cache of articulated projects and their cell-map
// pictures. Every player made from the same project file shares one
// project; the cache holds projects and pictures only weakly, so a project
// lives as long as some player holds it, and a picture as long as some
// project does. A project is indexed once when it is loaded: packs,
// animations and cells by name, part animations linked to their parts and
// nearest animated ancestors, cell maps to their pictures.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "puppet/articulated/ss_project.h"

namespace articulated::shared {

// The project of a canonical project path (CanonicalPath), loaded and
// indexed on first use and shared afterwards; empty on failure (logged).
std::shared_ptr<SsProject> GetProject(const std::string& path);
// Drops the entries of both caches whose project or picture has gone.
void PurgeCache();

// A relative path is taken below the articulated folder (with the project
// extension the path table gives); the result is canonical and upper-cased
// (full-width letters too). A path over 32767 bytes (or a relative name the
// path table cannot hold whole) gives "" (logged), which names nothing.
std::string CanonicalPath(std::string_view path);
// The path behind the articulated folder when it starts with it, else
// behind the executable's folder, else the whole path.
std::string MakeCacheKey(std::string_view canonical);
// The key form of pack and animation names: upper-cased.
std::string UpperName(std::string_view name);

const SsAnimePack* FindPack(const SsProject& project, std::string_view name);
const SsAnimation* FindAnimeInPack(const SsAnimePack& pack, std::string_view name);
// The pack, then the animation in it: (null, null) without the pack,
// (pack, null) without the animation.
SAnimeRef FindPackAnime(const SsProject& project, std::string_view pack, std::string_view anime);

// The entries of the caches (live or expired), for tests.
std::size_t ProjectCacheSize();
std::size_t TextureCacheSize();

}  // namespace articulated::shared
