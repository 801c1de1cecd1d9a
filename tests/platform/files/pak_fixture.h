// Archives assembled in memory for the archive tests: good ones through
// PakWriter, damaged ones byte by byte.
#pragma once

#include <zlib.h>

#include <string>
#include <vector>

#include "host/base/win_types.h"
#include "platform/files/pak_format.h"

namespace pak_fixture {

// Appends the low bytes of v, least significant first, and drops the rest. That is why a size with
// a negative delta may be passed: after the wrap to unsigned the low four bytes still hold the
// wanted number.
inline void Put(std::string& out, ULONGLONG v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Makes a raw deflate stream: window bits of -15 leave out the zlib header and checksum. The
// buffer is sized for the worst case first, so one call with Z_FINISH writes the whole stream, and
// total_out then cuts the buffer to what was written.
inline std::string Deflate(const std::string& data) {
  std::string out(compressBound(static_cast<uLong>(data.size())) + 16, '\0');
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Builds one directory record: 52 bytes of fixed fields, then the name and its terminating zero,
// so "a.lua" takes 58 bytes. For a folder (attribute 0x10) the size field carries the number of
// children, whose records follow it. One writeTime fills the three time fields.
inline std::string Record(ULONGLONG offset, ULONGLONG size, ULONGLONG stored, DWORD attributes,
                          const std::string& name, ULONGLONG writeTime = 0) {
  std::string r;
  Put(r, offset, 8);
  Put(r, size, 8);
  Put(r, stored, 8);
  Put(r, attributes, 4);
  Put(r, writeTime, 8);
  Put(r, writeTime, 8);
  Put(r, writeTime, 8);
  return r + name + std::string(1, '\0');
}

// The header values a test may bend. The defaults describe a well-formed archive, and the rows
// below fill the members by position, so their order must stay.
struct Layout {
  WORD headerSize = 16;
  WORD version = 0;
  // Counted from the end of the header; 24 is the length of the six four-byte fields of the
  // directory header.
  DWORD directoryOffset = 24;
  long long directorySizeDelta = 0;  // added to the true inflated size
  long long compressedSizeDelta = 0;
};

// An archive whose directory is `directory` (raw records) and data area `data`.
inline std::string RawArchive(const std::string& directory, DWORD rootCount,
                              const std::string& data, const Layout& l = {}) {
  const std::string compressed = Deflate(directory);
  // The count of 4 takes in the literal's terminating zero, which is part of the magic. With the
  // 12 bytes put below, the header comes to exactly 16.
  std::string out("PAK", 4);
  Put(out, l.headerSize, 2);
  Put(out, 0, 4);
  Put(out, l.version, 2);
  Put(out, 0, 4);
  out.resize(l.headerSize, '\0');
  Put(out, l.directoryOffset, 4);
  Put(out, 0, 4);
  Put(out, rootCount, 4);
  Put(out, directory.size() + l.directorySizeDelta, 4);
  Put(out, compressed.size() + l.compressedSizeDelta, 4);
  Put(out, 0, 4);
  // With the default layout the file header fills bytes 0 to 15, the directory header 16 to 39,
  // and the compressed directory starts at byte 40. The rows that patch or cut bytes rely on these
  // positions.
  out.resize(l.headerSize + l.directoryOffset, '\0');
  return out + compressed + data;
}

struct Damaged {
  const char* name;
  std::string bytes;
};

// Every row is an archive the reader must refuse whole.
inline std::vector<Damaged> DamagedArchives() {
  const std::string text = "print('hello')";
  const std::string stored = Deflate(text);
  const std::string file = Record(0, text.size(), stored.size(), 0x20, "a.lua");
  const std::string good = RawArchive(file, 1, stored);
  std::vector<Damaged> rows;
  std::string b = good;
  b[0] = 'Z';
  rows.push_back({"bad magic", b});
  rows.push_back({"version 1", RawArchive(file, 1, stored, {16, 1})});
  rows.push_back({"cut inside the header", good.substr(0, 10)});
  // Byte 30 lies between 16 and 39, so the file header is whole and the directory header is not.
  rows.push_back({"cut inside the directory header", good.substr(0, 30)});
  b = good;
  b[4] = static_cast<char>(0x60);  // header size 60000
  b[5] = static_cast<char>(0xEA);
  rows.push_back({"header size past the end", b});
  {
    std::string far = good;
    // The two low bytes become 0xFFF0, an offset of 65520 in an archive of a few hundred bytes at
    // most.
    far[16] = static_cast<char>(0xF0);  // directory offset
    far[17] = static_cast<char>(0xFF);
    rows.push_back({"directory offset past the end", far});
  }
  rows.push_back({"compressed size past the end", RawArchive(file, 1, stored, {16, 0, 24, 0, 100000})});
  rows.push_back({"directory larger than recorded", RawArchive(file, 1, stored, {16, 0, 24, -1, 0})});
  rows.push_back({"directory smaller than recorded", RawArchive(file, 1, stored, {16, 0, 24, 10, 0})});
  // Deflate expands by about 1032 to 1 at best, so so short a stream cannot hold 200 million
  // bytes.
  rows.push_back({"directory size beyond any deflate ratio", RawArchive(file, 1, stored, {16, 0, 24, 200000000, 0})});
  rows.push_back({"root count past the records", RawArchive(file, 2, stored)});
  rows.push_back({"huge root count", RawArchive(file, 0xFFFFFFFF, stored)});
  rows.push_back({"folder child count past the records",
                  RawArchive(Record(0, 3, 0, 0x10, "dir") + file, 1, stored)});
  rows.push_back({"name without terminating zero", RawArchive(file.substr(0, file.size() - 1), 1, stored)});
  rows.push_back({"empty name", RawArchive(Record(0, text.size(), stored.size(), 0x20, ""), 1, stored)});
  rows.push_back({"name with a separator", RawArchive(Record(0, text.size(), stored.size(), 0x20, "..\\x"), 1, stored)});
  // A folder without children or data, so that the name alone is wrong.
  rows.push_back({"name ..", RawArchive(Record(0, 0, 0, 0x10, ".."), 1, "")});
  // 0x81 is the first half of a double-byte character and has no second half here.
  rows.push_back({"name not CP932", RawArchive(Record(0, text.size(), stored.size(), 0x20, "\x81"), 1, stored)});
  rows.push_back({"data offset past the end", RawArchive(Record(100, text.size(), stored.size(), 0x20, "a.lua"), 1, stored)});
  rows.push_back({"stored size past the end", RawArchive(Record(0, text.size(), 5000, 0x20, "a.lua"), 1, stored)});
  rows.push_back({"size beyond any deflate ratio",
                  RawArchive(Record(0, 0xFFFFFFF0ull, stored.size(), 0x20, "a.lua"), 1, stored)});
  {
    std::string deep;
    // Each folder claims one child, and the next record is that child, so joining the records
    // nests them 70 deep with the file at the bottom.
    for (int i = 0; i < 70; ++i) deep += Record(0, 1, 0, 0x10, "d");
    deep += file;
    rows.push_back({"folders nested too deeply", RawArchive(deep, 1, stored)});
  }
  rows.push_back({"garbage directory stream",
                  [&] {
                    std::string g = good;
                    // Byte 40 is the first of the deflate stream. The low three bits of 0xFF
                    // announce a final block of the reserved type 3, which inflating must reject.
                    g[40] = static_cast<char>(0xFF);
                    return g;
                  }()});
  // The directory stays whole, but the file's stored size now reaches three bytes past the end.
  rows.push_back({"data area cut", good.substr(0, good.size() - 3)});
  return rows;
}

}  // namespace pak_fixture
