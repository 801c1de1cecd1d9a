// Compressed blocks from outside (saves, the stored account): unpacking must
// refuse damaged blocks, and what unpacks must pack and unpack to itself.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_roots.h"
#include "platform/files/compressed_block.h"
#include "platform/files/local_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  DWORD original = 0;
  void* plain = UncompressZF(data, static_cast<DWORD>(size), &original);
  if (plain == nullptr) {
    if (original != 0) __builtin_trap();
    return 0;
  }
  DWORD packedSize = 0;
  void* packed = CompressZF(-1, plain, original, &packedSize);
  if (packed == nullptr) __builtin_trap();
  DWORD againSize = 0;
  void* again = UncompressZF(packed, packedSize, &againSize);
  if (again == nullptr || againSize != original || std::memcmp(again, plain, original) != 0)
    __builtin_trap();
  LocalFree(again);
  LocalFree(packed);
  LocalFree(plain);
  return 0;
}
