// The program-wide script variables: the variable store shared by scenario,
// camp, battle, title and saves; the global store that lives for one run; and
// the names of the memory variables whose values all saves share.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Script {

// Names in byte order; each value is an 8-byte cell with three views: integer
// (first 4 bytes, signed), real (all 8 bytes as a double) and pair (two signed
// 32-bit halves, first half first). Cells are kept as the bytes in memory
// order, so the views match the stored chunk.
using VariableCell = std::uint64_t;
using VariableStore = std::map<std::string, VariableCell, std::less<>>;

// The variable store (null names read as the empty name).
std::int32_t GetVar(const char* name);
double GetVarF(const char* name);
inline double GetVarReal(const char* name) { return GetVarF(name); }
std::pair<std::int32_t, std::int32_t> GetVarPair(const char* name);
void SetVar(const char* name, std::int32_t value);
void SetVarF(const char* name, double value);
void SetVarPair(const char* name, std::int32_t first, std::int32_t second);
bool HasVar(const char* name);
void EraseVar(const char* name);
void ClearVariables();
VariableStore& Variables();

// The global store: integer view only; emptied by InitGlobalVar and program end.
void InitGlobalVar();
std::int32_t GetGlobalVar(const char* name);
void SetGlobalVar(const char* name, std::int32_t value);
bool HasGlobalVar(const char* name);

// Memory variable names, in registration order without duplicates.
void AddMemoryVariableName(const char* name);
const std::vector<std::string>& MemoryVarNames();
// The names every start of the script host registers.
void RegisterSystemMemoryVars();

// The "SCR " chunk: "SCR ", version (1), total size from the chunk's first
// byte, then entries {name, zero byte, 8 cell bytes} up to that size.
// Empties `store` and fills it from the chunk (the first of two equal names
// wins); false, with `store` left empty, for a chunk that is not one or does
// not fit in its bytes.
bool ReadStoreChunk(VariableStore& store, std::span<const std::uint8_t> chunk);
// Writes over each entry of the chunk whose name is in `store` the store's
// cell; no entry is added or removed. False for a missing store or a chunk
// that is not one or does not fit (nothing is changed then).
bool UpdateStoreChunk(std::span<std::uint8_t> chunk, const VariableStore* store);

}  // namespace Script
