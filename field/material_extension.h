// The material extensions of a model: what the X format cannot say about a
// mesh subset (blend mode, layer, depth and culling states, water, reflection,
// bump and normal maps, extra texture layers, scrolling, texture animation,
// shadows), read from the keyword text beside the model ("<model>.txt") into
// one record per section.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "field/text_loader.h"
#include "host/gpu/x/d3dx_math.h"
#include "platform/d3d/d3d_texture.h"

class ID3DXMesh;

// "Unset": the X file's or the renderer's own setting stays.
constexpr std::int32_t kExtendUnset = 2147483647;
// The most frames "@anime" may ask for; the frame list is sized from it.
constexpr std::int32_t kMaxAnimeFrames = 1024;

// Blend mode codes.
enum EFieldBlend : std::int32_t {
  kBlendNone = 0, kBlendCopy = 1, kBlendCopyA = 2, kBlendCopyM = 3, kBlendMask = 4, kBlendStep = 5,
  kBlendMulti = 6, kBlendAnti = 7, kBlendAlpha0 = 8, kBlendAlpha = 9, kBlendAlpha2 = 10, kBlendAlpha3 = 11,
  kBlendAdd0 = 12, kBlendAdd = 13, kBlendSub = 14,
};

// Flag bits of an extension record.
enum EFieldExtendFlag : std::uint32_t {
  kExtendOpaque = 0x1, kExtendPoket = 0x2, kExtendClip = 0x4, kExtendTrans = 0x8, kExtendWater = 0x10,
  kExtendReflect = 0x20, kExtendMulti = 0x40, kExtendBump = 0x80, kExtendNormalMap = 0x100,
  kExtendReflectCaster = 0x200, kExtendNoReflect = 0x400, kExtendCubeMap = 0x800, kExtendCaster = 0x1000,
  kExtendReceiver = 0x2000, kExtendEffectOnly = 0x4000, kExtendNormalLight = 0x8000, kExtendFogDisable = 0x10000,
  kExtendTrace1 = 0x20000, kExtendTrace2 = 0x40000, kExtendTrace3 = 0x80000, kExtendLightDisable = 0x100000,
  kExtendWaterWaves = 0x4000000,
};
constexpr std::uint32_t kExtendDefaultFlags = kExtendOpaque | kExtendCaster | kExtendReceiver;

// The values shared by the loader's records and the draw-time records.
struct SCommonMaterialExtend {
  std::int32_t zTest = kExtendUnset;   // 0 off, 1 on, 2 w-buffer
  std::int32_t zWrite = kExtendUnset;  // 0 off, 1 on, 2 depth only
  std::int32_t cull = kExtendUnset;    // 1 none, 2 cw, 3 ccw, 12 cw then ccw, 13 ccw then cw
  float zBias = 0.0f;                  // 0 to 16
  std::string bumpTexture;
  std::int32_t bumpStrength = 255;
  std::string normalMapTexture;
  float normalMapValue = 0.0f;
  std::string multiTexture;
  float multiValue1 = 1.0f, multiValue2 = 1.0f;
  std::int32_t scrollMode = 0;  // 0 to 2
  float scrollValue1 = 0.0f, scrollValue2 = 0.0f, scrollValue3 = 0.0f;
  std::int32_t transValue3 = 0;
  // The renderer's working values; no keyword sets them.
  float workReal1 = 0.0f, workReal2 = 0.0f;
  std::uint32_t workWord1 = 0, workWord2 = 0;
  float workReal3 = 0.0f, workReal4 = 0.0f;
  std::uint32_t workWord3 = 0, workWord4 = 0;
  float transValue1 = 4.0f;
  float spareScale1 = 1.0f;
  float transValue2 = 0.4f;  // the given integer / 255
  float spareScale2 = 1.0f;
  // The frame count is the list's length; the renderer fills the frames.
  std::vector<com_ptr<D3DTexture>> animeFrames;
  float animeInterval = 0.0f;
  float waterValue1 = 0.06f, waterValue2 = 0.02f;
  std::string cubeMapTexture;
  com_ptr<D3DTexture> cubeTexture;  // filled by the renderer
};

// One section of an extension file.
struct SXFileExtendRecord : SCommonMaterialExtend {
  std::int32_t kind = 0;  // 1 "@texture", 2 "@material"
  std::string name;
  std::int32_t blend = kBlendCopy;
  std::int32_t layer = 0;  // 0 to 15
  std::uint32_t flags = kExtendDefaultFlags;
};

// The extension of a material at draw time.
struct _SMaterialExtend {
  virtual ~_SMaterialExtend() = default;
};
// For "@trans" subsets spareScale1 holds the maximum opacity (the material's
// diffuse alpha) and spareScale2 the current one.
struct SFieldMaterialExtend : _SMaterialExtend, SCommonMaterialExtend {
  std::int32_t setupBlend = 1;  // the subset's blend mode after set-up
  // Every vertex's colour before the first change ("@bump"), or empty.
  std::vector<std::uint32_t> savedColors;
  // "@trans": the box of the subset's vertices, model space.
  D3DXVECTOR3 transBoxMin{0, 0, 0}, transBoxMax{0, 0, 0};
};

class CXFileExtend : public CTextLoader {
 public:
  static constexpr std::int32_t kTextureSection = 1;
  static constexpr std::int32_t kMaterialSection = 2;

  CXFileExtend() : CTextLoader("CXFileExtend") {}
  CXFileExtend(const CXFileExtend&) = default;
  CXFileExtend& operator=(const CXFileExtend&) = default;

  bool Parse(char* first) override;

  // The first record of that kind whose name equals the given one (file-name
  // case folding), or null.
  const SXFileExtendRecord* FindExtension(std::int32_t kind, const char* name) const;
  const std::vector<SXFileExtendRecord>& Records() const { return m_Records; }

 private:
  bool ReadAttribute(int keyword, SXFileExtendRecord& record);

  std::vector<SXFileExtendRecord> m_Records;
};

// The loader of "<model path without extension>.txt", or null when there is
// no such file. A file that fails to parse still gives the sections read
// before the error.
std::unique_ptr<CXFileExtend> LoadModelExtension(const char* modelPath);

// The folder of the reference path joined with the file name of `name`; empty
// when the name has no file name of its own ("", "." or ".."), so a name read
// from a file never leaves the folder. At most 4095 bytes.
std::string MakeSiblingPath(const char* referencePath, const char* name);

// The texture matrix of a scrolling layer at time t (see the record's scroll
// values): the fractional offsets of u·t and v·t in the third row, over a
// slight scale and turn when layered.
D3DXMATRIX ScrollTextureMatrix(float u, float v, float t, bool fine, bool layered);

// Overwrites the normal (usage normal, index 0) of each listed vertex; E_FAIL
// when the mesh has no such element. Numbers past the vertex count are
// skipped.
HRESULT SetVertexNormals(ID3DXMesh* mesh, const std::vector<std::uint32_t>& vertices, const D3DXVECTOR3& normal);
