#include "platform/d3d/image_cache.h"

#include <mutex>

#include "base/clock.h"
#include "host/gpu/image/image.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"

namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;

// Lower case of the ASCII letters only; the trail byte of a CP932
// double-byte character may look like a capital and must stay as it is.
std::string cache_key(const char* path) {
  std::string key;
  for (const char* p = path; *p;) {
    const char* next = host::text::next_char(p);
    if (next == p + 1 && *p >= 'A' && *p <= 'Z') key.push_back(static_cast<char>(*p - 'A' + 'a'));
    else key.append(p, next);
    p = next;
  }
  return key;
}

ImageBytes raw_file(const char* path) {
  ImageBytes out;
  DWORD size = 0;
  void* bytes = LoadFileA(path, &size, 0);
  if (!bytes) return out;
  out.local = bytes;
  out.data = bytes;
  out.size = size;
  return out;
}

}  // namespace

ImageBytes& ImageBytes::operator=(ImageBytes&& other) noexcept {
  if (this == &other) return *this;
  Release();
  local = other.local;
  block = std::move(other.block);
  size = other.size;
  data = other.data;
  other.local = nullptr;
  other.size = 0;
  other.data = nullptr;
  return *this;
}

void ImageBytes::Release() {
  if (local) LocalFree(local);
  local = nullptr;
  block.reset();
  size = 0;
  data = nullptr;
}

ImageCache& ImageCache::Instance() {
  static ImageCache cache;
  return cache;
}

DWORD ImageCache::LimitFor(std::uint64_t totalVirtual, std::uint64_t totalPhysical) {
  std::uint64_t limit = totalVirtual > 0x9FFFFFFFull ? 0x20000000 : 0x10000000;
  const std::uint64_t eighth = totalPhysical / 8;
  if (eighth && eighth < limit) limit = eighth;
  if (limit < 0x8000000) limit = 0x8000000;
  return static_cast<DWORD>(limit);
}

void ImageCache::SetLimit(DWORD bytes) {
  lock_t lock(g_TextureLock);
  m_limit = bytes;
}

ImageBytes ImageCache::FetchImage(const char* path, bool useCache) {
  if (!path) return {};
  return useCache ? Fetch(path) : raw_file(path);
}

ImageBytes ImageCache::FetchPicture(const char* path) {
  bool useCache;
  {
    lock_t lock(g_TextureLock);
    useCache = m_enabled && !m_suspended;
  }
  return FetchImage(path, useCache);
}

ImageBytes ImageCache::Fetch(const char* path) {
  if (!path) return {};
  lock_t lock(g_TextureLock);
  std::string key = cache_key(path);
  ++m_requests;
  if (auto it = m_entries.find(key); it != m_entries.end()) {
    ++m_hits;
    it->second.lastUse = GetTime();
    ImageBytes out;
    out.block = it->second.block;
    out.data = out.block->data();
    out.size = static_cast<DWORD>(out.block->size());
    return out;
  }
  ImageBytes raw = raw_file(path);
  if (!raw.data) return {};
  auto block = Decode(raw.data, raw.size);
  if (!block) return raw;  // handed over undecoded and not kept: the next fetch tries again
  const DWORD size = static_cast<DWORD>(block->size());
  while (static_cast<std::uint64_t>(m_bytesInUse) + size > m_limit) {
    if (m_entries.empty()) {
      m_bytesInUse = 0;
      break;
    }
    auto oldest = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    m_bytesInUse -= static_cast<DWORD>(oldest->second.block->size());
    m_entries.erase(oldest);
  }
  m_entries[std::move(key)] = Entry{block, GetTime()};
  m_bytesInUse += size;
  ImageBytes out;
  out.block = std::move(block);
  out.data = out.block->data();
  out.size = size;
  return out;
}

std::shared_ptr<const host::image::byte_buffer_t> ImageCache::Decode(const void* bytes, DWORD size) {
  lock_t lock(g_TextureLock);
  // DDS files keep their mip levels and cube faces only in their own form.
  if (host::image::sniff(bytes, size) == host::image::file_kind_t::dds) return nullptr;
  // The cached form keeps the file's own alpha, so a picture without one
  // (a JPEG) gets the same texture format with the cache as without.
  auto block = std::make_shared<host::image::byte_buffer_t>();
  // Not logged: the undecoded bytes go on to the loader, which says why.
  if (!host::image::decode_to_bmp(bytes, size, *block, nullptr)) return nullptr;
  return block;
}

void ImageCache::Clear() {
  lock_t lock(g_TextureLock);
  m_hits = 0;
  m_requests = 0;
  m_entries.clear();
  m_bytesInUse = 0;
}

ImageCache::SuspendGuard::SuspendGuard() {
  lock_t lock(g_TextureLock);
  ImageCache& cache = Instance();
  m_previous = cache.m_suspended;
  cache.m_suspended = true;
}

ImageCache::SuspendGuard::~SuspendGuard() {
  lock_t lock(g_TextureLock);
  Instance().m_suspended = m_previous;
}
