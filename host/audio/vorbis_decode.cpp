// Ogg Vorbis over memory. The memory source reads, seeks and tells like a
// file, and never past its own bytes.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "host/audio/decode.h"

namespace host::audio {

// The callbacks keep position at or below size, so size - position cannot wrap below zero.
struct vorbis_memory_t {
  const std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t position = 0;
};

namespace {

std::size_t vorbis_memory_read(void* out, std::size_t size, std::size_t count, void* source) {
  auto* m = static_cast<vorbis_memory_t*>(source);
  if (!m || !m->data) return static_cast<std::size_t>(-1);
  if (size == 0 || count == 0) return 0;
  const std::size_t left = m->size - m->position;
  // Only whole items are handed out: with 10 bytes left, size 4 and count 5, two items (8 bytes)
  // are copied and position stops 2 bytes short of the end.
  const std::size_t items = std::min(count, left / size);
  std::memcpy(out, m->data + m->position, items * size);
  m->position += static_cast<std::uint32_t>(items * size);
  return items;
}

int vorbis_memory_seek(void* source, ogg_int64_t offset, int origin) {
  auto* m = static_cast<vorbis_memory_t*>(source);
  if (!m || !m->data) return -1;
  const std::int64_t off = static_cast<std::int32_t>(offset);  // taken as 32 bits
  std::int64_t to = 0;
  switch (origin) {
    case SEEK_SET: to = off; break;
    case SEEK_CUR: to = m->position + off; break;
    case SEEK_END: to = m->size + off; break;
    default: to = 0; break;
  }
  // A target before the start fails and leaves position as it was; one past the end is clamped to
  // size, so the next read returns 0.
  if (to < 0) return -1;
  m->position = static_cast<std::uint32_t>(std::min<std::int64_t>(to, m->size));
  return static_cast<int>(m->position);
}

// Nothing is freed, since the source only borrows the caller's bytes.
int vorbis_memory_close(void* source) { return source ? 0 : -1; }

long vorbis_memory_tell(void* source) {
  auto* m = static_cast<vorbis_memory_t*>(source);
  return m ? static_cast<long>(m->position) : -1;
}

}  // namespace

struct vorbis_stream::impl_t {
  vorbis_memory_t source;
  OggVorbis_File file{};
  bool open = false;
  int section = 0;
};

vorbis_stream::vorbis_stream() : impl_(new impl_t) {}

vorbis_stream::~vorbis_stream() {
  // Only a successful open leaves decoder state to clear; ov_open_callbacks cleans up after its
  // own failure.
  if (impl_->open) ov_clear(&impl_->file);
  delete impl_;
}

int vorbis_stream::open(const void* data, std::size_t size) {
  if (impl_->open) return ov_einval;
  if (!data || size > 0xFFFFFFFFu) return ov_eread;
  // The bytes are not copied, so they must outlive the stream. The source sits in impl_ because
  // vorbisfile keeps its address for later reads.
  impl_->source = {static_cast<const std::uint8_t*>(data), static_cast<std::uint32_t>(size), 0};
  const ov_callbacks callbacks{&vorbis_memory_read, &vorbis_memory_seek, &vorbis_memory_close,
                               &vorbis_memory_tell};
  const int result = ov_open_callbacks(&impl_->source, &impl_->file, nullptr, 0, callbacks);
  impl_->open = result == 0;
  return result;
}

pcm_info_t vorbis_stream::info() const {
  if (!impl_->open) return {};
  const vorbis_info* vi = ov_info(&impl_->file, -1);
  if (!vi) return {};
  return {vi->channels, vi->rate};
}

// Link -1 asks for the sum over all chained sections, whereas in info() it means the current one.
std::int64_t vorbis_stream::total_frames() const {
  return impl_->open ? ov_pcm_total(&impl_->file, -1) : -1;
}

long vorbis_stream::read(void* out, int bytes) {
  if (!impl_->open) return ov_einval;
  // Little-endian, 2-byte, signed samples. The result is a byte count, often less than asked for,
  // 0 at the end and negative on an error.
  return ov_read(&impl_->file, static_cast<char*>(out), bytes, 0, 2, 1, &impl_->section);
}

}  // namespace host::audio
