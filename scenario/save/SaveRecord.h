// The save record: what a save point keeps of the game (a header naming the
// save and where it resumes, the body with the script chunk and the game data
// part, the replay part) and its slot file, one "ZF" block of the record
// image. Reading checks every size and offset against the bytes it holds.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"

namespace Script {

static_assert(std::endian::native == std::endian::little, "save files hold little-endian numbers");

// The header, as it stands at the start of a slot file.
struct SaveHeader {
  std::uint32_t size = 208;  // in a file: the length of the whole record image
  std::uint32_t version = 5;
  std::uint32_t marker = 0;  // kSavePointMarker once built at a save point
  std::uint32_t programVersion = 0;  // major << 24 | minor << 16 | third
  char productTag[64] = {};
  char saveName[64] = {};
  char scriptName[32] = {};
  char label[32] = {};
};
static_assert(sizeof(SaveHeader) == 208, "the header is stored byte for byte");

inline constexpr std::uint32_t kSaveHeaderSize = 208;
inline constexpr std::uint32_t kSaveVersion = 5;
inline constexpr std::uint32_t kSavePointMarker = 0xFFFFFFFFu;
inline constexpr const char* kSaveProductTag = "solmarch_21";
// The smallest image: the header and the body length.
inline constexpr std::size_t kSaveImageMinimum = kSaveHeaderSize + 4;
// The capacity the body keeps between save points.
inline constexpr std::size_t kSaveBodyReserve = 2048;

// Where one part of the body begins and how long it is (kept in memory only).
struct SaveChunk {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct SaveRecord {
  SaveHeader header;
  std::vector<std::uint8_t> body;
  std::vector<SaveChunk> chunks;
  std::vector<std::uint8_t> replay;
};

// The replay part: the pages to replay after a load and the choices made
// since the save point.
struct ReplayPart {
  std::int32_t pageCount = 0;
  std::vector<ChoiceAnswer> choices;
};

// A header text up to its NUL (or the field's end when it has none).
template <std::size_t N>
std::string_view HeaderText(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::string_view(field, n);
}
// Copies the text into the field, cut to at most its size - 1 bytes without
// splitting a double-byte character, NUL-terminated, the rest zero.
void SetHeaderText(std::span<char> field, std::string_view text);

// The packed version of the running program (0 without a version record).
std::uint32_t PackedProgramVersion();

// The record image: header (its size field the image length), body length,
// body, replay length, replay part.
std::vector<std::uint8_t> BuildSaveImage(const SaveRecord& record);
// Reads an image into `record` (reset first). False, with the reason in
// `why`, for an image shorter than the header and body length, or a body,
// replay part or choice list that runs past the bytes it has.
bool ParseSaveImage(std::span<const std::uint8_t> image, SaveRecord& record, std::string* why = nullptr);

// The body's first part, the script chunk: "SCR ", version 1, its length,
// then every variable in name order (name, NUL, 8 value bytes); the chunk
// table then names it alone.
void BuildScriptChunk(SaveRecord& record, const VariableStore& store);

std::vector<std::uint8_t> BuildReplayPart(const ReplayPart& part);
// False for a part shorter than its fixed fields or whose choice count needs
// more bytes than it holds. An empty part reads as no pages and no choices.
bool ParseReplayPart(std::span<const std::uint8_t> bytes, ReplayPart& part);

// The slot file: the image packed into one "ZF" block and written
// crash-safely (the old file stays whole on any failure).
bool WriteSaveRecord(const std::wstring& path, const SaveRecord& record);
// The same slot file written over each path in one crash-safe write; how
// many of them, from the first on, were written.
std::size_t WriteSaveRecordCopies(const std::vector<std::wstring>& paths, const SaveRecord& record);
// Reads and checks a slot file; a missing, short, unpackable or damaged file
// gives false (logged, the record left fresh).
bool ReadSaveRecord(const std::wstring& path, SaveRecord& record);
// Unpacks a slot file's bytes and parses the image (the reader's checks
// without the file).
bool DecodeSaveFile(std::span<const std::uint8_t> file, SaveRecord& record, std::string* why = nullptr);
// Reads and decodes a slot file without a log line; the reason in `why`.
bool LoadSaveFile(const std::wstring& path, SaveRecord& record, std::string* why);
// How much of a slot file's start is read for its header: the packed header
// comes out of the first few hundred bytes of any deflate stream.
inline constexpr std::size_t kSaveHeadReadBytes = 64 * 1024;
// Reads only the header of a slot file (the first bytes of its image
// unpacked, however large the whole), without a log line; false with the
// reason in `why` when the file is missing, short or its start does not unpack.
bool ReadSaveHeader(const std::wstring& path, SaveHeader& header, std::string* why);

void CopySaveRecord(SaveRecord& target, const SaveRecord& source);

// The "SCR " chunk of a record's body (the first chunk; its length field
// bounds it) and the game data part after it. Empty spans when the body does
// not begin with a whole chunk.
std::span<const std::uint8_t> ScriptChunkOf(const SaveRecord& record);
std::span<const std::uint8_t> GameDataPartOf(const SaveRecord& record);

}  // namespace Script
