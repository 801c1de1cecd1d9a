/*
 * Walks paths by whole characters, so a double-byte trail byte is never mistaken for a folder mark
 * or dot.
 */
#include "field/field_path.h"

#include "host/text/text.h"

std::size_t PathFolderEnd(const char* path) {
  std::size_t end = 0;
  for (const char* p = path; *p; p = host::text::next_char(p))
    if (*p == '\\' || *p == '/' || *p == ':') end = static_cast<std::size_t>(p - path) + 1;
  return end;
}

std::string PathWithoutExtension(const char* path) {
  std::string out = path;
  std::size_t dot = std::string::npos;
  // Starting after the folder leaves "a.b/c" whole.
  for (const char* p = path + PathFolderEnd(path); *p; p = host::text::next_char(p))
    if (*p == '.') dot = static_cast<std::size_t>(p - path);
  if (dot != std::string::npos) out.resize(dot);
  return out;
}
