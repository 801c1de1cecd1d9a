/*
 * Turns save records into slot files and back. Writing goes from the record to one flat image,
 * then to a packed block, then to the save disk; reading runs the same steps in reverse and checks
 * each length before it is used. The script chunk has to be built before game data is appended,
 * because building it empties the body. Readers reset their output first and, except for
 * ReadSaveRecord, which logs, hand the reason for a failure back to the caller.
 */
#include "scenario/save/SaveRecord.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "platform/files/compressed_block.h"
#include "platform/files/file_access.h"
#include "platform/files/little_endian.h"
#include "platform/files/local_memory.h"
#include "scenario/save/SaveDisk.h"

namespace Script {

namespace {

// Grows the vector first and then writes into the new last four bytes, so it also works on an
// empty vector.
void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.resize(out.size() + 4);
  Write32(out.data() + out.size() - 4, v);
}

// Gives false so that a failed check can store its reason and leave in a single return; callers
// that do not want the reason pass null.
bool Refuse(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

// LocalAlloc blocks of the file layer, freed when the holder goes.
struct LocalFreer {
  void operator()(void* block) const { LocalFree(block); }
};
using LocalBlock = std::unique_ptr<void, LocalFreer>;

std::string Quoted(const std::wstring& path) { return host::text::wide_to_cp932(path); }

}  // namespace

void SetHeaderText(std::span<char> field, std::string_view text) {
  if (field.empty()) return;
  // Clearing the whole field supplies the terminating NUL and removes the tail of a longer earlier
  // text. A 64-byte field takes at most 63 bytes of text.
  std::fill(field.begin(), field.end(), '\0');
  const std::size_t n = host::text::cut_at_boundary(text, field.size() - 1);
  std::memcpy(field.data(), text.data(), n);
}

std::uint32_t PackedProgramVersion() {
  const VS_FIXEDFILEINFO* info = GetProgramVersion();
  if (!info) return 0;
  const std::uint32_t major = HIWORD(info->dwProductVersionMS) & 0xFFu;
  const std::uint32_t minor = LOWORD(info->dwProductVersionMS) & 0xFFu;
  const std::uint32_t third = HIWORD(info->dwProductVersionLS);
  return major << 24 | minor << 16 | third;
}

std::vector<std::uint8_t> BuildSaveImage(const SaveRecord& record) {
  std::vector<std::uint8_t> image;
  image.reserve(kSaveImageMinimum + record.body.size() + 4 + record.replay.size());
  const auto* header = reinterpret_cast<const std::uint8_t*>(&record.header);
  image.insert(image.end(), header, header + kSaveHeaderSize);
  AppendU32(image, static_cast<std::uint32_t>(record.body.size()));
  image.insert(image.end(), record.body.begin(), record.body.end());
  AppendU32(image, static_cast<std::uint32_t>(record.replay.size()));
  image.insert(image.end(), record.replay.begin(), record.replay.end());
  // The total is known only now, so the size field is patched in the image; the record's own
  // header stays unchanged. A 100-byte body without replay gives 208 + 4 + 100 + 4 = 316. The
  // chunk table is not stored.
  const std::uint32_t size = static_cast<std::uint32_t>(image.size());
  std::memcpy(image.data(), &size, 4);
  return image;
}

bool ParseSaveImage(std::span<const std::uint8_t> image, SaveRecord& record, std::string* why) {
  record = SaveRecord{};
  record.body.reserve(kSaveBodyReserve);
  if (image.size() < kSaveImageMinimum) return Refuse(why, "the image is shorter than its header");
  std::memcpy(&record.header, image.data(), kSaveHeaderSize);
  const std::size_t bodyLength = Read32(image.data() + kSaveHeaderSize);
  std::size_t at = kSaveImageMinimum;
  // Compares with the bytes that are left instead of adding to the offset, so a huge length cannot
  // wrap around and pass. The minimum size check above keeps the subtraction from going below
  // zero.
  if (bodyLength > image.size() - at) {
    record = SaveRecord{};
    return Refuse(why, "the body runs past the image");
  }
  record.body.assign(image.begin() + static_cast<std::ptrdiff_t>(at),
                     image.begin() + static_cast<std::ptrdiff_t>(at + bodyLength));
  at += bodyLength;
  // Images before version 2 carry no replay part.
  if (record.header.version >= 2 && at < image.size()) {
    if (image.size() - at < 4) {
      record = SaveRecord{};
      return Refuse(why, "the replay length is cut off");
    }
    const std::size_t replayLength = Read32(image.data() + at);
    at += 4;
    if (replayLength > image.size() - at) {
      record = SaveRecord{};
      return Refuse(why, "the replay part runs past the image");
    }
    record.replay.assign(image.begin() + static_cast<std::ptrdiff_t>(at),
                         image.begin() + static_cast<std::ptrdiff_t>(at + replayLength));
    // Parsed only to check it; the record keeps the raw bytes, and whoever needs the choices
    // parses them again.
    ReplayPart part;
    if (!ParseReplayPart(record.replay, part)) {
      record = SaveRecord{};
      return Refuse(why, "the replay part is damaged");
    }
  }
  return true;
}

void BuildScriptChunk(SaveRecord& record, const VariableStore& store) {
  // Clearing drops any game data part from the last save point as well, so that part must be
  // appended after this call.
  record.body.clear();
  record.chunks.clear();
  record.body.reserve(kSaveBodyReserve);
  static constexpr std::uint8_t kTag[4] = {'S', 'C', 'R', ' '};
  record.body.insert(record.body.end(), kTag, kTag + 4);
  AppendU32(record.body, 1);
  // Holds the place of the chunk length at offset 8, which is overwritten once the variables are
  // in. One variable named "abc" gives 12 + 3 + 1 + 8 = 24.
  AppendU32(record.body, 12);
  for (const auto& [name, cell] : store) {
    record.body.insert(record.body.end(), name.begin(), name.end());
    record.body.push_back(0);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&cell);
    record.body.insert(record.body.end(), bytes, bytes + sizeof cell);
  }
  const std::uint32_t length = static_cast<std::uint32_t>(record.body.size());
  std::memcpy(record.body.data() + 8, &length, 4);
  record.chunks.push_back({0, length});
}

