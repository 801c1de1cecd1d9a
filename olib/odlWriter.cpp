/*
 * Appends values to one byte stream that a root writer owns and nested writers borrow. Each value
 * starts with a tag byte holding the type in its low four bits and a size code above them,
 * followed by a little-endian field and any payload. Closing a container leaves a close byte that
 * the next tag overwrites with its own bits added. Numbers are stored in the narrowest form that
 * keeps their value. Finishing puts the string table, if it holds texts, in front of the values,
 * so the stream is complete only after that step.
 */
#include "olib/odlWriter.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Streams are addressed with 32-bit signed sizes by their readers.
constexpr std::size_t kMaxStream = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// Size code of an unsigned field: 0 for zero, else the smallest of 1, 2, 4 bytes.
int unsigned_code(std::uint64_t value) {
  // Callers pass at most 32 bits; PutUInt64 writes anything larger with code 4 itself.
  if (value == 0) return 0;
  if (value <= 0xFF) return 1;
  if (value <= 0xFFFF) return 2;
  return 3;
}

}  // namespace

odlStringTable::odlStringTable() { m_bytes.reserve(4096); }

int odlStringTable::Add(const char* text, std::size_t length) {
  std::string key(text, length);
  if (auto it = m_index.find(key); it != m_index.end()) return it->second;
  if (length == 0 || length > 255) return -1;
  // The table is framed by zero bytes: this one opens it and FinishInto adds the closing one.
  // Adding "ab" first gives 00 02 61 62 and index 0; adding it again changes nothing and returns
  // 0.
  if (m_bytes.empty()) m_bytes.push_back(0x00);
  m_bytes.push_back(static_cast<std::uint8_t>(length));
  m_bytes.insert(m_bytes.end(), text, text + length);
  const int index = m_count++;
  m_index.emplace(std::move(key), index);
  return index;
}

// Emptying the bytes as well makes the next Add write the opening zero again and number from 0.
void odlStringTable::Clear() {
  m_index.clear();
  m_count = 0;
  m_bytes.clear();
}

odlWriter::odlWriter(std::unique_ptr<Stream> owned, Stream* stream)
    : m_owned(std::move(owned)), m_stream(stream) {}

odlWriter::odlWriter(odlWriter&& other) noexcept
    : m_owned(std::move(other.m_owned)), m_stream(other.m_stream), m_open(other.m_open) {
  // Without a stream the moved-from writer's destructor does nothing, so the container is not
  // closed twice. The stream itself stays at its heap address, which keeps nested writers'
  // pointers valid.
  other.m_stream = nullptr;
  other.m_open = false;
}

odlWriter::~odlWriter() {
  if (m_owned) {
    EndRootScope();
  } else {
    EndScope();
  }
}

odlWriter odlWriter::BeginRoot(int type, bool string_table) {
  auto stream = std::make_unique<Stream>();
  if (string_table) stream->strings = std::make_unique<odlStringTable>();
  // The plain pointer is taken before the unique_ptr is moved away.
  Stream* raw = stream.get();
  odlWriter writer(std::move(stream), raw);
  writer.PutTag(type, 0);
  // Set only after the tag is written, so that a throwing PutTag does not leave a destructor
  // closing a container that never began.
  writer.m_open = true;
  return writer;
}

odlWriter odlWriter::BeginNested(odlWriter& parent, int type) {
  odlWriter writer(nullptr, parent.m_stream);
  writer.PutTag(type, 0);
  writer.m_open = true;
  return writer;
}

odlWriter odlWriter::BeginRootArray(bool string_table) { return BeginRoot(kArray, string_table); }
odlWriter odlWriter::BeginRootMap(bool string_table) { return BeginRoot(kMap, string_table); }
odlWriter odlWriter::BeginArray(odlWriter& parent) { return BeginNested(parent, kArray); }
odlWriter odlWriter::BeginMap(odlWriter& parent) { return BeginNested(parent, kMap); }

void odlWriter::CloseContainer() {
  if (!m_open || !m_stream) return;
  // Clearing the flag first makes a second close, explicit or from the destructor, a no-op.
  m_open = false;
  const std::uint8_t close = kClose;
  // Appended directly, not merged, so two containers ending together give two close bytes. Only
  // the last is shared with the next tag.
  Append(&close, 1);
  m_stream->pending_close = true;
}

void odlWriter::EndScope() { CloseContainer(); }

// Frees the stream along with its bytes, so take the result with Finish before this runs and end
// nested writers first.
void odlWriter::EndRootScope() {
  CloseContainer();
  m_owned.reset();
  m_stream = nullptr;
}

void odlWriter::Append(const void* data, std::size_t size) {
  auto& bytes = m_stream->bytes;
  // Subtracting from the limit avoids overflow in the sum; the stream never exceeds the limit, so
  // the difference cannot wrap.
  if (size > kMaxStream - bytes.size()) throw std::length_error("odlWriter: stream longer than 2^31-1 bytes");
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + size);
}

void odlWriter::PutTag(int type, int size_code) {
  if (m_stream->pending_close) {
    // The close that ends the previous container and this tag share one byte.
    m_stream->bytes.back() = static_cast<std::uint8_t>(kClose | size_code << 4 | type);
    m_stream->pending_close = false;
    return;
  }
  // The mask keeps the top bit clear, since that bit means a close.
  const auto tag = static_cast<std::uint8_t>(((size_code << 4) & 0x7F) | type);
  Append(&tag, 1);
}

