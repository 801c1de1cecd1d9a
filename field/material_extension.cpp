/*
 * Turns keyword text into section records and offers helpers for applying them. Parse opens a
 * record at each section word and ReadAttribute consumes the values behind each further keyword;
 * both move one token cursor inherited from CTextLoader, so the order of the reads is the grammar.
 * A bad value ends the parse with false, but records already added stay. LoadModelExtension gives
 * the caller a filled loader, whose sections FindExtension looks up by kind and name. The path,
 * matrix and normal functions share no state with the parser.
 */
#include "field/material_extension.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "base/log_print.h"
#include "field/field_keywords.h"
#include "field/field_path.h"
#include "host/gpu/x/d3dx_mesh.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/file_access.h"

namespace {

// Keyword positions of the material grammar.
enum : int {
  // These numbers are compared with what FindFieldKeyword returns, so they must match the order of
  // its keyword table. Position 3 serves twice: as the first blend value and as the "none" of
  // culling.
  kwTexture = 0, kwMaterial = 1, kwBlend = 2, kwLayer = 18, kwZEnable = 19, kwTrue = 20, kwFalse = 21, kwUseW = 22,
  kwZWrite = 23, kwOnly = 24, kwCull = 25, kwNone = 3, kwCw = 26, kwCcw = 27, kwCwCcw = 28, kwCcwCw = 29,
  kwPoket = 30, kwClip = 31, kwTrans = 32, kwWater = 33, kwReflect = 34, kwReflectCaster = 35, kwBump = 36,
  kwBumpMap = 37, kwCubeMap = 38, kwNormalMap = 39, kwMulti = 40, kwScroll = 41, kwAnime = 42, kwCaster = 43,
  kwReceiver = 44, kwZBias = 45, kwTrace = 46, kwEffectOnly = 47, kwNormalLight = 48, kwFogDisable = 49,
  kwLightDisable = 50,
};

// Blend code of each value word at positions 3 to 17.
constexpr std::int32_t kBlendOfWord[] = {
    kBlendNone, kBlendCopy, kBlendAlpha, kBlendAdd, kBlendSub, kBlendAnti, kBlendAlpha2, kBlendAlpha3,
    kBlendMask, kBlendCopyM, kBlendCopyA, kBlendMulti, kBlendStep, kBlendAlpha0, kBlendAdd0,
};

const char* kBadData = "拡張データの記述が間違ってます。";

void SetFlag(std::uint32_t& flags, std::uint32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

// The name is widened before its case is folded, because the second byte of a CP932 character can
// have the value of an ASCII letter and would be altered by a bytewise fold.
std::wstring FoldedName(const char* name) {
  return host::text::upper_case_name(host::text::cp932_to_wide(name ? name : ""));
}

}  // namespace

bool CXFileExtend::Parse(char* first) {
  for (char* t = first; t; t = NextToken()) {
    const int section = FindFieldKeyword(t);
    if (section != kwTexture && section != kwMaterial) return Fail(kBadData);
    // The record joins the list before its name and attributes are read, so a section that fails
    // halfway remains with the values it had got.
    SXFileExtendRecord& record = m_Records.emplace_back();
    record.kind = section == kwTexture ? kTextureSection : kMaterialSection;
    const char* name = NextToken();
    if (!name) {
      const std::string message = host::text::utf8_to_cp932("名前の指定がありません。");
      Error("%s", message.c_str());
      return false;
    }
    record.name = name;
    for (char* a = NextToken(); a; a = NextToken()) {
      const int keyword = FindFieldKeyword(a);
      if (keyword == kwTexture || keyword == kwMaterial) {
        // The section word belongs to the next record: it is put back so that the outer loop's
        // NextToken returns it again.
        PushBack();
        break;
      }
      // m_Records may not grow while an attribute is read: the reference holds.
      if (!ReadAttribute(keyword, record)) return false;
    }
    // The attribute loop ends either at a pushed-back section word or at the end of the text; a
    // null current token tells the second case.
    if (!CurrentToken()) break;
  }
  return true;
}

// Reads the values of one keyword into the record. Required values fail the parse when missing or
// malformed. The optional readers give a positive result for a value read, zero for none and a
// negative one for an error, so later values are tried only after a positive result and zero still
// succeeds.
bool CXFileExtend::ReadAttribute(int keyword, SXFileExtendRecord& r) {
  std::int32_t n = 0;
  float f = 0.0f;
  switch (keyword) {
    case kwBlend: {
      const char* msg = "ブレンドの指定が間違ってます。";
      const char* t = NextToken();
      const int word = FindFieldKeyword(t);
      // The range check guards the table index: word 3 reads entry 0 and word 17 reads entry 14,
      // the last.
      if (word < 3 || word > 17) return Fail(msg);
      r.blend = kBlendOfWord[word - 3];
      return true;
    }
    case kwLayer: {
      const char* msg = "レイヤーの指定が間違ってます。";
      if (!ReadInt(n, msg)) return false;
      if (n < 0 || n > 15) return Fail(msg);
      r.layer = n;
      return true;
    }
    case kwZEnable:
    case kwZWrite: {
      const bool test = keyword == kwZEnable;
      const char* msg = test ? "Ｚバッファチェックの指定が間違ってます。" : "Ｚバッファ書き込みの指定が間違ってます。";
      const int word = FindFieldKeyword(NextToken());
      // The third mode has a different word for each keyword: kwUseW counts only for the depth
      // test and kwOnly only for depth writing. Swapped, they give -1 and fail.
      const int mode = word == kwTrue ? 1 : word == kwFalse ? 0 : word == (test ? kwUseW : kwOnly) ? 2 : -1;
      if (mode < 0) return Fail(msg);
      (test ? r.zTest : r.zWrite) = mode;
      if (test && mode == 2) {
        // GL has no w-buffer: the subset is depth-tested as with "true".
        static bool told = false;
        // The static flag limits this message to once per run, however many subsets ask for it.
        if (!std::exchange(told, true)) print_log("%s", "@zenable usew: drawn with the z-buffer (no w-buffer here)");
      }
      return true;
    }
    case kwCull: {
      const int word = FindFieldKeyword(NextToken());
      const int mode = word == kwNone ? 1 : word == kwCw ? 2 : word == kwCcw ? 3 : word == kwCwCcw ? 12
                       : word == kwCcwCw ? 13 : -1;
      if (mode < 0) return Fail("カリングの指定が間違ってます。");
      r.cull = mode;
      return true;
    }
    case kwPoket:
    case kwClip:
      // The default flags include opaque, so it must be cleared here; kwTrans does the same. Other
      // bits stay, so these keywords can add up on one section.
      r.flags = (r.flags & ~kExtendOpaque) | (keyword == kwPoket ? kExtendPoket : kExtendClip);
      return true;
    case kwTrans: {
      const char* msg = "トランスの指定が間違ってます。";
      r.flags = (r.flags & ~kExtendOpaque) | kExtendTrans;
      int got = ReadOptionalReal(r.transValue1, msg);
      if (got > 0 && (got = ReadOptionalInt(n, msg)) > 0) {
        // The text gives opacity as an integer on a 255 scale: 51 is stored as 0.2. With no
        // integer, the record's default of 0.4 remains.
        r.transValue2 = static_cast<float>(n) / 255.0f;
        got = ReadOptionalInt(r.transValue3, msg);
      }
      return got >= 0;
    }
    case kwWater: {
      const char* msg = "水面の指定が間違ってます。";
      r.flags |= kExtendWater | kExtendWaterWaves;
      // Setting the defaults again makes a repeated keyword start afresh rather than keep the
      // values of the earlier one.
      r.waterValue1 = 0.06f;
      r.waterValue2 = 0.02f;
      int got = ReadOptionalReal(r.waterValue1, msg);
      // Waves were switched on above, so only an explicit second value of 0 turns them off;
      // leaving it out keeps them at 0.02.
      if (got > 0 && (got = ReadOptionalReal(r.waterValue2, msg)) > 0)
        SetFlag(r.flags, kExtendWaterWaves, r.waterValue2 != 0.0f);
      return got >= 0;
    }
    case kwReflect:
      r.flags |= kExtendReflect;
      return true;
    case kwReflectCaster:
      if (!ReadInt(n, "特殊な映り込み対象物の指定が間違ってます。")) return false;
      // Zero is not merely "off": it sets a separate bit that excludes the subset from reflection.
      r.flags |= n ? kExtendReflectCaster : kExtendNoReflect;
      return true;
    case kwBump:
    case kwBumpMap: {
      const char* msg = "バンプの指定が間違ってます。";
      r.flags |= kExtendBump;
      if (!ReadName(r.bumpTexture, msg)) return false;
      return ReadOptionalInt(r.bumpStrength, msg) >= 0;
    }
    case kwCubeMap:
      r.flags |= kExtendCubeMap;
      return ReadName(r.cubeMapTexture, "キューブマップの指定が間違ってます。");
    case kwNormalMap: {
      const char* msg = "法線マップの指定が間違ってます。";
      r.flags |= kExtendNormalMap;
      if (!ReadName(r.normalMapTexture, msg)) return false;
      return ReadOptionalReal(r.normalMapValue, msg) >= 0;
    }
    case kwMulti: {
      const char* msg = "マルチレイヤ－の指定が間違ってます。";
      r.flags |= kExtendMulti;
      if (!ReadName(r.multiTexture, msg)) return false;
      int got = ReadOptionalReal(r.multiValue1, msg);
      if (got > 0) got = ReadOptionalReal(r.multiValue2, msg);
      return got >= 0;
    }
    case kwScroll: {
      const char* msg = "スクロールの指定が間違ってます。";
      if (!ReadInt(n, msg)) return false;
      if (n < 0 || n > 2) return Fail(msg);
      r.scrollMode = n;
      int got = ReadOptionalReal(r.scrollValue1, msg);
      if (got > 0) got = ReadOptionalReal(r.scrollValue2, msg);
      if (got > 0) got = ReadOptionalReal(r.scrollValue3, msg);
      return got >= 0;
    }
    case kwAnime: {
      const char* msg = "アニメーションの指定が間違ってます。";
      if (!ReadInt(n, msg)) return false;
      // The frame list is sized from the count: a negative or huge one
      // would ask for an absurd allocation.
      if (n < 0 || n > kMaxAnimeFrames) return Fail(msg);
      if (!ReadReal(f, msg)) return false;
      // Only the length matters here: the null entries are slots for the renderer to fill. The
      // interval is read first, so a bad one leaves the old list in place.
      r.animeFrames.assign(static_cast<std::size_t>(n), nullptr);
      r.animeInterval = f;
      return true;
    }
    case kwCaster:
    case kwReceiver:
      if (!ReadInt(n, keyword == kwCaster ? "キャスターの指定が間違ってます。" : "レシーバーの指定が間違ってます。"))
        return false;
      // Both bits are on by default, so a zero has to clear the bit, not just leave it unset.
      SetFlag(r.flags, keyword == kwCaster ? kExtendCaster : kExtendReceiver, n != 0);
      return true;
    case kwZBias:
      if (!ReadReal(f, "Ｚバイアスの指定が間違ってます。")) return false;
      // Clamped rather than refused: -2 becomes 0 and 20 becomes 16.
      r.zBias = f < 0.0f ? 0.0f : f > 16.0f ? 16.0f : f;
      return true;
    case kwTrace:
      // All three numbers are required, one for each bit in this order; each sets or clears its
      // own bit.
      for (std::uint32_t bit : {kExtendTrace1, kExtendTrace2, kExtendTrace3}) {
        if (!ReadInt(n, "トレースの指定が間違ってます。")) return false;
        SetFlag(r.flags, bit, n != 0);
      }
      return true;
    case kwEffectOnly:
      r.flags |= kExtendEffectOnly;
      return true;
    case kwNormalLight:
      r.flags |= kExtendNormalLight;
      return true;
    case kwFogDisable:
      r.flags |= kExtendFogDisable;
      return true;
    case kwLightDisable:
      r.flags |= kExtendLightDisable;
      return true;
    default:
      return Fail(kBadData);
  }
}

// The pointer leads into m_Records, so it lasts only while the loader lives and its list does not
// change.
const SXFileExtendRecord* CXFileExtend::FindExtension(std::int32_t kind, const char* name) const {
  const std::wstring wanted = FoldedName(name);
  for (const SXFileExtendRecord& r : m_Records)
    if (r.kind == kind && FoldedName(r.name.c_str()) == wanted) return &r;
  return nullptr;
}

std::unique_ptr<CXFileExtend> LoadModelExtension(const char* modelPath) {
  if (!modelPath) return nullptr;
  const std::string path = PathWithoutExtension(modelPath) + ".txt";
  ArchiveFindDataA find{};
  int inArchive = 0;
  if (!FileExists(path.c_str(), &find, &inArchive)) return nullptr;
  auto loader = std::make_unique<CXFileExtend>();
  // The result is ignored on purpose of keeping partial data: the loader is returned whatever
  // happens in the parse.
  loader->LoadFile(path.c_str());
  return loader;
}

std::string MakeSiblingPath(const char* referencePath, const char* name) {
  constexpr std::size_t kMaxBytes = 4095;
  if (!referencePath || !name) return {};
  const char* file = name + PathFolderEnd(name);
  // Checked after the folder part is cut off, so a name such as "x\.." is refused as well.
  if (!*file || std::strcmp(file, ".") == 0 || std::strcmp(file, "..") == 0) return {};
  std::string out(referencePath, PathFolderEnd(referencePath));
  out += file;
  // Cutting at a character boundary keeps a two-byte character from being split, so the result may
  // be slightly shorter than the limit.
  if (out.size() > kMaxBytes) out.resize(host::text::cut_at_boundary(out, kMaxBytes));
  return out;
}

D3DXMATRIX ScrollTextureMatrix(float u, float v, float t, bool fine, bool layered) {
  const float ut = u * t, vt = v * t;
  // Subtracting the floor keeps offsets from 0 up to 1 in either direction: -0.25 becomes 0.75.
  // Whole repeats of a wrapping texture look the same, so dropping them changes nothing there.
  const float du = ut - std::floor(ut), dv = vt - std::floor(vt);
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  if (layered) {
    D3DXMATRIX scale, turn;
    if (fine)
      D3DXMatrixScaling(&scale, 0.98f, 0.98f, 0.0f);
    else
      D3DXMatrixScaling(&scale, 0.6f, 0.5f, 0.0f);
    D3DXMatrixRotationZ(&turn, 0.0628318f);
    // With row vectors the scale acts first, then the turn of 0.0628318 radians, about 3.6
    // degrees.
    m = scale * turn;
  }
  // Two-component texture coordinates are extended with a 1 in third place, so the third row acts
  // as the translation. It is written after the product, which would otherwise scale and turn the
  // offsets.
  m._31 = du;
  m._32 = dv;
  return m;
}

HRESULT SetVertexNormals(ID3DXMesh* mesh, const std::vector<std::uint32_t>& vertices, const D3DXVECTOR3& normal) {
  if (!mesh) return E_FAIL;
  const D3DVERTEXELEMENT9* element = nullptr;
  for (const D3DVERTEXELEMENT9& e : mesh->declaration())
    if (e.Stream != 0xFF && e.Usage == D3DDECLUSAGE_NORMAL && e.UsageIndex == 0 && e.Type == D3DDECLTYPE_FLOAT3)
      element = &e;
  // Checked before locking, so this exit has no buffer to unlock. Normals stored in a packed type
  // do not match, as the write below puts down three floats.
  if (!element) return E_FAIL;
  void* data = nullptr;
  const HRESULT hr = mesh->LockVertexBuffer(0, &data);
  if (FAILED(hr)) return hr;
  const DWORD stride = mesh->GetNumBytesPerVertex();
  for (const std::uint32_t v : vertices)
    if (v < mesh->GetNumVertices())
      std::memcpy(static_cast<BYTE*>(data) + static_cast<std::size_t>(v) * stride + element->Offset, &normal, sizeof(float) * 3);
  mesh->UnlockVertexBuffer();
  return hr;
}
