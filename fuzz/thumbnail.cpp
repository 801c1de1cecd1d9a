// Thumbnail files come from the save folder too: finding the block must
// check every size and offset of the file, a block it takes comes out whole,
// and the picture without it takes a block again. The page text of any
// bytes cleans without reading past them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_roots.h"
#include "scenario/save/SlotFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (Script::CleanThumbnailText(text).size() > size) __builtin_trap();
  if (size < 1) return 0;
  // The first byte names the slot the file should belong to.
  const int slot = data[0] % 112;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  Script::ThumbnailBlock block;
  std::size_t at = 0;
  if (!Script::FindThumbnailBlock(file, slot, block, &at)) return 0;
  if (at + Script::kThumbnailBlockSize > file.size()) __builtin_trap();
  const std::vector<std::uint8_t> plain = Script::RemoveThumbnailBlock(file, at);
  if (plain.size() + Script::kThumbnailBlockSize != file.size()) __builtin_trap();
  std::vector<std::uint8_t> tagged;
  if (!Script::InsertThumbnailBlock(plain, slot, "text", (block.flags & 1u) != 0, tagged)) __builtin_trap();
  Script::ThumbnailBlock back;
  if (!Script::FindThumbnailBlock(tagged, slot, back) || back.slot != block.slot) __builtin_trap();
  return 0;
}
