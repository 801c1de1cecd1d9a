// The resources of the effects: pictures from the effect picture folder
// through the texture cache, X-file meshes through the object cache, and the
// record in which an effect keeps the references it holds. Also the small
// colour and track helpers the effects share.
#pragma once

#include <cstdint>
#include <vector>

#include "base/smart_ptr.h"
#include "effect/billboard_track.h"
#include "host/gpu/d3d9_types.h"

struct D3DTexture;
struct D3DObject;

struct EffectResources {
  std::vector<com_ptr<D3DTexture>> textures;
  std::vector<com_ptr<D3DObject>> meshes;

  // Out of line: the holders release records this header only names.
  EffectResources();
  ~EffectResources();
  EffectResources(const EffectResources&) = delete;
  EffectResources& operator=(const EffectResources&) = delete;

  // Drops every reference and empties both arrays.
  void Clear();
};

// The record shared by every effect; emptied by DestroyAllEffects.
EffectResources& SharedEffectResources();

// The divisor 2^"FieldReduce" (at least 1) with which effect pictures and
// meshes load.
unsigned EffectTextureDivisor();

// The picture by name into the slot (one reference). A name starting with a
// backslash or with a drive ("c:") is taken as a path as it is. True when the
// slot holds a texture. A name found once is kept with its texture, so the
// pieces that ask for it every frame skip the path and the cache's search,
// until ForgetEffectTextureNames (DestroyAllEffects calls it).
bool GetEffectTexture(D3DTexture** slot, const char* name);
// A picture of the picture folder by its name there ("effect\\cut010"),
// cached like the effect textures; false when it cannot be loaded.
bool GetEffectPicture(D3DTexture** slot, const char* name);
void ForgetEffectTextureNames();
// The format in which an effect picture is best made for the display's
// back-buffer format; the image's own format where no rule applies, 0 when
// the image cannot be read.
D3DFORMAT ChooseEffectTextureFormat(const char* name);
// The rule alone: display format and image format to the texture's.
D3DFORMAT EffectTextureFormatFor(D3DFORMAT display, D3DFORMAT image);
// The mesh by name into the slot (one reference); a mesh already cached under
// the key is shared. True when the slot holds a mesh.
bool LoadEffectMesh(D3DObject** slot, const char* name, const char* key);
void ReleaseEffectMesh(D3DObject** slot);

// truncate(a·255) << 24 | truncate(r·255) << 16 | …, each channel its low byte.
std::uint32_t ColorToARGB(float r, float g, float b, float a);
// Alpha kept; red, green and blue times alpha / 255.
std::uint32_t PremultiplyARGB(std::uint32_t argb);
// Drives one value by a track without a billboard.
bool EvaluateFloatTrack(float* out, const float* base, double time, double duration, const BillboardTrack& track);
