// Whole-file access over loose files and the archive set: a loose file beside
// the executable overrides an archive entry of the same path. Also the two
// writers: a direct one and a crash-safe one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/base/win_types.h"
#include "platform/files/missing_files.h"
#include "platform/files/pak_archive.h"
#include "platform/files/win_file.h"

// Finds a file: a relative path is looked for first as a loose file below the
// executable's folder (find->name is then that built path, *inArchive 0), then
// in the archives (*inArchive 1). A data file found missing is remembered
// (see below) and not looked for again; so is one found, for a question of
// existence alone (find and inArchive null), as a path's fallback asks.
bool StatFileW(const wchar_t* path, ArchiveFindData* find, int* inArchive);
// The same for a CP932 path.
bool FileExists(const char* path, ArchiveFindDataA* find, int* inArchive);

// Loads a whole file, or its first `limit` bytes when limit is not 0, into a
// LocalAlloc block (freed with LocalFree) with 4 zero bytes behind the data.
// *outSize receives the count read. Null (logged) when the file is missing or
// cannot be read; never a block with part of the data. A data file found
// missing is logged once.
void* LoadFileW(const wchar_t* path, DWORD* outSize, DWORD limit);
void* LoadFileA(const char* path, DWORD* outSize, DWORD limit);

// The name an author knows a data file by: the loose file's path on the disk
// when one is read (beside the executable, it overrides an archive entry of
// the same path), else the path below the data folder, which is the archive
// member's (a path outside the data folder is given as it is).
std::string DataFileName(const char* path);

// The path below the data folder as the game wrote it ("bmp\visual\a.png"),
// or the path itself when it lies outside that folder.
std::string DataFolderRelative(const char* path);

// What a load that misses does: logs "File not found." (once a path, as a
// load does), or notes the miss in the open journal.
void ReportMissingFile(const char* path);

// Game data asked for again and again (a picture of every frame, a path
// whose first form is tried before its fallback) that is missing: the first
// look-up that misses remembers it (a path relative to, or inside, the data
// folder, once every archive is indexed), and later look-ups and loads fail
// at once without asking the disk or the archives (the first load logs it,
// no later one), until the data is read afresh: the list starts over once
// archives are mounted or unmounted, the data folder is pointed elsewhere or
// the path cache is dropped (host::fs::clear_path_cache). Only the data
// folder is remembered: saves and settings may be written at any moment.
void RememberMissingFile(const char* path);
bool IsKnownMissingFile(const char* path);
void ForgetMissingFiles();

// Receives the open file and returns true when it wrote everything.
using FileWriter = std::function<bool(WinFile&)>;

// Writes straight into the file (made with missing folders). False when it
// cannot be opened or the writer is empty, fails or throws.
bool WriteFileDirect(const wchar_t* path, const FileWriter& writer, bool flush);
// Writes crash-safely: the target is replaced whole (every byte checked
// written and synced before the rename) or left as it was.
bool WriteFileSafelyWith(const wchar_t* path, const FileWriter& writer, bool flush);
bool WriteFileSafely(const wchar_t* path, const void* data, DWORD size, bool flush);
