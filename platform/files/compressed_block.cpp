/*
 * Packs memory into ZF blocks and unpacks them through ZlibStream, whose calls follow one order:
 * begin, set the output, add the input, feed. CompressZF fills the header in two goes, because the
 * stored size is known only once deflating has ended. Both readers test the header's fields before
 * they use a size from it.
 */
#include "platform/files/compressed_block.h"

#include <algorithm>
#include <cstring>

#include "base/log_print.h"
#include "platform/files/local_memory.h"
#include "platform/files/little_endian.h"
#include "platform/files/zlib_stream.h"

namespace {

void* Refuse(DWORD* outSize, const char* why) {
  if (outSize) *outSize = 0;
  print_log("UncompressZF: %s", why);
  return nullptr;
}

}  // namespace

void* CompressZF(int level, const void* data, DWORD size, DWORD* outSize) {
  if (data == nullptr && size != 0) return nullptr;
  // Room for raw deflate's worst case of size bytes, with margin.
  const ULONGLONG capacity = deflateBound(nullptr, size) + 16;
  // The block's full size has to fit the 32-bit outSize.
  if (capacity + kZFHeaderSize > 0xFFFFFFFFull) return nullptr;
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, capacity + kZFHeaderSize));
  if (block == nullptr) return nullptr;
  block[0] = 'Z';
  block[1] = 'F';
  block[2] = static_cast<BYTE>(kZFVersion & 0xFF);
  block[3] = static_cast<BYTE>(kZFVersion >> 8);
  Write32(block + 4, size);

  ZlibStream z(0);
  // Preset to an error, so a failed BeginDeflate takes the same clean-up path as a failed Feed.
  int result = Z_STREAM_ERROR;
  if (z.BeginDeflate(level)) {
    z.SetOutput(block + kZFHeaderSize, capacity);
    if (size != 0) z.AddInput(data, size);
    result = z.Feed(Z_FINISH);
  }
  if (result != Z_STREAM_END) {
    LocalFree(block);
    return nullptr;
  }
  const DWORD stored = static_cast<DWORD>(z.OutputCount());
  Write32(block + 8, stored);
  if (outSize) *outSize = stored + kZFHeaderSize;
  return block;
}

void* UncompressZF(const void* block, DWORD blockSize, DWORD* outSize) {
  if (block == nullptr || blockSize < kZFHeaderSize) return Refuse(outSize, "block too short");
  const auto* p = static_cast<const BYTE*>(block);
  if (p[0] != 'Z' || p[1] != 'F') return Refuse(outSize, "not a ZF block (bad magic)");
  if ((p[2] | (p[3] << 8)) != kZFVersion) return Refuse(outSize, "unsupported ZF version");
  const DWORD original = Read32(p + 4);
  const DWORD stored = Read32(p + 8);
  // The subtraction cannot wrap: blockSize is at least the header size by now.
  if (stored > blockSize - kZFHeaderSize) return Refuse(outSize, "stored size exceeds the block");
  // Raw deflate expands at most about 1032 times; more marks a damaged header.
  if (original > kZFMaxOriginalSize || original > static_cast<ULONGLONG>(stored) * 1032 + 1024)
    return Refuse(outSize, "implausible original size");

  auto* out = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, original));
  if (out == nullptr) {
    if (outSize) *outSize = 0;
    return nullptr;
  }
  ZlibStream z(0);
  int result = Z_STREAM_ERROR;
  if (z.BeginInflate()) {
    z.SetOutput(out, original);
    z.AddInput(p + kZFHeaderSize, stored);
    result = z.Feed(Z_FINISH);
  }
  // A stream that ends early is as wrong as one cut off: the output block is uninitialized memory,
  // so a short count would hand out garbage bytes.
  if (result != Z_STREAM_END || z.OutputCount() != original) {
    LocalFree(out);
    return Refuse(outSize, "damaged data");
  }
  if (outSize) *outSize = original;
  return out;
}

bool UncompressZFHead(const void* head, DWORD headSize, void* out, DWORD count) {
  if (head == nullptr || out == nullptr || headSize < kZFHeaderSize) return false;
  const auto* p = static_cast<const BYTE*>(head);
  if (p[0] != 'Z' || p[1] != 'F' || (p[2] | (p[3] << 8)) != kZFVersion) return false;
  const DWORD original = Read32(p + 4);
  const DWORD stored = Read32(p + 8);
  // With stored = 100 the header may announce at most 100 * 1032 + 1024 = 104224 bytes.
  if (original < count || original > kZFMaxOriginalSize || original > static_cast<ULONGLONG>(stored) * 1032 + 1024)
    return false;
  ZlibStream z(0);
  if (!z.BeginInflate()) return false;
  z.SetOutput(out, count);
  // The stored data may run past head, so the input stops at whichever ends first.
  z.AddInput(p + kZFHeaderSize, std::min<DWORD>(stored, headSize - kZFHeaderSize));
  // Z_FINISH would expect the whole stream; here input or output usually runs out first, so Z_OK
  // and Z_BUF_ERROR are accepted too and the output count decides.
  const int result = z.Feed(Z_SYNC_FLUSH);
  return (result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR) && z.OutputCount() == count;
}
