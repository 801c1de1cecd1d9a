// Windows-shaped path texts in CP932, as the articulated project cache keys
// and joins them. Every walk steps over double-byte characters whole, so a
// trail byte 0x5C is never taken for a separator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace articulated::path {

// The longest path handled; a longer one is refused by the callers.
inline constexpr std::size_t kMaxPath = 32767;

bool IsRelative(std::string_view path);
// Separators become '\'; "." components go and ".." takes back the one
// before it (never the root); a trailing separator stays.
std::string Canonicalize(std::string_view path);
// The file joined below the folder (a relative file), or the file itself
// (an absolute one), canonical.
std::string Combine(std::string_view folder, std::string_view file);
// Up to and with the last separator; "" when there is none.
std::string_view FolderOf(std::string_view path);
// After the last separator (the whole path when there is none).
std::string_view FileNameOf(std::string_view path);
// Without the extension of its file name (from its last '.').
std::string_view RemoveExtension(std::string_view path);

}  // namespace articulated::path
