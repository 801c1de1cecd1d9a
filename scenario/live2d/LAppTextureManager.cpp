/*
 * Gives models numbered textures backed by the shared D3DTexture cache. Creating one looks the
 * file up, loads it on a miss, appends to the three parallel lists and can then rewrite its
 * pixels. Release and lookup search the infos by id and use the index found there in the other
 * lists, so an insertion or erasure must touch all three at the same place.
 */
#include "scenario/live2d/LAppTextureManager.h"

#include <mutex>

#include "base/log_print.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_texture.h"

LAppTextureManager::~LAppTextureManager() { ReleaseAllTextures(); }

LAppTextureManager::TextureInfo* LAppTextureManager::CreateTextureFromFile(bool premultiply, unsigned mipLevels,
                                                                         const char* fileName) {
  if (!fileName) return nullptr;
  com_ptr<D3DTexture> record;
  {
    // The lock covers the lookup and the wrapping of its result, and is let go before any loading
    // starts.
    std::lock_guard<std::recursive_mutex> lock(g_TextureLock);
    record = com_ptr<D3DTexture>::share(D3DTexture::Find(fileName, 1, D3DFMT_UNKNOWN));
  }
  if (!record) {
    // The level count reaches the loader through a global, so the old value is put back whether or
    // not the load succeeds. A cached picture skips this and keeps the levels it has.
    const UINT before = g_TextureMipLevels;
    g_TextureMipLevels = g_MipMap ? mipLevels : 1;
    D3DTexture* made = nullptr;
    if (SUCCEEDED(D3DTexture::Get(fileName, &made, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)))
      record = com_ptr<D3DTexture>::attach(made);
    g_TextureMipLevels = before;
  }
  IDirect3DTexture9* texture = record ? record->Texture2D() : nullptr;
  if (!texture) {
    print_log("Texture Load Error : %s", fileName);
    return nullptr;
  }
  // The id is taken only after success, and lastId_ is not reset by a release, so an old id does
  // not come to mean a newer texture.
  const std::uint64_t id = lastId_ + 1;
  auto* info = new TextureInfo{id, static_cast<std::int32_t>(record->imageWidth),
                               static_cast<std::int32_t>(record->imageHeight), fileName};
  textures_.push_back(com_ptr<IDirect3DTexture9>::share(texture));
  records_.push_back(std::move(record));
  infos_.push_back(info);
  lastId_ = id;

  if (premultiply) {
    D3DLOCKED_RECT locked{};
    D3DSURFACE_DESC desc{};
    // Other formats, or a failed lock, leave the pixels as loaded and the texture is still
    // returned.
    if (SUCCEEDED(texture->GetLevelDesc(0, &desc)) && desc.Format == D3DFMT_A8R8G8B8 &&
        SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
      for (UINT y = 0; y < desc.Height; ++y) {
        BYTE* row = static_cast<BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
        for (UINT x = 0; x < desc.Width; ++x) {
          BYTE* p = row + static_cast<std::size_t>(x) * 4;
          const unsigned a = p[3];
          // Adding 1 to alpha lets the shift stand in for a division by 255: alpha 255 keeps a
          // colour exactly, 0 gives 0, and colour 200 at alpha 128 gives 25800 >> 8 = 100.
          for (int c = 0; c < 3; ++c) p[c] = static_cast<BYTE>((p[c] * (a + 1)) >> 8);
        }
      }
      texture->UnlockRect(0);
    }
  }
  return info;
}

// Deletes the TextureInfo that CreateTextureFromFile returned, so callers must drop that pointer
// along with the id.
void LAppTextureManager::ReleaseTexture(std::uint64_t id) {
  for (std::size_t i = 0; i < infos_.size(); ++i) {
    if (infos_[i]->id != id) continue;
    delete infos_[i];
    infos_.erase(infos_.begin() + static_cast<std::ptrdiff_t>(i));
    textures_.erase(textures_.begin() + static_cast<std::ptrdiff_t>(i));
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(i));
    if (infos_.empty()) infos_.shrink_to_fit();
    if (textures_.empty()) textures_.shrink_to_fit();
    if (records_.empty()) records_.shrink_to_fit();
    return;
  }
}

void LAppTextureManager::ReleaseAllTextures() {
  for (TextureInfo* info : infos_) delete info;
  std::vector<com_ptr<IDirect3DTexture9>>().swap(textures_);
  std::vector<TextureInfo*>().swap(infos_);
  std::vector<com_ptr<D3DTexture>>().swap(records_);
}

// The pointer is borrowed: no reference is added for the caller.
IDirect3DTexture9* LAppTextureManager::GetTexture(std::uint64_t id) const {
  for (std::size_t i = 0; i < infos_.size(); ++i)
    if (infos_[i]->id == id) return textures_[i].get();
  return nullptr;
}