void odlWriter::PutSized(int type, std::uint64_t value, int size_code) {
  PutTag(type, size_code);
  // Code 0 means the value is zero, or the payload empty, and takes no field bytes.
  if (size_code == 0) return;
  std::uint8_t field[8];
  // Codes 1 to 4 give 1, 2, 4 and 8 bytes; a larger code would overrun the field array.
  const int width = 1 << (size_code - 1);
  for (int i = 0; i < width; ++i) field[i] = static_cast<std::uint8_t>(value >> (8 * i));
  Append(field, static_cast<std::size_t>(width));
}

void odlWriter::PutNull() { PutTag(kNull, 0); }

void odlWriter::PutBool(bool value) { PutTag(value ? kTrue : kFalse, 0); }

// Widths are chosen by signed range, because the reader extends the sign: 200 takes two bytes,
// since one byte C8 would read back as -56.
void odlWriter::PutInt(std::int32_t value) {
  int code = 3;
  if (value == 0) {
    code = 0;
  } else if (value >= -128 && value <= 127) {
    code = 1;
  } else if (value >= -32768 && value <= 32767) {
    code = 2;
  }
  PutSized(kInt, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), code);
}

void odlWriter::PutInt64(std::int64_t value) {
  if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
    PutInt(static_cast<std::int32_t>(value));
    return;
  }
  PutSized(kInt, static_cast<std::uint64_t>(value), 4);
}

void odlWriter::PutUInt(std::uint32_t value) { PutSized(kUInt, value, unsigned_code(value)); }

void odlWriter::PutUInt64(std::uint64_t value) {
  if ((value >> 32) == 0) {
    PutUInt(static_cast<std::uint32_t>(value));
    return;
  }
  PutSized(kUInt, value, 4);
}

void odlWriter::PutFloat(float value) {
  // Integral values are written as integers; the range test keeps the
  // conversion defined for huge values, NaN and infinities.
  if (value >= -2147483648.0f && value < 2147483648.0f) {
    const auto integer = static_cast<std::int32_t>(value);
    // Converting back tells whether anything was lost: 3.0f is written as the integer 3, while
    // 2.5f keeps its float form.
    if (static_cast<float>(integer) == value) {
      PutInt(integer);
      return;
    }
  }
  std::uint32_t bits;
  std::memcpy(&bits, &value, 4);
  PutSized(kFloat, bits, 3);
}

void odlWriter::PutDouble(double value) {
  if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
    const auto integer = static_cast<std::int64_t>(value);
    if (static_cast<double>(integer) == value) {
      PutInt64(integer);
      return;
    }
  }
  const auto single = static_cast<float>(value);
  // A double goes out in four bytes when that is exact, so 0.5 is short and 0.1 takes eight.
  // Infinities and NaN take the short form too; NaN needs the separate test because it equals
  // nothing.
  if (!std::isfinite(value) || static_cast<double>(single) == value) {
    std::uint32_t bits;
    std::memcpy(&bits, &single, 4);
    PutSized(kFloat, bits, 3);
    return;
  }
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  PutSized(kFloat, bits, 4);
}

void odlWriter::PutCounted(int type, const void* data, std::size_t size) {
  // Checked before the tag is written, so a value that is too long leaves nothing behind in the
  // stream.
  if (size > kMaxStream) throw std::length_error("odlWriter: value longer than 2^31-1 bytes");
  PutSized(type, size, unsigned_code(size));
  if (size) Append(data, size);
}

void odlWriter::PutString(const char* text, std::ptrdiff_t length) {
  std::size_t size = 0;
  if (text) size = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
  if (m_stream->strings && size) {
    const int index = m_stream->strings->Add(text, size);
    // A text the table refuses, one over 255 bytes, falls through to the inline form. Index 0
    // needs no field bytes, so its reference is the single byte 0B.
    if (index >= 0) {
      PutSized(kStringRef, static_cast<std::uint32_t>(index), unsigned_code(static_cast<std::uint32_t>(index)));
      return;
    }
  }
  PutCounted(kString, text, size);
}

void odlWriter::PutBinary(const void* begin, const void* end) {
  const auto* b = static_cast<const std::uint8_t*>(begin);
  const auto* e = static_cast<const std::uint8_t*>(end);
  // A null or reversed range is written as an empty block.
  PutCounted(kBinary, b, b && e > b ? static_cast<std::size_t>(e - b) : 0);
}

std::vector<std::uint8_t> odlWriter::Finish() {
  std::vector<std::uint8_t> out;
  FinishInto(out);
  return out;
}

void odlWriter::FinishInto(std::vector<std::uint8_t>& destination) {
  // Only the root writer owns the stream it could hand out.
  if (!m_stream || !m_owned) return;
  if (m_open) {
    const std::uint8_t close = kClose;
    Append(&close, 1);
    m_open = false;
  }
  // The bytes are about to be moved out; a pending close left set would make a later tag overwrite
  // the last byte of an empty stream.
  m_stream->pending_close = false;
  std::vector<std::uint8_t> values = std::move(m_stream->bytes);
  m_stream->bytes.clear();
  if (m_stream->strings && m_stream->strings->HasTexts()) {
    auto& table = m_stream->strings->Bytes();
    // A zero length ends the table, which cannot be mistaken for an entry because empty texts are
    // never added.
    table.push_back(0x00);
    table.insert(table.end(), values.begin(), values.end());
    values = std::move(table);
    m_stream->strings->Clear();
  }
  // A destination that already has content is appended to, not replaced.
  if (destination.empty()) {
    destination = std::move(values);
  } else {
    destination.insert(destination.end(), values.begin(), values.end());
  }
}
