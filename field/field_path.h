// Path pieces of the field's data files, CP932-aware: a double-byte
// character whose trail byte is a backslash is no folder mark.
#pragma once

#include <cstddef>
#include <string>

// The length of the folder part (up to and including the last '\\', '/' or ':').
std::size_t PathFolderEnd(const char* path);
// The path with the file name's extension (from its last dot) removed.
std::string PathWithoutExtension(const char* path);
