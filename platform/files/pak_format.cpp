/*
 * Reads, checks and writes archives whose folder tree is stored as one deflated list of records.
 * Reading follows a fixed order: the two headers are checked, the directory is inflated,
 * PakParseDirectory walks it, and after that the offsets and sizes in the records may be used to
 * reach stored bytes. PakImage runs these steps over a buffer and later decodes entries through
 * PakInflateWhole, which falls back on PakInflateEntry. PakWriter goes the other way: it grows a
 * tree of nodes, appends deflated files to one data string, and Finish lays out headers, directory
 * and data. Serialise and PakParseDirectory must agree on the record layout byte for byte.
 */
#include "platform/files/pak_format.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <libdeflate.h>

#include "host/text/text.h"
#include "platform/files/little_endian.h"
#include "platform/files/zlib_stream.h"

namespace {

// Raw deflate never expands data by more than this factor (plus a little), so
// a larger recorded size can only come from a damaged archive; the bound also
// keeps a damaged size from asking for a huge allocation.
constexpr ULONGLONG kMaxInflateRatio = 1032;
constexpr ULONGLONG kInflateSlack = 1024;
constexpr DWORD kMaxDirectorySize = 1u << 30;
// Loaded files get 4 zero bytes behind them in a 32-bit sized block.
constexpr ULONGLONG kMaxEntrySize = 0xFFFFFFFFull - 4;

// Low byte first, to match Read16 on the way back: 0x1234 is stored as 34 12. The shifts make the
// result independent of the host's byte order.
void Put16(std::string& out, WORD v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put64(std::string& out, ULONGLONG v) {
  Put32(out, static_cast<DWORD>(v));
  Put32(out, static_cast<DWORD>(v >> 32));
}

// With 10 stored bytes the largest size let through is 10 * 1032 + 1024 = 11344. The callers pass
// stored counts of 32 bits, so the product cannot overflow 64 bits.
bool InflateBound(ULONGLONG stored, ULONGLONG size) {
  return size <= stored * kMaxInflateRatio + kInflateSlack;
}

// A stored name must be one path component: not empty, not "." or "..", no
// separator (a 0x5C trail byte of a double-byte character is not one).
bool ValidName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  bool ascii = true;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == '\\' || c == '/') return false;
    if (c & 0x80) ascii = false;
    if (host::text::is_lead_byte(c)) ++i;  // its trail byte may be 0x5C
  }
  std::wstring wide;
  // Pure ASCII names skip the conversion; a name with any high byte must convert from CP932, which
  // is what lets FoldName convert it later without a check.
  return ascii || host::text::cp932_to_wide(name, wide);
}

// The key under which names meet: the name folded by the rule the archive
// tree and the loose-file look-up use, so two names that one request would
// find both are refused. Valid names always convert.
std::string FoldName(std::string_view name) {
  return host::text::wide_to_utf8(host::text::upper_case_name(host::text::cp932_to_wide(name)));
}

}  // namespace

WORD PakHeader::HeaderSize() const { return Read16(raw + 4); }
WORD PakHeader::Version() const { return Read16(raw + 10); }
DWORD PakDirectoryHeader::DirectoryOffset() const { return Read32(raw + 0); }
DWORD PakDirectoryHeader::RootCount() const { return Read32(raw + 8); }
DWORD PakDirectoryHeader::DirectorySize() const { return Read32(raw + 12); }
DWORD PakDirectoryHeader::CompressedSize() const { return Read32(raw + 16); }

bool PakCheckHeader(const PakHeader& header, std::string& error) {
  if (std::memcmp(header.raw, "PAK\0", 4) != 0) {
    error = "not an archive (bad magic)";
    return false;
  }
  if (header.Version() != 0) {
    error = "unsupported archive version " + std::to_string(header.Version());
    return false;
  }
  return true;
}

// The directory offset counts from the directory header, not from the file start. Finish writes a
// header size of 16 and an offset of 24, so its directory starts at byte 40.
ULONGLONG PakDirectoryStart(const PakHeader& header, const PakDirectoryHeader& dir) {
  return static_cast<ULONGLONG>(header.HeaderSize()) + dir.DirectoryOffset();
}