std::vector<std::uint8_t> BuildReplayPart(const ReplayPart& part) {
  std::vector<std::uint8_t> bytes;
  // Three fixed numbers take 12 bytes and each choice 8, so two choices make 28 bytes.
  // ParseReplayPart reads the same layout.
  bytes.reserve(12 + part.choices.size() * 8);
  AppendU32(bytes, 1);
  AppendU32(bytes, static_cast<std::uint32_t>(part.pageCount));
  AppendU32(bytes, static_cast<std::uint32_t>(part.choices.size()));
  for (const ChoiceAnswer& c : part.choices) {
    AppendU32(bytes, static_cast<std::uint32_t>(c.result));
    AppendU32(bytes, static_cast<std::uint32_t>(c.code));
  }
  return bytes;
}

bool ParseReplayPart(std::span<const std::uint8_t> bytes, ReplayPart& part) {
  part = ReplayPart{};
  if (bytes.empty()) return true;
  if (bytes.size() < 12) return false;
  const std::size_t count = Read32(bytes.data() + 8);
  // Divides the bytes that are left instead of multiplying the count, so a huge count cannot
  // overflow, and it is refused before resize allocates for it. With 28 bytes, (28 - 12) / 8
  // allows up to 2 choices.
  if (count > (bytes.size() - 12) / 8) return false;
  part.pageCount = static_cast<std::int32_t>(Read32(bytes.data() + 4));
  part.choices.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    part.choices[i].result = static_cast<std::int32_t>(Read32(bytes.data() + 12 + i * 8));
    part.choices[i].code = static_cast<std::int32_t>(Read32(bytes.data() + 16 + i * 8));
  }
  return true;
}

std::size_t WriteSaveRecordCopies(const std::vector<std::wstring>& paths, const SaveRecord& record) {
  if (paths.empty()) return 0;
  const std::vector<std::uint8_t> image = BuildSaveImage(record);
  DWORD packedSize = 0;
  // Packed once for all the paths, so the copies are byte for byte the same. The holder frees the
  // block on each way out.
  const LocalBlock packed(CompressZF(-1, image.data(), static_cast<DWORD>(image.size()), &packedSize));
  if (!packed) {
    print_log("WriteSaveRecord: cannot pack the record for \"%s\"", Quoted(paths.front()).c_str());
    return 0;
  }
  const std::size_t written = GetSaveDisk().WriteCopies(paths, packed.get(), packedSize);
  // The files after the first one not written were not tried: one line.
  if (written < paths.size()) print_log("WriteSaveRecord: cannot write \"%s\"", Quoted(paths[written]).c_str());
  return written;
}

