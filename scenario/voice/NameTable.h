// The character name table "mainName.dat": a display style for each speaker
// (a format the name goes into, a shift in line heights and a colour), read
// once. The message page draws the speaker's name line with it, and so do
// the backlog's rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Script {

// One 72-byte record of the file, little-endian.
struct NameTableRecord {
  char key[32];  // the speaker's name, CP932, NUL-terminated
  char format[32];  // its one "%s" receives the name
  std::int32_t shift;  // in line heights; positive moves right
  std::uint32_t colour;  // ARGB
};
static_assert(sizeof(NameTableRecord) == 72, "a name record is 72 bytes");

// The records of the file's bytes: only whole records (the rest is
// ignored); the default record alone (key "*", format "%s", shift 0, white)
// when none is whole.
std::vector<NameTableRecord> ParseNameTable(std::span<const std::uint8_t> bytes);
// The style of a speaker: the first later record whose key equals the name,
// else the first record (the default, never matched by its key). The table
// is read on first use.
const NameTableRecord& LoadNameTable(const char* name);
// The name line: the format with the name, at most 256 bytes. A format
// that is not one "%s" gives the bare name (logged once).
std::string NameLine(const NameTableRecord& record, const char* name);

}  // namespace Script
