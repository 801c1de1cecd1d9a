// The "PAK" archive format: headers, the deflated directory of pre-order
// records, and the stored entries. Everything read from an archive is checked
// here against the bytes present before any of it is used, so the archive set
// and the data tool share one set of checks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/base/win_types.h"

constexpr std::size_t kPakHeaderSize = 16;
constexpr std::size_t kPakDirectoryHeaderSize = 24;
constexpr std::size_t kPakRecordFixedSize = 52;
constexpr DWORD kPakFolderAttribute = 0x10;     // FILE_ATTRIBUTE_DIRECTORY
constexpr DWORD kPakFileAttribute = 0x20;       // FILE_ATTRIBUTE_ARCHIVE, what a writer stores for files
constexpr std::size_t kPakChunkSize = 65536;    // entries are read and inflated in chunks of this size
constexpr int kPakMaxDepth = 64;                // deeper nesting marks a damaged directory

// The 16-byte file header as read.
struct PakHeader {
  BYTE raw[kPakHeaderSize] = {};
  WORD HeaderSize() const;  // file offset of the directory header
  WORD Version() const;
};

// The 24-byte directory header as read.
struct PakDirectoryHeader {
  BYTE raw[kPakDirectoryHeaderSize] = {};
  DWORD DirectoryOffset() const;  // relative to the directory header
  DWORD RootCount() const;
  DWORD DirectorySize() const;    // inflated
  DWORD CompressedSize() const;
};

// One directory record; the name points into the inflated directory.
struct PakRecord {
  ULONGLONG dataOffset = 0;    // relative to the data area
  ULONGLONG size = 0;          // inflated size of a file; child count of a folder
  ULONGLONG storedSize = 0;    // deflated bytes (low 32 bits used)
  DWORD attributes = 0;
  ULONGLONG creationTime = 0;  // FILETIME values
  ULONGLONG lastAccessTime = 0;
  ULONGLONG lastWriteTime = 0;
  std::string_view name;       // CP932, no separators
  bool IsFolder() const { return (attributes & kPakFolderAttribute) != 0; }
  DWORD StoredBytes() const { return static_cast<DWORD>(storedSize); }
};

// Checks magic and version. On failure, error says why.
bool PakCheckHeader(const PakHeader& header, std::string& error);
// Checks that the directory and the data area start lie inside a file of
// fileSize bytes and that the recorded sizes are plausible.
bool PakCheckDirectoryHeader(const PakHeader& header, const PakDirectoryHeader& dir,
                             ULONGLONG fileSize, std::string& error);
// File offsets derived from the two headers.
ULONGLONG PakDirectoryStart(const PakHeader& header, const PakDirectoryHeader& dir);
ULONGLONG PakDataAreaStart(const PakHeader& header, const PakDirectoryHeader& dir);

// Inflates the compressed directory; it must inflate to exactly `size` bytes.
bool PakInflateDirectory(const BYTE* compressed, std::size_t compressedSize, DWORD size,
                         std::vector<BYTE>& out, std::string& error);

// Called for each record in pre-order; false ends the walk.
using PakRecordVisitor = std::function<bool(const PakRecord&)>;

// Walks the inflated directory. Every record, name (one CP932 component),
// child count and nesting depth must fit the bytes present and every file's
// stored bytes must lie inside a data area of dataAreaSize bytes. Each record
// is checked before `visit` (may be empty) sees it; a caller that must refuse
// a damaged directory whole walks once without a visitor first.
bool PakParseDirectory(const BYTE* dir, std::size_t size, ULONGLONG rootCount,
                       ULONGLONG dataAreaSize, const PakRecordVisitor& visit, std::string& error);

// Reads up to count stored bytes into buffer; false on a short read.
using PakChunkReader = std::function<bool(BYTE* buffer, DWORD count)>;

// Inflates the first `want` bytes of a file entry into out, pulling stored
// bytes through `read` in chunks of kPakChunkSize into chunkBuffer. Fails on
// a read error or when the stream ends or breaks before `want` bytes came out.
bool PakInflateEntry(const PakRecord& record, BYTE* out, std::size_t want, BYTE* chunkBuffer,
                     const PakChunkReader& read, std::string& error);

// Inflates a whole file entry whose storedSize stored bytes are all in
// memory: out takes exactly record.size bytes. Decodes in one pass (much
// faster than the chunked stream); a stream it refuses goes through the
// chunked inflate, whose verdict and error stand.
bool PakInflateWhole(const PakRecord& record, const BYTE* stored, BYTE* out, std::string& error);

// A whole archive held in memory: used by the data tool.
class PakImage {
 public:
  struct File {
    std::string path;  // CP932 components joined with '\'
    const PakRecord* record;
  };
  bool Open(std::string_view bytes, std::string& error);
  const std::vector<File>& Files() const { return m_files; }
  const std::vector<std::string>& Folders() const { return m_folders; }
  bool Read(const PakRecord& record, std::string& out, std::string& error) const;

 private:
  std::string_view m_bytes;
  ULONGLONG m_dataStart = 0;
  std::vector<BYTE> m_directory;
  std::vector<PakRecord> m_records;
  std::vector<File> m_files;
  std::vector<std::string> m_folders;  // every folder path, also empty ones
};

// Builds archives. Paths are CP932 with '\' between components; missing
// folders are made. Entries are deflated as they are added.
class PakWriter {
 public:
  explicit PakWriter(int level = -1) : m_level(level) {}
  bool AddFolder(std::string_view path, ULONGLONG lastWriteTime = 0);
  bool AddFile(std::string_view path, const void* data, std::size_t size,
               ULONGLONG lastWriteTime = 0);
  // The complete archive file.
  std::string Finish() const;
  ULONGLONG DataSize() const { return m_data.size(); }

 private:
  struct Node {
    std::string name;
    bool folder = false;
    ULONGLONG dataOffset = 0, size = 0, storedSize = 0, lastWriteTime = 0;
    std::vector<Node> children;
    std::unordered_map<std::string, std::size_t> index;  // folded name -> child
  };
  Node* Walk(std::string_view path, bool makeLast, bool lastIsFolder, ULONGLONG time);
  void Serialise(const Node& node, std::string& out) const;

  int m_level;
  Node m_root;
  std::string m_data;
};

// Splits a CP932 path at '\' characters (never at a 0x5C trail byte).
std::vector<std::string_view> PakSplitPath(std::string_view path);
