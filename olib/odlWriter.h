// Writer of the tagged document encoding: a root writer owns the stream, and
// nested writers append arrays and maps to their parent's stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Texts written once and referred to by index afterwards (tag type 11).
class odlStringTable {
 public:
  odlStringTable();
  // The index of the text, or -1 when it is written inline (empty or longer
  // than 255 bytes).
  int Add(const char* text, std::size_t length);
  bool HasTexts() const { return m_count != 0; }
  std::vector<std::uint8_t>& Bytes() { return m_bytes; }
  void Clear();

 private:
  std::unordered_map<std::string, int> m_index;
  int m_count = 0;
  std::vector<std::uint8_t> m_bytes;
};

class odlWriter {
 public:
  enum Type : std::uint8_t {
    kNull = 1,
    kFalse = 2,
    kTrue = 3,
    kInt = 4,
    kUInt = 5,
    kFloat = 6,
    kString = 7,
    kArray = 8,
    kMap = 9,
    kBinary = 10,
    kStringRef = 11,
  };
  static constexpr std::uint8_t kClose = 0x80;

  // Root writers start a new stream. With a string table, texts of 1 to 255
  // bytes are written once and referred to by index afterwards.
  static odlWriter BeginRootArray(bool string_table = false);
  static odlWriter BeginRootMap(bool string_table = false);
  // Nested writers append to the parent's stream; end them (or let them go
  // out of scope) before the parent writes again.
  static odlWriter BeginArray(odlWriter& parent);
  static odlWriter BeginMap(odlWriter& parent);

  odlWriter(odlWriter&& other) noexcept;
  odlWriter& operator=(odlWriter&&) = delete;
  odlWriter(const odlWriter&) = delete;
  odlWriter& operator=(const odlWriter&) = delete;
  ~odlWriter();

  void EndScope();
  void EndRootScope();

  void PutTag(int type, int size_code);
  void PutNull();
  void PutBool(bool value);
  void PutInt(std::int32_t value);
  void PutInt64(std::int64_t value);
  void PutUInt(std::uint32_t value);
  void PutUInt64(std::uint64_t value);
  void PutFloat(float value);
  void PutDouble(double value);
  // length -1: up to the terminating zero; a null text is the empty text.
  void PutString(const char* text, std::ptrdiff_t length = -1);
  void PutString(const std::string& text) { PutString(text.data(), static_cast<std::ptrdiff_t>(text.size())); }
  void PutBinary(const void* begin, const void* end);

  // Closes the root container and moves the finished stream out.
  std::vector<std::uint8_t> Finish();
  void FinishInto(std::vector<std::uint8_t>& destination);

 private:
  struct Stream {
    std::vector<std::uint8_t> bytes;
    bool pending_close = false;
    std::unique_ptr<odlStringTable> strings;
  };

  odlWriter(std::unique_ptr<Stream> owned, Stream* stream);
  static odlWriter BeginRoot(int type, bool string_table);
  static odlWriter BeginNested(odlWriter& parent, int type);
  void Append(const void* data, std::size_t size);
  void PutSized(int type, std::uint64_t value, int size_code);
  void PutCounted(int type, const void* data, std::size_t size);
  void CloseContainer();

  std::unique_ptr<Stream> m_owned;
  Stream* m_stream = nullptr;
  bool m_open = false;
};
