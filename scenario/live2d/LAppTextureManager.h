// The textures of Live2D models, loaded through the program's texture cache
// (a picture already cached is not loaded again) and known by ids from 1 up.
// Three lists run in parallel: index i of each is the same texture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "host/gpu/d3d9.h"

struct D3DTexture;

class LAppTextureManager {
 public:
  struct TextureInfo {
    std::uint64_t id;
    std::int32_t width;
    std::int32_t height;
    std::string fileName;
  };

  LAppTextureManager() = default;
  LAppTextureManager(const LAppTextureManager&) = delete;
  LAppTextureManager& operator=(const LAppTextureManager&) = delete;
  ~LAppTextureManager();

  // The texture of a picture file with a new id, or null (logged "Texture
  // Load Error : <file>"). A picture loads with `mipLevels` levels, or one
  // when the "MipMap" setting is off. With `premultiply` each colour of
  // level 0 is multiplied by its alpha in place.
  TextureInfo* CreateTextureFromFile(bool premultiply, unsigned mipLevels, const char* fileName);
  // Lets the texture of the id go; an id no texture has changes nothing.
  void ReleaseTexture(std::uint64_t id);
  void ReleaseAllTextures();
  // The Direct3D texture of an id, or null.
  IDirect3DTexture9* GetTexture(std::uint64_t id) const;

  std::size_t GetTextureCount() const { return infos_.size(); }
  std::uint64_t GetLastId() const { return lastId_; }

 private:
  std::vector<com_ptr<IDirect3DTexture9>> textures_;
  std::vector<TextureInfo*> infos_;
  std::vector<com_ptr<D3DTexture>> records_;
  std::uint64_t lastId_ = 0;
};
