// Archive files from outside: the in-memory reader of the data tool and the
// engine's mount, look-up and entry reads must refuse or read them safely.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/fuzz_roots.h"
#include "host/text/text.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "platform/files/pak_archive.h"
#include "platform/files/pak_format.h"

namespace {

// Reads every entry below the folder, depth-first through the tree.
void ReadAll(const std::wstring& folder, int depth) {
  if (depth > kPakMaxDepth + 1) __builtin_trap();  // the reader caps nesting
  ArchiveFindData find;
  for (bool ok = PakFind(&find, (folder + L"*").c_str()); ok; ok = PakFind(&find, nullptr)) {
    const std::wstring path = folder + find.name;
    if (find.attributes & kPakFolderAttribute) {
      ReadAll(path + L"\\", depth + 1);
      continue;
    }
    DWORD size = 0;
    if (void* block = LoadFileW(path.c_str(), &size, 0)) {
      if (size != find.size) __builtin_trap();  // success means the whole entry
      LocalFree(block);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = fuzz::TempRoot();
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  PakImage image;
  std::string error, entry;
  if (image.Open(bytes, error)) {
    for (const auto& file : image.Files())
      if (image.Read(*file.record, entry, error) && entry.size() != file.record->size) __builtin_trap();
  }

  std::ofstream(root + "fuzz.pak", std::ios::binary | std::ios::trunc) << bytes;
  const std::wstring pattern = host::text::cp932_to_wide(host::fs::to_program_path(root)) + L"*.pak";
  if (PakMount(pattern.c_str())) ReadAll(L"", 0);
  PakUnmountAll();
  return 0;
}
