/*
 * Turns a canonical project path into one shared, fully indexed project. GetProject forms a cache
 * key, returns the live project under it if there is one, and otherwise loads the file, links the
 * cell maps to their pictures, indexes the packs against those maps and only then stores the
 * result weakly. One lock guards both caches and the folder prefixes, and it is held through the
 * whole load. Pack and animation lookups fold names with UpperName just as the indexing does, so
 * both sides must keep using the same form.
 */
#include "puppet/articulated/project_cache.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "base/installed.h"
#include "base/log_print.h"
#include "base/smart_ptr.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "puppet/articulated/cp932_path.h"

namespace articulated::shared {

namespace {

// The path table's row of articulated projects, and of the executable's folder.
constexpr int kProjectRow = 15;
constexpr int kProgramRow = 0;
// The path table formats names of at most this many bytes.
constexpr std::size_t kMaxTableName = 1024;
// Cell-map names are compared up to this many bytes.
constexpr std::size_t kMaxCellMapName = 255;
// The project cache is purged when it grew or shrank by this many entries.
constexpr std::ptrdiff_t kPurgeStep = 16;

struct Caches {
  // Recursive because GetProject holds it while it calls MakeCacheKey and PurgeCache, which take
  // it again; a plain mutex would deadlock there.
  std::recursive_mutex lock;
  NameMap<std::weak_ptr<SsProject>> projects;
  NameMap<std::weak_ptr<D3DTexture>> textures;
  std::ptrdiff_t sizeAtPurge = 0;
  // The two folder prefixes, made on first use.
  std::optional<std::string> projectFolder;
  std::optional<std::string> programFolder;
};

Caches& TheCaches() {
  static Caches caches;
  // Each test starts with empty caches and the folders of its own roots.
  static const bool registered = (ostrel::on_restore([] {
                                    Caches& c = TheCaches();
                                    std::lock_guard guard(c.lock);
                                    c.projects.clear();
                                    c.textures.clear();
                                    // Goes back to zero together with the map, since the purge
                                    // step is measured from this count.
                                    c.sizeAtPurge = 0;
                                    c.projectFolder.reset();
                                    c.programFolder.reset();
                                  }),
                                  true);
  (void)registered;
  return caches;
}

// The folder of a path-table row: its path of the name "_", without the
// file part, canonical.
std::string RowFolder(int row) {
  std::vector<char> buffer(kDataPathSize, 0);
  // A row that cannot be formatted gives an empty folder, which StartsWith then refuses as a
  // prefix.
  if (!FormatDataPathA(buffer.data(), g_PathTableA, row, "_")) return {};
  const std::string_view folder = path::FolderOf(buffer.data());
  return folder.empty() ? std::string() : CanonicalPath(folder);
}

const std::string& Prefix(std::optional<std::string>& slot, int row) {
  // An empty optional means not made yet, while an empty string is a finished answer, so a failed
  // row is not tried again. The slot is written here, so the caller must hold the cache lock.
  if (!slot) slot = RowFolder(row);
  return *slot;
}

// The path begins with the prefix, which ends on a character boundary of it.
bool StartsWith(std::string_view path, std::string_view prefix) {
  // The comparison is by exact bytes and ignores no case: it works because the prefixes come out
  // of CanonicalPath and the path is expected to as well.
  return !prefix.empty() && path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
         host::text::cut_at_boundary(path, prefix.size()) == prefix.size();
}

// One picture load; a record without a picture counts as none.
std::shared_ptr<D3DTexture> LoadPicture(const std::string& file) {
  D3DTexture* loaded = nullptr;
  if (FAILED(D3DTexture::Get(file.c_str(), &loaded, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) || !loaded) return nullptr;
  // Owned from here on, so the early return below releases the picture too. The sizes tested there
  // are divisors in LinkCellMap and must not be zero.
  std::shared_ptr<D3DTexture> held(loaded, smart_ptr::releaser_t());
  if (!held->Texture2D() || held->imageWidth == 0 || held->imageHeight == 0 || held->surfaceWidth == 0 ||
      held->surfaceHeight == 0)
    return nullptr;
  return held;
}

// Fills the name index, the picture and the texture scale of one cell map. It changes the texture
// cache and the global mip count, so it runs under the cache lock.
void LinkCellMap(Caches& c, SsCellMap& map, const std::string& imageFolder) {
  // The first of several cells with one name wins. The index points into the cell list, which must
  // not be changed afterwards.
  for (const SsCell& cell : map.cells) map.cellIndex.try_emplace(cell.name, &cell);
  const std::string key = MakeCacheKey(CanonicalPath(path::Combine(imageFolder, map.imagePath)));
  // The lookup creates the entry if there is none, so a picture that fails to load leaves an
  // expired entry until the next purge.
  std::weak_ptr<D3DTexture>& entry = c.textures[key];
  map.texture = entry.lock();
  if (!map.texture) {
    // The platform makes mip levels by this count while the pictures load.
    const UINT levels = g_TextureMipLevels;
    g_TextureMipLevels = g_MipMap ? 3 : 1;
    const std::string_view file = path::FileNameOf(map.imagePath);
    // The lengths differ only when the image path has a folder part. For "img\a.png" the image
    // folder is tried with "a.png" first and then with "img\a.png"; for a plain "a.png" both tries
    // would be the same, so only the second is made.
    if (file.size() != map.imagePath.size()) {
      // The bare file name in the image folder first, quietly.
      const int logging = log_enabled;
      log_enabled = 0;
      map.texture = LoadPicture(path::Combine(imageFolder, file));
      log_enabled = logging;
    }
    if (!map.texture) map.texture = LoadPicture(path::Combine(imageFolder, map.imagePath));
    g_TextureMipLevels = levels;
    // Stored under the key of the full image path even when the bare file name was the one that
    // loaded, so the next map with that path finds it.
    if (map.texture) entry = map.texture;
  }
  if (map.texture) {
    const D3DTexture& t = *map.texture;
    // The factor from picture pixels to texture coordinates. With 100 texels of content for a
    // picture 200 wide on a surface 256 wide it is 100 / 200 / 256, so pixel 200 lands at 100 /
    // 256, the end of the content.
    map.uvScale = {static_cast<float>(t.contentWidth) / static_cast<float>(t.imageWidth) /
                       static_cast<float>(t.surfaceWidth),
                   static_cast<float>(t.contentHeight) / static_cast<float>(t.imageHeight) /
                       static_cast<float>(t.surfaceHeight)};
  } else {
    map.uvScale = {0.0f, 0.0f};
  }
}

// The nearest ancestor of a part that has a part animation in the animation.
const SsPartAnime* ParentPartAnime(const SsAnimePack& pack, const SsAnimation& anime, const SsPart& part) {
  int index = part.parentIndex;
  // Every step climbs one part; a cycle among the part numbers ends after
  // as many steps as there are parts.
  for (std::size_t steps = 0; index != -1 && steps <= pack.Model.partList.size(); ++steps) {
    // The part animation may belong to any ancestor: if a hand hangs on an arm without animation
    // and the arm on an animated body, the first round finds nothing and the second returns the
    // body's.
    for (const SsPartAnime& other : anime.partAnimes) {
      if (other.part && other.part->arrayIndex == index) return &other;
    }
    const auto found = std::find_if(pack.Model.partList.begin(), pack.Model.partList.end(),
                                    [index](const SsPart& p) { return p.arrayIndex == index; });
    // A parent number that no part carries ends the climb as if the root had been reached.
    if (found == pack.Model.partList.end()) return nullptr;
    index = found->parentIndex;
  }
  return nullptr;
}

void IndexPack(SsAnimePack& pack, const NameMap<const SsCellMap*>& cellMaps) {
  NameMap<const SsPart*> parts;
  // Part names are matched exactly, without the upper-casing used for animations, and the first
  // part of a name wins.
  for (const SsPart& part : pack.Model.partList) parts.try_emplace(part.name, &part);
  for (SsAnimation& anime : pack.animeList) {
    pack.animeIndex.try_emplace(UpperName(anime.name), &anime);
    for (SsPartAnime& partAnime : anime.partAnimes) {
      // Brings the cell attributes to the front and keeps the order within both groups.
      std::stable_partition(partAnime.attributes.begin(), partAnime.attributes.end(),
                            [](const SsAttribute& a) { return a.tag == kAttrCell; });
      const auto found = parts.find(partAnime.partName);
      partAnime.part = found == parts.end() ? nullptr : found->second;
    }
    // A second pass, because ParentPartAnime reads the part links of all the other part
    // animations; in one pass it would miss those not linked yet.
    for (SsPartAnime& partAnime : anime.partAnimes) {
      partAnime.parentPartAnime = partAnime.part ? ParentPartAnime(pack, anime, *partAnime.part) : nullptr;
    }
  }
  for (const std::string& name : pack.cellmapNames) {
    if (name.size() > kMaxCellMapName) {
      print_log("%s: error: %s \"%s\"", "articulated::shared::GetProject", "cell map name too long.", name.c_str());
      // A null keeps the place, so that the entries of cellMaps stay in step with cellmapNames by
      // position.
      pack.cellMaps.push_back(nullptr);
      continue;
    }
    const auto found = cellMaps.find(UpperName(path::RemoveExtension(name)));
    pack.cellMaps.push_back(found == cellMaps.end() ? nullptr : found->second);
  }
}

}  // namespace

std::string UpperName(std::string_view name) { return host::text::upper_case_name_cp932(name); }

std::string CanonicalPath(std::string_view path) {
  if (path.size() > path::kMaxPath) {
    print_log("%s: error: %s", "articulated::shared::CanonicalPath", "path too long.");
    return {};
  }
  std::string absolute(path);
  if (path::IsRelative(path)) {
    // A relative name has this tighter limit because it goes through the path table; an absolute
    // path skips the table.
    if (path.size() > kMaxTableName) {
      print_log("%s: error: %s", "articulated::shared::CanonicalPath", "name too long.");
      return {};
    }
    const char* made = DataPathA(g_PathTableA, kProjectRow, absolute.c_str());
    absolute = made ? made : "";
  }
  return UpperName(path::Canonicalize(absolute));
}

std::string MakeCacheKey(std::string_view canonical) {
  Caches& c = TheCaches();
  std::lock_guard guard(c.lock);
  // The project folder is tested first, so a path below both folders gets the shorter key.
  const std::string& projects = Prefix(c.projectFolder, kProjectRow);
  if (StartsWith(canonical, projects)) return std::string(canonical.substr(projects.size()));
  const std::string& program = Prefix(c.programFolder, kProgramRow);
  if (StartsWith(canonical, program)) return std::string(canonical.substr(program.size()));
  return std::string(canonical);
}

std::shared_ptr<SsProject> GetProject(const std::string& path) {
  Caches& c = TheCaches();
  std::lock_guard guard(c.lock);
  const std::string key = MakeCacheKey(path);
  // The lookup adds an empty entry for a new key, which stays if the load fails and goes at a
  // purge. As the lock is kept, a second thread asking for the same project waits and then finds
  // it live here.
  if (std::shared_ptr<SsProject> live = c.projects[key].lock()) return live;

  std::unique_ptr<SsProject> loaded = path.empty() ? nullptr : LoadSsProject(path);
  if (!loaded) {
    print_log("%s: error: %s \"%s\"", "articulated::shared::GetProject", "Articulated project load error.",
              path.c_str());
    return nullptr;
  }
  std::shared_ptr<SsProject> project(std::move(loaded));
  const std::string_view folder = path::FolderOf(path);
  const std::string imageFolder =
      UpperName(path::Combine(folder.empty() ? std::string_view(path) : folder, project->settings.imageBaseDirectory));
  NameMap<const SsCellMap*> cellMaps;
  for (const auto& map : project->cellmapList) {
    // On a duplicate name the first map is the one packs find, yet the later one still gets its
    // picture. This loop must come before the packs, which resolve their map names through it.
    cellMaps.try_emplace(UpperName(map->name), map.get());
    LinkCellMap(c, *map, imageFolder);
  }
  for (const auto& pack : project->animeList) {
    project->packIndex.try_emplace(UpperName(pack->name), pack.get());
    IndexPack(*pack, cellMaps);
  }

  c.projects[key] = project;
  const auto size = static_cast<std::ptrdiff_t>(c.projects.size());
  // Counts from the size after the last purge: if that left 10 entries, the next one comes at 26.
  if (std::abs(size - c.sizeAtPurge) >= kPurgeStep) PurgeCache();
  return project;
}

void PurgeCache() {
  Caches& c = TheCaches();
  std::lock_guard guard(c.lock);
  // Only expired entries go, so projects and pictures still held elsewhere are untouched.
  std::erase_if(c.projects, [](const auto& entry) { return entry.second.expired(); });
  std::erase_if(c.textures, [](const auto& entry) { return entry.second.expired(); });
  c.sizeAtPurge = static_cast<std::ptrdiff_t>(c.projects.size());
}

// The result points into the project, so the caller must keep the project alive while using it.
const SsAnimePack* FindPack(const SsProject& project, std::string_view name) {
  const auto found = project.packIndex.find(UpperName(name));
  return found == project.packIndex.end() ? nullptr : found->second;
}

const SsAnimation* FindAnimeInPack(const SsAnimePack& pack, std::string_view name) {
  const auto found = pack.animeIndex.find(UpperName(name));
  return found == pack.animeIndex.end() ? nullptr : found->second;
}

SAnimeRef FindPackAnime(const SsProject& project, std::string_view pack, std::string_view anime) {
  const SsAnimePack* p = FindPack(project, pack);
  if (!p) return {};
  return {p, FindAnimeInPack(*p, anime)};
}

std::size_t ProjectCacheSize() {
  Caches& c = TheCaches();
  std::lock_guard guard(c.lock);
  return c.projects.size();
}

std::size_t TextureCacheSize() {
  Caches& c = TheCaches();
  std::lock_guard guard(c.lock);
  return c.textures.size();
}

}  // namespace articulated::shared
