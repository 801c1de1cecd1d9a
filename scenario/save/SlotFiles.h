// What lies around each slot file: its thumbnail (a BMP with a self-checking
// block of the slot number, the snapshot flag and the page text inserted
// before the pixels), and the slot operations of the save and load screens,
// copy, swap and delete, each through work files of slot 112 so that a
// failure puts the slots back as they were. Main thread only; every
// operation keeps the slot directory in step with the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/smart_ptr.h"
#include "host/base/win_types.h"

struct D3DTexture;

namespace Script {

// The block inserted into a thumbnail file.
struct ThumbnailBlock {
  char magic[4] = {'V', 'W', 'S', 'S'};
  std::uint32_t size = 132;
  std::uint32_t version = 2;
  std::uint32_t slot = 0;
  std::uint32_t flags = 0;  // bit 0: the snapshot was taken small
  char text[108] = {};
  std::uint32_t crc = 0;  // CRC-32 of the 128 bytes before it
};
static_assert(sizeof(ThumbnailBlock) == 132, "the block is stored byte for byte");
inline constexpr std::size_t kThumbnailBlockSize = 132;
// The most text bytes a block keeps.
inline constexpr std::size_t kThumbnailTextLimit = 106;

// ---- The thumbnail file ----
// The BMP image with the block inserted at its pixel offset (raised by the
// block's size); false for an image whose headers or pixel offset do not fit.
bool InsertThumbnailBlock(std::span<const std::uint8_t> image, int slot, std::string_view text, bool flag,
                          std::vector<std::uint8_t>& out);
// The valid block of the expected slot in a thumbnail file, and where it
// lies. False when the file's sizes, the block's place or the pixel offset do
// not fit each other, or the magic, size, version, slot or CRC is wrong.
bool FindThumbnailBlock(std::span<const std::uint8_t> file, int expectedSlot, ThumbnailBlock& block,
                        std::size_t* at = nullptr);
// The plain BMP again, without its block (for a file FindThumbnailBlock took).
std::vector<std::uint8_t> RemoveThumbnailBlock(std::span<const std::uint8_t> file, std::size_t at);

bool WriteThumbnailFile(const std::wstring& path, int slot, const char* text, std::span<const std::uint8_t> image,
                        bool flag);
// 0 written, 2 not (the old thumbnail is deleted then).
int SaveSlotThumbnail(int slot, D3DTexture* texture, const char* text, bool flag);
// 0 with a texture made, 1 when the slot has no usable thumbnail (the text
// is then empty unless only the texture failed).
int LoadSlotThumbnail(int slot, com_ptr<D3DTexture>& texture, bool& flag, std::string& text);
bool DeleteSlotThumbnail(int slot);
// Gives a thumbnail file the new slot number, when its block is valid for the
// expected one; a file with a block of another slot is deleted. True when
// there was nothing to do.
bool RetagThumbnail(const std::wstring& path, int newSlot, int expectedSlot);
// The page text as the screens show it: ruby groups "{base/reading}" become
// their base, brace groups without a reading and bracketed parts go, line
// breaks go; double-byte characters are stepped over whole.
std::string CleanThumbnailText(std::string_view text);

// ---- Files held by others for a moment ----
// Deletes, retrying for 0.5 s while the file is shared, locked or mapped;
// 0 when the file is gone (or never was), else the Win32 error.
DWORD RobustDeleteFile(const std::wstring& path);
// Copies over the destination with the same retries; a missing source
// removes the destination (copying nothing leaves nothing).
bool RobustCopyFile(const std::wstring& destination, const std::wstring& source);

// ---- The slot operations of the screens ----
bool CopySlot(int destination, int source);
bool SwapSlots(int x, int y);
bool DeleteSlot(int slot);

}  // namespace Script