bool WriteSaveRecord(const std::wstring& path, const SaveRecord& record) {
  return WriteSaveRecordCopies({path}, record) == 1;
}

bool DecodeSaveFile(std::span<const std::uint8_t> file, SaveRecord& record, std::string* why) {
  record = SaveRecord{};
  // Reserved at once so that a record left fresh by a failure still has the body's usual capacity.
  record.body.reserve(kSaveBodyReserve);
  if (file.size() < 12) return Refuse(why, "the file is shorter than a packed block");
  DWORD size = 0;
  const LocalBlock image(UncompressZF(file.data(), static_cast<DWORD>(file.size()), &size));
  if (!image) return Refuse(why, "the block does not unpack");
  return ParseSaveImage(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(image.get()), size), record,
                        why);
}

bool LoadSaveFile(const std::wstring& path, SaveRecord& record, std::string* why) {
  record = SaveRecord{};
  record.body.reserve(kSaveBodyReserve);
  // Asked first so that an empty slot gets a different reason from a file that exists but cannot
  // be read.
  if (!SaveFileExists(path)) return Refuse(why, "there is no file");
  DWORD size = 0;
  const LocalBlock file(LoadFileW(path.c_str(), &size, 0));
  if (!file) return Refuse(why, "the file cannot be read");
  return DecodeSaveFile(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(file.get()), size), record,
                        why);
}

bool ReadSaveHeader(const std::wstring& path, SaveHeader& header, std::string* why) {
  header = SaveHeader{};
  std::string head;
  if (!host::fs::read_file_head(host::fs::to_disk_path(std::wstring_view(path)), kSaveHeadReadBytes, head))
    return Refuse(why, "the file cannot be read");
  if (head.size() < 12) return Refuse(why, "the file is shorter than a packed block");
  // Room for the header and the body length only, so unpacking stops there. The body and replay
  // part are not checked: a true result does not promise that LoadSaveFile will accept the file.
  std::uint8_t image[kSaveImageMinimum];
  if (!UncompressZFHead(head.data(), static_cast<DWORD>(head.size()), image, sizeof image))
    return Refuse(why, "its header does not unpack");
  std::memcpy(&header, image, kSaveHeaderSize);
  return true;
}

bool ReadSaveRecord(const std::wstring& path, SaveRecord& record) {
  std::string why;
  // The reader that writes a log line; LoadSaveFile stays silent so that its callers can decide
  // what to do with the reason.
  if (LoadSaveFile(path, record, &why)) return true;
  print_log("ReadSaveRecord: \"%s\" cannot be read: %s", Quoted(path).c_str(), why.c_str());
  return false;
}

void CopySaveRecord(SaveRecord& target, const SaveRecord& source) {
  target.header = source.header;
  // assign keeps the target's capacity.
  target.body.assign(source.body.begin(), source.body.end());
  // Chunks hold offsets into the body, not pointers, so they stay right for the copied body.
  target.chunks.assign(source.chunks.begin(), source.chunks.end());
  target.replay.assign(source.replay.begin(), source.replay.end());
}

std::span<const std::uint8_t> ScriptChunkOf(const SaveRecord& record) {
  const std::vector<std::uint8_t>& body = record.body;
  if (body.size() < 12) return {};
  const std::size_t length = Read32(body.data() + 8);
  // A length below 12 would not even cover the chunk's own fields, and one past the body would
  // make the span run over its end. The span points into the record's body and is invalid once
  // that body changes.
  if (length < 12 || length > body.size()) return {};
  return std::span<const std::uint8_t>(body.data(), length);
}

std::span<const std::uint8_t> GameDataPartOf(const SaveRecord& record) {
  const std::span<const std::uint8_t> chunk = ScriptChunkOf(record);
  if (chunk.empty()) return {};
  // With a 300-byte body and a 120-byte chunk this is the 180 bytes from offset 120. A body that
  // ends with its chunk also gives an empty span, so emptiness alone does not mean a damaged body.
  return std::span<const std::uint8_t>(record.body.data() + chunk.size(), record.body.size() - chunk.size());
}

}  // namespace Script
