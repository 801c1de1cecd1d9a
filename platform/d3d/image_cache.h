// The decoded-image cache: picture files decoded once, kept as uncompressed
// BMP images keyed by the lower-cased path, so reopening a picture costs
// neither file access nor decompression. Bounded in bytes, evicted by last
// use. The texture cache reads every picture file through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/base/win_types.h"
#include "host/gpu/image/image.h"

// The bytes of one picture as a fetch returns them. A cached block is shared
// with the cache, so an eviction by another thread cannot free it while this
// holder lives; raw file bytes belong to the holder. Released on destruction.
struct ImageBytes {
  ImageBytes() = default;
  ImageBytes(ImageBytes&& other) noexcept { *this = std::move(other); }
  ImageBytes& operator=(ImageBytes&& other) noexcept;
  ImageBytes(const ImageBytes&) = delete;
  ImageBytes& operator=(const ImageBytes&) = delete;
  ~ImageBytes() { Release(); }
  void Release();

  void* local = nullptr;                                   // raw file bytes (LocalFree)
  std::shared_ptr<const host::image::byte_buffer_t> block;  // a cached BMP image
  DWORD size = 0;
  const void* data = nullptr;
};

class ImageCache {
 public:
  static constexpr DWORD kDefaultLimit = 0x10000000;

  // The one program-wide cache.
  static ImageCache& Instance();

  // With useCache false the file is read whole and returned raw; else Fetch.
  ImageBytes FetchImage(const char* path, bool useCache);
  ImageBytes Fetch(const char* path);
  // The texture cache's read: through the cache while it is on and no
  // SuspendGuard lives, else the raw file.
  ImageBytes FetchPicture(const char* path);
  // The picture re-encoded as a BMP image, or null when it does not decode.
  static std::shared_ptr<const host::image::byte_buffer_t> Decode(const void* bytes, DWORD size);
  // Empties the cache and zeroes both counters.
  void Clear();

  // The byte limit from the machine's memory: 256 MB, or 512 MB with a
  // virtual address space above 0x9FFFFFFF bytes; then an eighth of the
  // physical memory when that is smaller; at least 128 MB.
  static DWORD LimitFor(std::uint64_t totalVirtual, std::uint64_t totalPhysical);
  void SetLimit(DWORD bytes);
  DWORD Limit() const { return m_limit; }
  DWORD BytesInUse() const { return m_bytesInUse; }
  DWORD Hits() const { return m_hits; }
  DWORD Requests() const { return m_requests; }
  std::size_t EntryCount() const { return m_entries.size(); }

  // The "EnableImageCache" setting (see FetchPicture).
  void SetEnabled(bool on) { m_enabled = on; }
  bool Enabled() const { return m_enabled; }
  bool Suspended() const { return m_suspended; }

  // Reads pictures past the cache while it lives (also when an exception passes).
  class SuspendGuard {
   public:
    SuspendGuard();
    ~SuspendGuard();
    SuspendGuard(const SuspendGuard&) = delete;
    SuspendGuard& operator=(const SuspendGuard&) = delete;

   private:
    bool m_previous;
  };

 private:
  struct Entry {
    std::shared_ptr<const host::image::byte_buffer_t> block;
    double lastUse;
  };

  std::unordered_map<std::string, Entry> m_entries;
  DWORD m_bytesInUse = 0;
  DWORD m_limit = kDefaultLimit;
  DWORD m_hits = 0;
  DWORD m_requests = 0;
  bool m_enabled = true;
  bool m_suspended = false;
};
