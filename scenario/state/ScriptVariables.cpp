// The script variable stores and the memory variable names.
#include "scenario/state/ScriptVariables.h"

#include <algorithm>
#include <cstring>

#include "base/log_print.h"
#include "platform/files/little_endian.h"

namespace Script {
namespace {

// Variables() hands out this very map, so its entries can also change without passing through the
// setters below.
VariableStore g_variables;
std::map<std::string, std::int32_t, std::less<>> g_globals;
std::vector<std::string> g_memory_names;

constexpr std::uint8_t kChunkTag[4] = {'S', 'C', 'R', ' '};
// Tag, version and size take four bytes each, so the size is read at offset 8 and the entries
// begin at 12.
constexpr std::size_t kChunkHeader = 12;

const char* NameOf(const char* name) { return name ? name : ""; }

const VariableCell* Find(const char* name) {
  const auto it = g_variables.find(std::string_view(NameOf(name)));
  return it == g_variables.end() ? nullptr : &it->second;
}

// Finds the cell or adds a zeroed one, so writing a name also creates it. Reads go through Find
// instead, which adds nothing.
VariableCell& Cell(const char* name) {
  const std::string_view key(NameOf(name));
  auto it = g_variables.find(key);
  if (it == g_variables.end()) it = g_variables.emplace(std::string(key), 0).first;
  return it->second;
}

// Copies the bytes out, because reading the 64-bit cell through a pointer to another type would
// break the aliasing rules. The caller keeps offset plus the size of T within the cell's 8 bytes.
template <class T>
T View(const VariableCell& cell, std::size_t offset = 0) {
  T value;
  std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&cell) + offset, sizeof value);
  return value;
}

template <class T>
void Write(VariableCell& cell, T value, std::size_t offset = 0) {
  std::memcpy(reinterpret_cast<std::uint8_t*>(&cell) + offset, &value, sizeof value);
}

// Walks the entries of a chunk: calls visit(name, offset of the cell) for
// each; false when the chunk is not one or an entry runs past its end.
template <class Bytes, class Visit>
bool ForEachEntry(Bytes chunk, const char* op, Visit visit) {
  // The length is tested first, so the tag and the size are read only from bytes that exist.
  if (chunk.size() < kChunkHeader || std::memcmp(chunk.data(), kChunkTag, 4) != 0) return false;
  const std::size_t size = Read32(chunk.data() + 8);
  // The size counts the header too: 12 is a valid chunk without entries, and bytes beyond the size
  // are ignored.
  if (size < kChunkHeader || size > chunk.size()) {
    print_log("%s: error: chunk size %zu does not fit in %zu bytes", op, size, chunk.size());
    return false;
  }
  std::size_t pos = kChunkHeader;
  while (pos < size) {
    const auto* begin = chunk.data() + pos;
    const auto* end = chunk.data() + size;
    const auto* zero = std::find(begin, end, std::uint8_t{0});
    const std::size_t cell = static_cast<std::size_t>(zero - chunk.data()) + 1;
    // A name "AB" at 12 has its zero at 14, its cell at 15 and the next entry at 23; a size of 22
    // would cut the cell and fails here.
    if (zero == end || cell + sizeof(VariableCell) > size) {
      print_log("%s: error: broken entry at offset %zu", op, pos);
      return false;
    }
    visit(std::string_view(reinterpret_cast<const char*>(begin), zero - begin), cell);
    pos = cell + sizeof(VariableCell);
  }
  return true;
}

}  // namespace

// Reads the first half as it stands, without converting. A missing name gives 0 just as a stored 0
// does; HasVar tells them apart.
std::int32_t GetVar(const char* name) {
  const VariableCell* cell = Find(name);
  return cell ? View<std::int32_t>(*cell) : 0;
}

double GetVarF(const char* name) {
  const VariableCell* cell = Find(name);
  return cell ? View<double>(*cell) : 0.0;
}

std::pair<std::int32_t, std::int32_t> GetVarPair(const char* name) {
  const VariableCell* cell = Find(name);
  if (!cell) return {0, 0};
  return {View<std::int32_t>(*cell, 0), View<std::int32_t>(*cell, 4)};
}

// Goes through the pair to zero the second half too, so nothing of an earlier real or pair stays
// in the cell.
void SetVar(const char* name, std::int32_t value) { SetVarPair(name, value, 0); }

void SetVarF(const char* name, double value) { Write(Cell(name), value); }

void SetVarPair(const char* name, std::int32_t first, std::int32_t second) {
  VariableCell& cell = Cell(name);
  Write(cell, first, 0);
  Write(cell, second, 4);
}

bool HasVar(const char* name) { return Find(name) != nullptr; }

void EraseVar(const char* name) {
  const auto it = g_variables.find(std::string_view(NameOf(name)));
  if (it != g_variables.end()) g_variables.erase(it);
}

void ClearVariables() { g_variables.clear(); }

VariableStore& Variables() { return g_variables; }

void InitGlobalVar() { g_globals.clear(); }

std::int32_t GetGlobalVar(const char* name) {
  const auto it = g_globals.find(std::string_view(NameOf(name)));
  return it == g_globals.end() ? 0 : it->second;
}

void SetGlobalVar(const char* name, std::int32_t value) {
  const std::string_view key(NameOf(name));
  const auto it = g_globals.find(key);
  if (it == g_globals.end()) {
    g_globals.emplace(std::string(key), value);
  } else {
    it->second = value;
  }
}

bool HasGlobalVar(const char* name) {
  return g_globals.find(std::string_view(NameOf(name))) != g_globals.end();
}

void AddMemoryVariableName(const char* name) {
  const std::string_view key(NameOf(name));
  if (std::find(g_memory_names.begin(), g_memory_names.end(), key) == g_memory_names.end()) {
    g_memory_names.emplace_back(key);
  }
}

const std::vector<std::string>& MemoryVarNames() { return g_memory_names; }

// Calling this again changes nothing, since names already listed are skipped.
void RegisterSystemMemoryVars() {
  for (const char* name : {"SystemFlag", "CompleteFlag", "MazeClear", "MazeID"}) {
    AddMemoryVariableName(name);
  }
}

bool ReadStoreChunk(VariableStore& store, std::span<const std::uint8_t> chunk) {
  store.clear();
  const bool ok = ForEachEntry(chunk, "ReadStoreChunk", [&](std::string_view name, std::size_t at) {
    VariableCell cell;
    // Copied bytewise because a cell follows a name of any length and may stand at an unaligned
    // address.
    std::memcpy(&cell, chunk.data() + at, sizeof cell);
    store.emplace(std::string(name), cell);  // the first of two equal names stays
  });
  // Entries ahead of a broken one are already in the store by now, so they are dropped again.
  if (!ok) store.clear();
  return ok;
}

bool UpdateStoreChunk(std::span<std::uint8_t> chunk, const VariableStore* store) {
  if (!store) return false;
  // Check the whole chunk first, so that a broken one is left as it was.
  if (!ForEachEntry(std::span<const std::uint8_t>(chunk), "UpdateStoreChunk",
                    [](std::string_view, std::size_t) {})) {
    return false;
  }
  // This second walk takes the same path as the check: only cell bytes are overwritten, never
  // names or the size that steer it. Its result therefore needs no test.
  ForEachEntry(chunk, "UpdateStoreChunk", [&](std::string_view name, std::size_t at) {
    const auto it = store->find(name);
    // An entry whose name the store lacks keeps its old cell.
    if (it != store->end()) std::memcpy(chunk.data() + at, &it->second, sizeof it->second);
  });
  return true;
}

}  // namespace Script
