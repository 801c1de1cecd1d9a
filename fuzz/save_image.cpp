// Slot files come from the save folder, where anything may stand: the reader
// must refuse what does not fit (never reading past it) and take whole what
// it accepts, so that writing the record again reads back the same parts.
// An input that begins with "ZF" is a whole slot file, any other a record
// image as the file unpacks to.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_roots.h"
#include "scenario/save/SaveRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  const std::span<const std::uint8_t> input(data, size);
  Script::SaveRecord record;
  std::string why;
  const bool packed = size >= 2 && data[0] == 'Z' && data[1] == 'F';
  const bool read = packed ? Script::DecodeSaveFile(input, record, &why) : Script::ParseSaveImage(input, record, &why);
  if (!read) {
    if (why.empty() || !record.body.empty() || !record.replay.empty()) __builtin_trap();
    return 0;
  }
  Script::ReplayPart part;
  if (!Script::ParseReplayPart(record.replay, part)) __builtin_trap();
  // The chunk and the game data part lie inside the body.
  const auto chunk = Script::ScriptChunkOf(record);
  const auto rest = Script::GameDataPartOf(record);
  if (chunk.size() + rest.size() > record.body.size()) __builtin_trap();
  Script::SaveRecord again;
  if (!Script::ParseSaveImage(Script::BuildSaveImage(record), again)) __builtin_trap();
  if (again.body != record.body || again.replay != record.replay) __builtin_trap();
  return 0;
}