// Record offsets count from here, directly behind the compressed directory: a start of 40 and 100
// compressed bytes put the data area at 140.
ULONGLONG PakDataAreaStart(const PakHeader& header, const PakDirectoryHeader& dir) {
  return PakDirectoryStart(header, dir) + dir.CompressedSize();
}

bool PakCheckDirectoryHeader(const PakHeader& header, const PakDirectoryHeader& dir,
                             ULONGLONG fileSize, std::string& error) {
  if (static_cast<ULONGLONG>(header.HeaderSize()) + kPakDirectoryHeaderSize > fileSize) {
    error = "directory header lies past the end of the file";
    return false;
  }
  // The sums are made in 64 bits, so large 32-bit fields cannot wrap round to a small offset.
  // Equality passes: an archive without file data ends where its data area starts.
  if (PakDataAreaStart(header, dir) > fileSize) {
    error = "directory lies past the end of the file";
    return false;
  }
  if (dir.DirectorySize() > kMaxDirectorySize ||
      !InflateBound(dir.CompressedSize(), dir.DirectorySize())) {
    error = "implausible directory size";
    return false;
  }
  // The smallest record takes 54 bytes: 52 fixed, a one-byte name and its zero. Three root records
  // therefore need at least 162 directory bytes.
  if (static_cast<ULONGLONG>(dir.RootCount()) * (kPakRecordFixedSize + 2) > dir.DirectorySize()) {
    error = "root count does not fit the directory";
    return false;
  }
  return true;
}

bool PakInflateDirectory(const BYTE* compressed, std::size_t compressedSize, DWORD size,
                         std::vector<BYTE>& out, std::string& error) {
  out.assign(size, 0);
  ZlibStream z(0);
  if (!z.BeginInflate()) {
    error = "cannot start inflating";
    return false;
  }
  z.SetOutput(out.data(), out.size());
  z.AddInput(compressed, compressedSize);
  // All the input is present and the output has its recorded size, so a single finishing call must
  // reach the end of the stream. The count is compared as well, because a stream that ends early
  // also reports its end.
  const int result = z.Feed(Z_FINISH);
  if (result != Z_STREAM_END || z.OutputCount() != size) {
    error = "directory does not inflate to its recorded size";
    out.clear();
    return false;
  }
  return true;
}

// Nesting is followed with a stack of counts instead of recursion. With two root records, the
// first a folder of one child, the stack goes {2}, {1}, {1,1}, {1,0}, then {0} for the second root
// record, and the walk ends when it is empty. Bytes behind the last expected record are not
// treated as an error.
bool PakParseDirectory(const BYTE* dir, std::size_t size, ULONGLONG rootCount,
                       ULONGLONG dataAreaSize, const PakRecordVisitor& visit, std::string& error) {
  std::size_t pos = 0;
  std::size_t index = 0;
  // Records still expected at each open nesting level, innermost last.
  std::vector<ULONGLONG> pending{rootCount};
  const auto fail = [&](const char* why) {
    error = std::string(why) + " (record " + std::to_string(index) + ")";
    return false;
  };
  for (; !pending.empty(); ++index) {
    while (!pending.empty() && pending.back() == 0) pending.pop_back();
    if (pending.empty()) break;
    // The record is charged to its parent before a folder pushes its own count, since after the
    // push the innermost level belongs to the children.
    --pending.back();
    // Each record takes at least its fixed part, a one-byte name and the zero.
    const std::size_t left = size - pos;
    if (left < kPakRecordFixedSize + 2) return fail("record runs past the directory");
    const BYTE* p = dir + pos;
    PakRecord r;
    r.dataOffset = Read64(p + 0);
    r.size = Read64(p + 8);
    r.storedSize = Read64(p + 16);
    r.attributes = Read32(p + 24);
    r.creationTime = Read64(p + 28);
    r.lastAccessTime = Read64(p + 36);
    r.lastWriteTime = Read64(p + 44);
    const char* name = reinterpret_cast<const char*>(p + kPakRecordFixedSize);
    // The search stops at the end of the directory, so the name and its zero lie inside it and pos
    // can never pass size; the subtraction that gives left relies on this.
    const void* zero = std::memchr(name, 0, left - kPakRecordFixedSize);
    if (zero == nullptr) return fail("record name has no terminating zero");
    r.name = std::string_view(name, static_cast<const char*>(zero) - name);
    if (!ValidName(r.name)) return fail("bad record name");
    pos += kPakRecordFixedSize + r.name.size() + 1;
    if (r.IsFolder()) {
      // The root level takes one stack entry, so folders may nest 63 deep and the 64th is refused,
      // even when it is empty.
      if (pending.size() >= static_cast<std::size_t>(kPakMaxDepth))
        return fail("folders nested too deeply");
      // Dividing the bytes left, rather than multiplying the count, keeps a huge 64-bit child
      // count from overflowing and passing the test.
      if (r.size > (size - pos) / (kPakRecordFixedSize + 2))
        return fail("folder child count does not fit the directory");
      pending.push_back(r.size);
    } else {
      const ULONGLONG stored = r.StoredBytes();
      // The offset is tested first so that the subtraction cannot wrap. In a data area of 100
      // bytes, offset 90 leaves 10, and 20 stored bytes are refused.
      if (r.dataOffset > dataAreaSize || stored > dataAreaSize - r.dataOffset)
        return fail("file data lies outside the archive");
      if (r.size > kMaxEntrySize || !InflateBound(stored, r.size))
        return fail("implausible file size");
    }
    if (visit && !visit(r)) return fail("walk stopped");
  }
  return true;
}

