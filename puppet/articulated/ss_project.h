// What the articulated player reads of an articulated-animation project: the
// project, its animation packs (parts, animations, part animations,
// attributes and keyframes) and its cell maps (cells on one picture). The
// objects keep the editor's class and element names. The loader fills them
// from the project's XML files; the project cache then adds the look-up
// indices and links (packIndex, animeIndex, cellMaps, cellIndex, part,
// parentPartAnime, texture, uvScale) and nothing changes them afterwards, so
// any number of players read one project at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/any.h"

struct D3DTexture;

namespace articulated {

// 32-bit FNV-1a over the key's bytes, for every name index of a project and
// for the caches; texts and views look up alike.
struct SFnv1aHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : key) h = (h ^ c) * 16777619u;
    return h;
  }
};
template <class T>
using NameMap = std::unordered_map<std::string, T, SFnv1aHash, std::equal_to<>>;

// Attribute kinds: the number is an attribute's tag and the index into a
// part's ineheritRates.
enum SsAttributeKind : int {
  kAttrInvalid = -1,
  kAttrCell = 0,
  kAttrPosX,
  kAttrPosY,
  kAttrPosZ,
  kAttrRotX,
  kAttrRotY,
  kAttrRotZ,
  kAttrSclX,
  kAttrSclY,
  kAttrAlpha,
  kAttrPrio,
  kAttrFlipH,
  kAttrFlipV,
  kAttrHide,
  kAttrVertexColor,
  kAttrVertex,
  kAttrPivotX,
  kAttrPivotY,
  kAttrAnchorX,
  kAttrAnchorY,
  kAttrSizeX,
  kAttrSizeY,
  kAttrImageFlipH,
  kAttrImageFlipV,
  kAttrUvTx,
  kAttrUvTy,
  kAttrUvRz,
  kAttrUvSx,
  kAttrUvSy,
  kAttrBoundR,
  kAttrUser,
  kAttrKindCount
};
// The kind of a tag ("CELL", "POSX" ...); kAttrInvalid for any other text.
int AttributeKindOf(std::string_view tag);
// The tag of a kind; "" outside 0 .. kAttrKindCount - 1.
const char* AttributeTagOf(int kind);

enum SsInterpolationType : int {
  kIpInvalid = -1,
  kIpNone = 0,
  kIpLinear = 1,
  kIpHermite = 2,
  kIpBezier = 3,
  kIpAcceleration = 4,
  kIpDeceleration = 5
};

struct SsCurve {
  float startTime = 0.0f;
  float startValue = 0.0f;
  float endTime = 0.0f;
  float endValue = 0.0f;
  float startKeyTime = 0.0f;
  float endKeyTime = 0.0f;
};

struct SsKeyframe {
  int time = 0;
  int ipType = kIpNone;
  SsCurve curve;
  any::CAny value;
};

struct SsAttribute {
  int tag = kAttrInvalid;
  // Ordered by time (equal times keep the file's order): the list, and the
  // ordered map from frame time to keyframe the player searches.
  std::vector<SsKeyframe> key;
};

struct SsPart {
  enum Type : int { kNull = 0, kNormal = 1, kText = 2, kInstance = 3 };
  enum Inherit : int { kInheritParent = 0, kInheritSelf = 1 };
  enum Blend : int { kBlendInvalid = -1, kBlendMix = 0, kBlendMul = 1, kBlendAdd = 2, kBlendSub = 3 };

  std::string name;
  int arrayIndex = 0;
  int parentIndex = -1;
  int type = kNormal;
  int inheritType = kInheritParent;
  int alphaBlendType = kBlendMix;
  int show = 1;
  std::array<float, kAttrKindCount> ineheritRates{};
};

struct SsPartAnime {
  std::string partName;
  std::vector<SsAttribute> attributes;
  // Added by the cache.
  const SsPart* part = nullptr;
  const SsPartAnime* parentPartAnime = nullptr;
};

struct SsAnimationSettings {
  enum SortMode : int { kSortInvalid = -1, kSortPrio = 0, kSortZ = 1 };
  int fps = 30;
  int frameCount = 0;
  int sortMode = kSortPrio;
};

struct SsAnimation {
  std::string name;
  // True when the animation's own settings replace the pack's (the loader
  // takes the file's "overrideSettings").
  bool overrideSettings = false;
  SsAnimationSettings settings;
  std::vector<SsPartAnime> partAnimes;
};

struct SsModel {
  std::vector<SsPart> partList;
};

struct SsCell;
struct SsCellMap;

struct SsAnimePack {
  std::string name;
  SsAnimationSettings settings;
  SsModel Model;
  std::vector<std::string> cellmapNames;
  std::vector<SsAnimation> animeList;
  // Added by the cache.
  std::vector<const SsCellMap*> cellMaps;
  NameMap<const SsAnimation*> animeIndex;
};

struct SsCell {
  std::string name;
  std::array<float, 2> pos{};
  std::array<float, 2> size{};
  std::array<float, 2> pivot{};
  bool rotated = false;
};

struct SsCellMap {
  enum Wrap : int { kClamp = 0, kRepeat = 1, kMirror = 2 };
  enum Filter : int { kNearest = 0, kLinear = 1 };

  std::string name;
  std::string imagePath;
  bool overrideTexSettings = false;
  int wrapMode = kClamp;
  int filterMode = kLinear;
  std::vector<SsCell> cells;
  // Added by the cache.
  std::shared_ptr<D3DTexture> texture;
  std::array<float, 2> uvScale{};
  NameMap<const SsCell*> cellIndex;
};

struct SsProjectSetting {
  std::string animeBaseDirectory;
  std::string cellMapBaseDirectory;
  std::string imageBaseDirectory;
};

struct SsProject {
  SsProjectSetting settings;
  // Loaded packs and cell maps in project order; each object stays where it
  // was made, so the indices and links may point at it.
  std::vector<std::unique_ptr<SsAnimePack>> animeList;
  std::vector<std::unique_ptr<SsCellMap>> cellmapList;
  // Added by the cache.
  NameMap<const SsAnimePack*> packIndex;
};

// An animation reference: a pack and one of its animations; valid when both
// are set.
struct SAnimeRef {
  const SsAnimePack* pack = nullptr;
  const SsAnimation* anime = nullptr;
  bool valid() const { return pack && anime; }
  bool operator==(const SAnimeRef&) const = default;
};

// The editor's XML files read into objects: the project file at `path` (a
// program path) and the pack and cell-map files it names, below its folder.
// A project file that is missing or does not parse as the editor's document
// gives null; a pack or cell-map file that cannot be read or parsed is left
// out of the project. Both are logged. Values that do not read take their
// defaults; values of numeric attributes that are no number are counted in
// one log line per pack (the player reads them as 0). Keyframe values become
// typed values: a value with elements a map by element name (nested maps,
// plain members as texts), a plain value a number when it reads whole as
// one ("true" and "false" truth values), else its text.
std::unique_ptr<SsProject> LoadSsProject(const std::string& path);
// The same from the project file's bytes; `open` reads a file the project
// names (a path joined to the project's folder) into `out`, false when it
// cannot.
std::unique_ptr<SsProject> ParseSsProject(std::string_view bytes, const std::string& path,
                                          const std::function<bool(const std::string&, std::string& out)>& open);

}  // namespace articulated
