// The data of one sprite-animation file (".spr" in the sprite folder): its
// textures, cells, frames, group lists and the animation texts compiled into
// one block of 16-bit program words. Shared by every sprite of that file
// through a reference count, and found again by path in one program-wide list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/smart_ptr.h"

struct D3DTexture;
namespace ostrel::sound {
class buffer_t;
}

// The words of a compiled program. Frame numbers lie below kSpriteFirstWord.
enum SpriteWord : std::uint16_t {
  kSpriteFirstWord = 0xFF00,  // 0..0xFEFF are frame numbers
  kSpriteListEnd = 0xFF01,
  kSpriteLetter = 0xFF03,  // followed by the letter's value 0..25
  kSpriteSound = 0xFF04,   // followed by the sound's index
  kSpriteMove = 0xFFFC,    // two i16 (plane) or three floats (spatial, two words each)
  kSpriteList = 0xFFFD,    // list entries, then kSpriteListEnd
  kSpriteTime = 0xFFFE,    // followed by the frame time in ms
  kSpriteEnd = 0xFFFF,
};

// The limits a file must keep to be read.
constexpr std::size_t kSpriteBlockLimit = 65536;  // bytes of all compiled programs
constexpr int kSpriteTextureLimit = 256;
constexpr int kSpriteSoundLimit = 64;
constexpr std::size_t kSpriteSoundNameLimit = 63;

struct SpriteCell {
  std::uint16_t frame = 0;
  std::int32_t texture = 0;
  std::int32_t offsetX = 0, offsetY = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  // From the part records: radians about x, y and z, the scales, and a sixth
  // value that is kept but not drawn.
  float pitch = 0, yaw = 0, roll = 0;
  float scaleX = 1, scaleY = 1;
  float extra = 1;
};

struct SpriteAnimation {
  std::string name;
  std::uint32_t block = 0;    // word index of the animation's length word
  std::uint32_t program = 0;  // word index of its first program word
  std::int32_t totalMs = 0;   // over every listed frame, the frame time in force
  std::int32_t frameCount = 0;
};

struct SpriteTexture {
  std::string name;  // the file name, in the sprite file's folder
  std::int32_t blend = 0;  // the default blend mode of the parts cut from it
  com_ptr<D3DTexture> texture;
};

class SpriteData {
 public:
  SpriteData();
  ~SpriteData();
  SpriteData(const SpriteData&) = delete;
  SpriteData& operator=(const SpriteData&) = delete;

  // The shared data of a full sprite path: from the load cache with a new
  // reference, or read now (count 1) and added to the cache. Null (logged)
  // when the file is missing, malformed or a texture fails.
  static SpriteData* Load(const char* path, int mipLevels);
  // Every loaded data record, oldest first.
  static const std::vector<SpriteData*>& List();

  std::int32_t AddRef() { return ++refCount; }
  // The last reference frees textures and sounds and leaves the cache.
  std::int32_t Release();

  // Reads file bytes: header, groups, cells, part records and the compiled
  // programs; textures are named but not made. False (logged with the
  // path) for anything that does not fit the bytes or the limits.
  bool Parse(const std::uint8_t* bytes, std::size_t size);
  // Makes the named textures beside the file; false when one fails.
  bool LoadTextures(int mipLevels);

  // The animation of a name, ignoring ASCII case (the first of equal
  // names); -1 when none.
  int FindAnimation(std::string_view name) const;
  // The cells of a frame, in file order (indices into cells).
  std::pair<const std::uint32_t*, const std::uint32_t*> FrameCells(std::uint16_t frame) const;

  std::int32_t refCount = 1;
  std::string path;
  std::int32_t textureCount = 0, cellCount = 0, groupCount = 0, animationCount = 0;
  bool spatial = false;  // moves take three reals into the 3D offset
  std::vector<SpriteTexture> textures;
  // The sounds of the sound cues, one per mention, by name and decoded buffer.
  std::vector<std::string> soundNames;
  std::vector<std::shared_ptr<ostrel::sound::buffer_t>> sounds;
  std::vector<std::vector<std::int32_t>> groups;
  std::vector<SpriteCell> cells;
  std::vector<std::uint16_t> block;
  std::vector<SpriteAnimation> animations;

 private:
  bool Fail(const char* why) const;
  bool Compile(const std::uint8_t* text, std::size_t length, SpriteAnimation& animation);
  int AddSound(const std::string& name);
  void IndexFrames();

  std::unordered_map<std::string, int> names_;  // upper-cased name -> first animation
  // Cell indices ordered by frame (file order within a frame).
  std::vector<std::uint32_t> byFrame_;
};