bool PakInflateEntry(const PakRecord& record, BYTE* out, std::size_t want, BYTE* chunkBuffer,
                     const PakChunkReader& read, std::string& error) {
  // Asking for more than the entry holds is not an error; the request shrinks to the entry's size.
  // An empty request succeeds without reading stored bytes.
  if (want > record.size) want = static_cast<std::size_t>(record.size);
  if (want == 0) return true;
  ZlibStream z(0);
  if (!z.BeginInflate()) {
    error = "cannot start inflating";
    return false;
  }
  z.SetOutput(out, want);
  DWORD remaining = record.StoredBytes();
  int result = Z_OK;
  // The loop also stops once the output is full, so a request for the start of a large entry reads
  // no more chunks than it needs. An entry of 150000 stored bytes read to its end comes in as
  // 65536, 65536 and 18928.
  while (remaining > 0 && z.OutputSpace() > 0) {
    const DWORD n = std::min<DWORD>(remaining, kPakChunkSize);
    if (!read(chunkBuffer, n)) {
      error = "read error";
      return false;
    }
    remaining -= n;
    z.AddInput(chunkBuffer, n);
    result = z.Feed(remaining == 0 ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_END) break;
    // Z_BUF_ERROR only says that no progress was possible with the bytes at hand, so the next
    // chunk may still continue the stream.
    if (result != Z_OK && result != Z_BUF_ERROR) break;
  }
  // The byte count decides, not the last result code: a partial read normally stops before the end
  // of the stream and is still a success.
  if (z.OutputCount() != want) {
    error = result == Z_DATA_ERROR ? "damaged data" : "data ends early";
    return false;
  }
  return true;
}

bool PakInflateWhole(const PakRecord& record, const BYTE* stored, BYTE* out, std::string& error) {
  const auto size = static_cast<std::size_t>(record.size);
  if (size == 0) return true;
  struct Free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  // One per thread: the decompressor keeps its tables between calls.
  thread_local std::unique_ptr<libdeflate_decompressor, Free> decompressor(
      libdeflate_alloc_decompressor());
  // With a null count pointer libdeflate reports success only when the output is filled exactly,
  // so a short entry cannot pass here. A failed allocation of the decompressor also leads to the
  // stream below.
  if (decompressor && record.StoredBytes() != 0 &&
      libdeflate_deflate_decompress(decompressor.get(), stored, record.StoredBytes(), out, size,
                                    nullptr) == LIBDEFLATE_SUCCESS)
    return true;
  // Damaged, short or running past its size: the stream decides as before.
  std::vector<BYTE> chunk(kPakChunkSize);
  // Handing out bytes moves stored forward. PakInflateEntry asks for no more than StoredBytes() in
  // total, so the copy stays inside the entry.
  const PakChunkReader read = [&](BYTE* buffer, DWORD count) {
    std::memcpy(buffer, stored, count);
    stored += count;
    return true;
  };
  // This path accepts a stream that would run on past the recorded size and delivers its first
  // size bytes.
  return PakInflateEntry(record, out, size, chunk.data(), read, error);
}

