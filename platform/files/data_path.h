// Data files by path-table id: a row gives the base folder, the subfolder and
// name pattern, the default extension and an optional fallback row that is
// tried when the file (loose or in an archive) does not exist.
#pragma once

#include <cstdarg>

#include "host/base/win_types.h"

constexpr int kDataPathSize = 33028;  // characters of every result buffer
// The path table's row of the data folder: "data\%s" with ".dat".
constexpr int kDataPathDataRow = 5;

template <class C>
struct PathTableEntryT {
  INT id;             // a table ends at the first negative id
  INT flag;           // 1 on rows whose files live outside the archives
  INT base;           // 0 executable's folder, 1 program folder, 2 temp, 3 documents
  const C* format;    // printf-style; backslashes make subfolders
  const C* extension; // added when the result has none; may be null
  INT fallback;       // row tried when the file does not exist; -1 for none
};
using PathTableEntry = PathTableEntryT<char>;
using PathTableEntryW = PathTableEntryT<wchar_t>;

extern const PathTableEntry g_DataPathTableA[];
extern const PathTableEntryW g_DataPathTableW[];
// The tables every caller passes; start-up may point them elsewhere.
extern const PathTableEntry* g_PathTableA;
extern const PathTableEntryW* g_PathTableW;

// The path in the calling thread's next of four result buffers: a result
// stays valid until the fourth later call on the same thread.
const char* DataPathA(const PathTableEntry* table, int id, ...);
const wchar_t* DataPathW(const PathTableEntryW* table, int id, ...);
// The same into the caller's buffer of at least kDataPathSize characters.
char* FormatDataPathA(char* output, const PathTableEntry* table, int id, ...);
wchar_t* FormatDataPathW(wchar_t* output, const PathTableEntryW* table, int id, ...);
// The shared resolver: the output, or null (logged) for a missing id.
char* ResolveDataPathA(char* output, const PathTableEntry* table, int id, va_list args);
wchar_t* ResolveDataPathW(wchar_t* output, const PathTableEntryW* table, int id, va_list args);
// The temporary folder, "solmarch_21\", the CP932 name and ".tmp" unless the
// name has an extension.
wchar_t* FormatProductPathW(wchar_t* output, const char* name);
