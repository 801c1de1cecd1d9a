/*
 * Takes path texts apart and puts them back together purely as text, without asking the file
 * system. The walks go forward from the start by whole characters, since the byte before a '\'
 * decides whether it is a separator or half of a character. Combine joins first and leaves the
 * cleaning to Canonicalize. FolderOf, FileNameOf and RemoveExtension return views into the
 * caller's text, which must outlive them.
 */
#include "puppet/articulated/cp932_path.h"

#include <vector>

#include "host/text/text.h"

namespace articulated::path {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The offset of the last separator outside double-byte characters, npos when none.
std::size_t LastSeparator(std::string_view path) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); i += host::text::char_length(path, i)) {
    if (IsSeparator(path[i])) last = i;
  }
  return last;
}

// The root a path keeps whole: "\\" (a share), "X:\" or "\"; "" for a relative path.
std::size_t RootLength(std::string_view path) {
  // Tested before the single separator, which would otherwise match a share with length 1.
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return 2;
  if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  if (!path.empty() && IsSeparator(path[0])) return 1;
  return 0;
}

}  // namespace

bool IsRelative(std::string_view path) { return RootLength(path) == 0; }

std::string Canonicalize(std::string_view path) {
  const std::size_t root_length = RootLength(path);
  std::string root(path.substr(0, root_length));
  for (char& c : root) {
    if (c == '/') c = '\\';
  }
  std::vector<std::string_view> parts;
  std::size_t start = root_length;
  const bool trailing = path.size() > root_length && LastSeparator(path) == path.size() - 1;
  // The round at i == path.size() closes the last component, which has no separator behind it.
  for (std::size_t i = root_length; i <= path.size();) {
    if (i == path.size() || IsSeparator(path[i])) {
      const std::string_view part = path.substr(start, i - start);
      if (part == "..") {
        // With nothing left to take back the ".." is dropped: "a\..\..\b" becomes "b".
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      if (i == path.size()) break;
      start = ++i;
      continue;
    }
    i += host::text::char_length(path, i);
  }
  std::string out = std::move(root);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k != 0) out += '\\';
    out += parts[k];
  }
  // Without the check on parts, "a\..\" would end as the rooted "\" instead of "".
  if (trailing && !parts.empty()) out += '\\';
  return out;
}

std::string Combine(std::string_view folder, std::string_view file) {
  if (!IsRelative(file) || folder.empty()) return Canonicalize(file);
  std::string joined(folder);
  // The last byte alone could be a trail byte, so it must also be the last real separator.
  if (!IsSeparator(joined.back()) || LastSeparator(joined) != joined.size() - 1) joined += '\\';
  joined += file;
  return Canonicalize(joined);
}

std::string_view FolderOf(std::string_view path) {
  const std::size_t last = LastSeparator(path);
  return last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1);
}

std::string_view FileNameOf(std::string_view path) {
  const std::size_t last = LastSeparator(path);
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string_view RemoveExtension(std::string_view path) {
  // Starting at the file name keeps a dot in a folder from counting: "a.b\c" stays whole.
  const std::size_t name_start = path.size() - FileNameOf(path).size();
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = name_start; i < path.size(); i += host::text::char_length(path, i)) {
    if (path[i] == '.') dot = i;
  }
  return dot == std::string_view::npos ? path : path.substr(0, dot);
}

}  // namespace articulated::path