// Keeps a view of the bytes, not a copy, so the caller's buffer must outlive the image. Record
// names likewise point into m_directory, which must stay unchanged while records are in use.
bool PakImage::Open(std::string_view bytes, std::string& error) {
  m_bytes = bytes;
  m_records.clear();
  m_files.clear();
  m_folders.clear();
  PakHeader header;
  PakDirectoryHeader dir;
  if (bytes.size() < kPakHeaderSize) {
    error = "file too short for an archive header";
    return false;
  }
  std::memcpy(header.raw, bytes.data(), kPakHeaderSize);
  if (!PakCheckHeader(header, error)) return false;
  if (header.HeaderSize() + kPakDirectoryHeaderSize > bytes.size()) {
    error = "directory header lies past the end of the file";
    return false;
  }
  std::memcpy(dir.raw, bytes.data() + header.HeaderSize(), kPakDirectoryHeaderSize);
  if (!PakCheckDirectoryHeader(header, dir, bytes.size(), error)) return false;
  const auto* base = reinterpret_cast<const BYTE*>(bytes.data());
  if (!PakInflateDirectory(base + PakDirectoryStart(header, dir), dir.CompressedSize(),
                           dir.DirectorySize(), m_directory, error))
    return false;
  m_dataStart = PakDataAreaStart(header, dir);
  const auto keep = [&](const PakRecord& r) {
    m_records.push_back(r);
    return true;
  };
  if (!PakParseDirectory(m_directory.data(), m_directory.size(), dir.RootCount(),
                         bytes.size() - m_dataStart, keep, error)) {
    m_records.clear();
    return false;
  }
  // Rebuild the paths from the pre-order child counts.
  std::vector<std::pair<std::string, ULONGLONG>> open{{"", dir.RootCount()}};
  // Repeats the parser's counting to give each record its full path. The pop needs no test for an
  // empty stack, because the parse has proved that the counts add up to exactly these records.
  for (const PakRecord& r : m_records) {
    while (open.back().second == 0) open.pop_back();
    --open.back().second;
    std::string path = open.back().first.empty() ? std::string(r.name)
                                                 : open.back().first + "\\" + std::string(r.name);
    if (r.IsFolder()) {
      m_folders.push_back(path);
      open.emplace_back(std::move(path), r.size);
    } else {
      // Storing the record's address is sound because m_records is complete by now; growing it
      // later would leave these pointers dangling.
      m_files.push_back(File{std::move(path), &r});
    }
  }
  return true;
}

// The record must come from this image: its offset was checked by Open against this data area and
// is not checked again.
bool PakImage::Read(const PakRecord& record, std::string& out, std::string& error) const {
  out.assign(static_cast<std::size_t>(record.size), '\0');
  const auto* stored = reinterpret_cast<const BYTE*>(m_bytes.data() + m_dataStart + record.dataOffset);
  return PakInflateWhole(record, stored, reinterpret_cast<BYTE*>(out.data()), error);
}

// Steps by whole characters, so a trail byte equal to '\' does not split a name. Empty parts
// vanish: leading, doubled and trailing separators have no effect.
std::vector<std::string_view> PakSplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); i += host::text::char_length(path, i)) {
    if (path[i] != '\\') continue;
    if (i > start) parts.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  if (start < path.size()) parts.push_back(path.substr(start));
  return parts;
}

// Finds or creates the node of a path, making missing folders with the given time on the way.
// Despite its name, makeLast demands that the last name be new; without it an existing node is
// returned as it is. The pointer holds only until the next node is added, since children live in
// vectors that may move.
PakWriter::Node* PakWriter::Walk(std::string_view path, bool makeLast, bool lastIsFolder,
                                 ULONGLONG time) {
  const auto parts = PakSplitPath(path);
  if (parts.empty()) return nullptr;
  Node* folder = &m_root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!ValidName(parts[i])) return nullptr;
    const bool last = i + 1 == parts.size();
    // The map holds positions, which survive the growth of children, and the new child's position
    // is the size before the push. "Data" and "DATA" meet in one slot, and the spelling that came
    // first is the one stored.
    const auto [slot, added] = folder->index.emplace(FoldName(parts[i]), folder->children.size());
    if (added) {
      Node n;
      n.name = std::string(parts[i]);
      n.folder = !last || lastIsFolder;
      n.lastWriteTime = time;
      folder->children.push_back(std::move(n));
    } else if (last && makeLast) {
      return nullptr;  // the name is taken already
    }
    Node* node = &folder->children[slot->second];
    // A file cannot serve as a folder in the middle of a path.
    if (!last && !node->folder) return nullptr;
    if (last) return node;
    folder = node;
  }
  return nullptr;
}

