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
  for (const char* p = path + PathFolderEnd(path); *p; p = host::text::next_char(p))
    if (*p == '.') dot = static_cast<std::size_t>(p - path);
  if (dot != std::string::npos) out.resize(dot);
  return out;
}

bool PathStaysInside(const std::string& path) {
  if (path.empty() || path[0] == '\\' || path[0] == '/' || path.find(':') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}
