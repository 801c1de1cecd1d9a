/*
 * Reads the speaker style table once and turns a speaker's name into the line shown.
 * ParseNameTable cuts the bytes into fixed records and yields at least one, which LoadNameTable
 * relies on for its fallback. NameLine puts the name through the record's format and uses the bare
 * name when that format is unfit. The table and the set of refused formats live in one static that
 * a restore empties.
 */
#include "scenario/voice/NameTable.h"

#include <cstring>
#include <set>

#include "base/checked_format.h"
#include "base/installed.h"
#include "base/log_print.h"
#include "host/text/text.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/little_endian.h"
#include "platform/files/local_memory.h"

namespace Script {

namespace {

constexpr std::size_t kRecordSize = 72;
constexpr std::size_t kNameLineLimit = 256;

NameTableRecord DefaultRecord() {
  NameTableRecord r{};
  std::memcpy(r.key, "*", 2);
  std::memcpy(r.format, "%s", 3);
  r.shift = 0;
  r.colour = 0xFFFFFFFFu;
  return r;
}

// A text field of a record: its bytes up to the first NUL, the whole field
// when it has none.
std::string Field(const char (&field)[32]) { return std::string(field, strnlen(field, sizeof field)); }

struct Table {
  bool loaded = false;
  std::vector<NameTableRecord> records;
  std::set<std::string> badFormats;  // logged once each
};

// A restore replaces the whole table, so references from LoadNameTable must not be kept past it;
// the next lookup reads the file again.
Table& TheTable() {
  static Table table;
  static const bool registered = (ostrel::on_restore([] { table = Table{}; }), true);
  (void)registered;
  return table;
}

// The conversions of a format ("%%" is none).
int Conversions(const std::string& format) {
  int n = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // "%s 100%%" counts as 1, and a lone % at the end counts too. Whether the conversion suits a
    // string is left to format_checked.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    ++n;
  }
  return n;
}

}  // namespace

std::vector<NameTableRecord> ParseNameTable(std::span<const std::uint8_t> bytes) {
  std::vector<NameTableRecord> records;
  // 150 bytes give records at 0 and 72; the last 6 bytes are left over.
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    NameTableRecord r{};
    std::memcpy(r.key, bytes.data() + at, 32);
    std::memcpy(r.format, bytes.data() + at + 32, 32);
    r.shift = static_cast<std::int32_t>(Read32(bytes.data() + at + 64));
    r.colour = Read32(bytes.data() + at + 68);
    records.push_back(r);
  }
  if (records.empty()) records.push_back(DefaultRecord());
  return records;
}

const NameTableRecord& LoadNameTable(const char* name) {
  Table& t = TheTable();
  if (!t.loaded) {
    // Set before the read, so a missing file is not tried again and the default record serves.
    t.loaded = true;
    DWORD size = 0;
    const char* path = DataPathA(g_PathTableA, kDataPathDataRow, "mainName");
    void* bytes = path ? LoadFileA(path, &size, 0) : nullptr;
    t.records = ParseNameTable(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(bytes), bytes ? size : 0));
    if (bytes) LocalFree(bytes);
  }
  if (name) {
    for (std::size_t i = 1; i < t.records.size(); ++i)
      if (Field(t.records[i].key) == name) return t.records[i];
  }
  return t.records.front();
}

std::string NameLine(const NameTableRecord& record, const char* name) {
  const std::string format = Field(record.format);
  const char* text = name ? name : "";
  std::string line;
  Table& t = TheTable();
  if (t.badFormats.count(format) != 0) {
    line = text;
  } else if (Conversions(format) != 1 || !ostrel::format_checked(line, format.c_str(), {text})) {
    // Remembered so that later lines with this format skip both the formatting and the log.
    t.badFormats.insert(format);
    print_log("mainName: the format \"%s\" is not one %%s; the name is shown as it stands", format.c_str());
    line = text;
  }
  line.resize(host::text::cut_at_boundary(line, kNameLineLimit));
  return line;
}

}  // namespace Script