bool PakWriter::AddFolder(std::string_view path, ULONGLONG lastWriteTime) {
  Node* n = Walk(path, false, true, lastWriteTime);
  // Naming a folder that exists succeeds and keeps its old time; a file of that name makes the
  // call fail.
  return n != nullptr && n->folder;
}

bool PakWriter::AddFile(std::string_view path, const void* data, std::size_t size,
                        ULONGLONG lastWriteTime) {
  if (size > kMaxEntrySize) return false;
  Node* n = Walk(path, true, false, lastWriteTime);
  if (n == nullptr) return false;
  ZlibStream z(0);
  if (!z.BeginDeflate(m_level)) return false;
  const std::size_t offset = m_data.size();
  // Room for the worst case is made first and cut back to the bytes produced. The offset is taken
  // before, so it counts from the start of the data area as records require.
  m_data.resize(offset + deflateBound(nullptr, static_cast<uLong>(size)) + 16);
  z.SetOutput(m_data.data() + offset, m_data.size() - offset);
  if (size > 0) z.AddInput(data, size);
  if (z.Feed(Z_FINISH) != Z_STREAM_END) {
    m_data.resize(offset);
    return false;
  }
  m_data.resize(offset + z.OutputCount());
  n->dataOffset = offset;
  n->size = size;
  n->storedSize = z.OutputCount();
  return true;
}

// Writes the node and then its children, the pre-order the parser expects. The fields before the
// name add up to 52 bytes, kPakRecordFixedSize; a folder puts its child count where a file has its
// size.
void PakWriter::Serialise(const Node& node, std::string& out) const {
  Put64(out, node.folder ? 0 : node.dataOffset);
  Put64(out, node.folder ? node.children.size() : node.size);
  Put64(out, node.folder ? 0 : node.storedSize);
  Put32(out, node.folder ? kPakFolderAttribute : kPakFileAttribute);
  Put64(out, node.lastWriteTime);
  Put64(out, node.lastWriteTime);
  Put64(out, node.lastWriteTime);
  out.append(node.name);
  out.push_back('\0');
  for (const Node& child : node.children) Serialise(child, out);
}

std::string PakWriter::Finish() const {
  std::string directory;
  // The root itself gets no record; its child count goes into the directory header instead.
  for (const Node& child : m_root.children) Serialise(child, directory);
  std::string compressed(deflateBound(nullptr, static_cast<uLong>(directory.size())) + 16, '\0');
  ZlibStream z(0);
  z.BeginDeflate(m_level);
  z.SetOutput(compressed.data(), compressed.size());
  z.AddInput(directory.data(), directory.size());
  z.Feed(Z_FINISH);
  compressed.resize(z.OutputCount());

  std::string out;
  out.reserve(kPakHeaderSize + kPakDirectoryHeaderSize + compressed.size() + m_data.size());
  // Four bytes are taken from the literal, so its terminating zero becomes the last byte of the
  // magic.
  out.append("PAK", 4);
  Put16(out, kPakHeaderSize);
  Put32(out, 0);
  Put16(out, 0);  // version
  Put32(out, 0);
  Put32(out, kPakDirectoryHeaderSize);
  Put32(out, 0);
  Put32(out, static_cast<DWORD>(m_root.children.size()));
  Put32(out, static_cast<DWORD>(directory.size()));
  Put32(out, static_cast<DWORD>(compressed.size()));
  Put32(out, 0);
  // Nothing may come between these two: readers find the data area by adding the compressed size
  // to the directory start.
  out.append(compressed);
  out.append(m_data);
  return out;
}
