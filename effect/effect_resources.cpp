#include "effect/effect_resources.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "host/gpu/image/image.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_object.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"

namespace {

constexpr int kPictureRow = 18;
constexpr int kEffectPictureRow = 20;
constexpr int kEffectMeshRow = 25;
constexpr int kEffectMeshFallbackRow = 26;

bool is_plain_path(const char* name) { return name[0] == '\\' || (name[0] != 0 && name[1] == ':'); }

const char* effect_picture_path(const char* name) {
  return is_plain_path(name) ? name : DataPathA(g_PathTableA, kEffectPictureRow, name);
}

// Sets the load divisor for one load and puts 1 back afterwards.
struct reduced_load_t {
  reduced_load_t() { g_TextureDivisor = EffectTextureDivisor(); }
  ~reduced_load_t() { g_TextureDivisor = 1; }
};

// The low byte of the truncated value, as the packing always took it; a
// channel past the integers (an effect file's huge or NaN colour) saturates
// first instead of converting out of range.
std::uint32_t channel_byte(float v) {
  return static_cast<std::uint32_t>(ostrel::saturate_to_int32(static_cast<double>(v * 255))) & 0xFF;
}

// Names are looked up as they are given, with no string made for the look-up:
// pieces by the thousand ask for their picture by name as they spawn.
struct name_hash_t {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
using found_names_t = std::unordered_map<std::string, com_ptr<D3DTexture>, name_hash_t, std::equal_to<>>;

// The names found so far and their textures (one reference each).
found_names_t& found_names() {
  static auto& names = *new found_names_t;
  return names;
}

}  // namespace

EffectResources::EffectResources() = default;
EffectResources::~EffectResources() { Clear(); }

void EffectResources::Clear() {
  textures.clear();
  meshes.clear();
}

EffectResources& SharedEffectResources() {
  static EffectResources resources;
  return resources;
}

unsigned EffectTextureDivisor() {
  const DWORD level = RegReadMainDword("FieldReduce", 0);
  // Beyond 2^31 the divisor would wrap; such a level means "smallest".
  return 1u << std::min<DWORD>(level, 31);
}

namespace {

// Finds the picture at the path (the cache key `key`), loading it once.
bool get_named_texture(D3DTexture** slot, const char* key, const char* path) {
  auto& names = found_names();
  if (const auto known = names.find(std::string_view(key)); known != names.end()) {
    known->second->AddRef();
    *slot = known->second;
    return true;
  }
  if (!path) return false;
  if (D3DTexture* cached = D3DTexture::Find(path, 1, D3DFMT_UNKNOWN)) {
    cached->AddRef();
    *slot = cached;
  } else {
    // Without a device, or for a picture already known to be missing, the
    // load fails at once: the load divisor is a settings read from disk, too
    // dear for a picture that is asked for on every frame and never loads.
    if (!g_D3DApplication || !g_D3DApplication->device || IsKnownMissingFile(path)) return false;
    reduced_load_t reduced;
    if (FAILED(D3DTexture::Get(path, slot, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED))) *slot = nullptr;
    if (!*slot) return false;
  }
  (*slot)->AddRef();
  names.emplace(key, com_ptr<D3DTexture>::attach(*slot));
  return true;
}

}  // namespace

bool GetEffectTexture(D3DTexture** slot, const char* name) {
  if (!slot) return false;
  *slot = nullptr;
  if (!name) return false;
  const auto& names = found_names();
  if (const auto known = names.find(std::string_view(name)); known != names.end()) {
    known->second->AddRef();
    *slot = known->second;
    return true;
  }
  return get_named_texture(slot, name, effect_picture_path(name));
}

bool GetEffectPicture(D3DTexture** slot, const char* name) {
  if (!slot) return false;
  *slot = nullptr;
  if (!name) return false;
  const char* path = is_plain_path(name) ? name : DataPathA(g_PathTableA, kPictureRow, name);
  if (!path || !path[0]) return false;
  // Keyed by the path, so a picture never stands in for an effect texture
  // of the same name.
  const std::string key = path;
  return get_named_texture(slot, key.c_str(), key.c_str());
}

void ForgetEffectTextureNames() { found_names().clear(); }

namespace {

bool format_in(D3DFORMAT f, std::initializer_list<D3DFORMAT> list) {
  return std::find(list.begin(), list.end(), f) != list.end();
}

// The image header from the file's first 2048 bytes, or the whole file.
bool read_picture_info(const char* path, host::image::picture_info_t& info) {
  for (DWORD limit : {2048u, 0u}) {
    DWORD size = 0;
    void* bytes = LoadFileA(path, &size, limit);
    if (!bytes) return false;
    const bool ok = host::image::read_info(bytes, size, info, nullptr);
    LocalFree(bytes);
    if (ok) return true;
  }
  return false;
}

}  // namespace

D3DFORMAT EffectTextureFormatFor(D3DFORMAT display, D3DFORMAT image) {
  const bool wide = format_in(display, {D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8B8G8R8,
                                         D3DFMT_X8B8G8R8});
  const bool narrow = format_in(display, {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
                                           D3DFMT_X4R4G4B4});
  if (wide) {
    if (format_in(image, {D3DFMT_A2B10G10R10, D3DFMT_A2R10G10B10, D3DFMT_A16B16G16R16, D3DFMT_P8, D3DFMT_A8P8}))
      return D3DFMT_A8R8G8B8;
  } else if (narrow) {
    if (format_in(image, {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_X8B8G8R8})) return D3DFMT_R5G6B5;
    if (format_in(image, {D3DFMT_A8R8G8B8, D3DFMT_A2B10G10R10, D3DFMT_A8B8G8R8, D3DFMT_A2R10G10B10,
                          D3DFMT_A16B16G16R16, D3DFMT_P8}))
      return D3DFMT_A4R4G4B4;
    if (image == D3DFMT_A8P8) return D3DFMT_A1R5G5B5;
  } else if (format_in(image, {D3DFMT_P8, D3DFMT_A8P8})) {
    return D3DFMT_A8R8G8B8;
  }
  return image;
}

D3DFORMAT ChooseEffectTextureFormat(const char* name) {
  if (!name) return D3DFMT_UNKNOWN;
  const char* path = effect_picture_path(name);
  host::image::picture_info_t info;
  if (!path || !read_picture_info(path, info)) return D3DFMT_UNKNOWN;
  const D3DFORMAT display = g_D3DApplication ? g_D3DApplication->presentParameters.BackBufferFormat : D3DFMT_UNKNOWN;
  return EffectTextureFormatFor(display, info.format);
}

bool LoadEffectMesh(D3DObject** slot, const char* name, const char* key) {
  if (!slot) return false;
  *slot = nullptr;
  if (key) {
    if (D3DObject* cached = D3DObject::Find(key)) {
      cached->AddRef();
      *slot = cached;
      return true;
    }
  }
  if (!name) return false;
  const char* path = DataPathA(g_PathTableA, kEffectMeshRow, name);
  if (!path || !FileExists(path, nullptr, nullptr)) path = DataPathA(g_PathTableA, kEffectMeshFallbackRow, name);
  if (!path) return false;
  D3DObject* object = nullptr;
  {
    reduced_load_t reduced;
    if (FAILED(D3DObject::Create(&object, path))) object = nullptr;
  }
  if (!object) return false;
  if (key) object->name = key;
  *slot = object;
  return true;
}

void ReleaseEffectMesh(D3DObject** slot) {
  if (slot) com_ptr<D3DObject>::attach(std::exchange(*slot, nullptr)).reset();
}

std::uint32_t ColorToARGB(float r, float g, float b, float a) {
  return channel_byte(a) << 24 | channel_byte(r) << 16 | channel_byte(g) << 8 | channel_byte(b);
}

std::uint32_t PremultiplyARGB(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  const std::uint32_t r = ((argb >> 16) & 0xFF) * a / 255;
  const std::uint32_t g = ((argb >> 8) & 0xFF) * a / 255;
  const std::uint32_t b = (argb & 0xFF) * a / 255;
  return a << 24 | r << 16 | g << 8 | b;
}

bool EvaluateFloatTrack(float* out, const float* base, double time, double duration, const BillboardTrack& track) {
  return track.Evaluate(out, base, time, duration);
}
