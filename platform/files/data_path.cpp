/*
 * Turns a table id and printf arguments into a path, for CP932 and wide text alike. The public
 * functions pick a buffer and open the argument list; Resolve does the work, and small overloads
 * for char and wchar_t hide the differences between the two texts from it. It joins the base
 * folder and the formatted name, checks that name, adds the extension and moves on to the fallback
 * row while the file is absent. One mutex spans the whole resolution, while the result buffers
 * belong to their thread and need no lock.
 */
#include "platform/files/data_path.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/inside_name.h"
#include "base/log_print.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "platform/files/file_access.h"

// The caller's arguments must match the row's pattern: row 1 takes an int (7 gives "game07.pak"),
// row 5 a string. A fallback row is formatted from the same arguments, so both patterns must take
// the same types.
const PathTableEntry g_DataPathTableA[] = {
    {0, 1, 0, "%s", nullptr, -1},
    {1, 1, 0, "game%02d", ".pak", -1},
    {2, 1, 0, "music\\bgm%02da", ".wav", -1},
    {3, 1, 0, "movie\\%s", ".avi", -1},
    {4, 1, 0, "doc\\%s", nullptr, -1},
    {5, 0, 0, "data\\%s", ".dat", -1},
    {6, 0, 0, "sprite\\%s", ".spr", -1},
    {7, 0, 0, "script\\%s", ".scb", -1},
    {8, 0, 0, "script\\%s", ".lua", -1},
    {9, 0, 0, "sound\\%s", ".ogg", 10},
    {10, 0, 0, "sound\\%s", ".wav", -1},
    {11, 0, 0, "voice\\%s", ".ogg", 12},
    {12, 0, 0, "voice\\%s", ".wav", -1},
    {13, 0, 0, "shader\\%s", ".fxo", 14},
    {14, 0, 0, "shader\\%s", ".fx", -1},
    {15, 0, 0, "articulated\\%s", ".sspj", 16},
    {16, 0, 0, "articulated\\%s", ".bpj", -1},
    {17, 0, 0, "model\\%s", ".model3.json", -1},
    {18, 0, 0, "bmp\\%s", ".png", 19},
    {19, 0, 0, "bmp\\%s", ".jpg", -1},
    {20, 0, 0, "bmp\\effect\\%s", ".png", -1},
    {21, 0, 0, "mesh\\%s", ".x", -1},
    {22, 0, 0, "mesh\\map\\%s", ".x", -1},
    {23, 0, 0, "mesh\\map\\%sway", ".x", -1},
    {24, 0, 0, "mesh\\map\\%splane", ".x", -1},
    {25, 0, 0, "mesh\\obj\\%s", ".x", -1},
    {26, 0, 0, "mesh\\enemy\\%s", ".x", -1},
    {27, 0, 0, "mesh\\effect\\%s", ".x", -1},
    {28, 0, 0, "mesh\\bmd\\%s", ".bmd", -1},
    {-1, 0, 0, nullptr, nullptr, -1},
};

// Rows 1 and 2 build the same save name under different base folders. Row 3 takes two strings, a
// subfolder and a name.
const PathTableEntryW g_DataPathTableW[] = {
    {0, 1, 1, L"%s", nullptr, -1},
    {1, 1, 1, L"save\\save%03d", L".dat", -1},
    {2, 1, 3, L"save\\save%03d", L".dat", -1},
    {3, 1, 2, L"%s\\%s", L".tmp", -1},
    {4, 1, 1, L"edit\\%s", nullptr, -1},
    {-1, 0, 0, nullptr, nullptr, -1},
};

const PathTableEntry* g_PathTableA = g_DataPathTableA;
const PathTableEntryW* g_PathTableW = g_DataPathTableW;

namespace {

constexpr int kMaxNameLength = 1024;  // the formatted name part

// Every resolution of every thread, existence tests included.
std::mutex g_pathFormatLock;

// Left uncleared: every resolution writes its result, and the pages of the
// ~660 KiB a thread would otherwise clear at its first call are never touched.
struct ResultBuffers {
  std::unique_ptr<char[]> narrow{new char[4 * kDataPathSize]};
  std::unique_ptr<wchar_t[]> wide{new wchar_t[4 * kDataPathSize]};
  int nextNarrow = 0;
  int nextWide = 0;
};

ResultBuffers& Buffers() {
  thread_local ResultBuffers buffers;
  return buffers;
}

// The next of the four buffers; the fifth call comes back to the first.
template <class C>
C* NextBuffer(std::unique_ptr<C[]>& buffers, int& next) {
  // Each buffer is a slice of one allocation, kDataPathSize characters long.
  C* output = buffers.get() + next * kDataPathSize;
  next = (next + 1) % 4;
  return output;
}

std::string BaseFolder(int kind) {
  using host::fs::folder_t;
  // An unlisted base gives an empty string, which leaves the formatted name without a folder in
  // front.
  switch (kind) {
    case 0: return host::fs::folder_program_path(folder_t::data);
    case 1: return host::fs::folder_program_path(folder_t::write);
    case 2: return host::fs::folder_program_path(folder_t::temp);
    case 3: return host::fs::folder_program_path(folder_t::documents);
    default: return {};
  }
}

// The row is found by its id, not by its position. A null table or a negative id finds nothing,
// since the loop stops at the end row before comparing.
template <class C>
const PathTableEntryT<C>* FindRow(const PathTableEntryT<C>* table, int id) {
  for (; table && table->id >= 0; ++table)
    if (table->id == id) return table;
  return nullptr;
}

// The name after the last separator has a '.' in it. '\' and '.' are never
// trail bytes of a double-byte character once lead bytes are skipped.
bool HasExtension(const std::string& path) {
  bool dot = false;
  for (std::size_t i = 0; i < path.size();) {
    const auto byte = static_cast<unsigned char>(path[i]);
    // A separator drops the dots seen so far, so "a.b\c" counts as having no extension.
    if (path[i] == '\\' || path[i] == '/') dot = false;
    else if (path[i] == '.') dot = true;
    i += byte < 0x80 ? 1 : host::text::char_length(path, i);
  }
  return dot;
}
bool HasExtension(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L"\\/");
  return path.find(L'.', cut == std::wstring::npos ? 0 : cut + 1) != std::wstring::npos;
}

void Format(std::string& out, const char* format, va_list args) {
  char name[kMaxNameLength + 1];
  // Resolve may format again for a fallback row, and vsnprintf uses up the list it is given, so it
  // works on a copy.
  va_list copy;
  va_copy(copy, args);
  std::vsnprintf(name, sizeof name, format, copy);
  va_end(copy);
  out += std::string_view(name, host::text::cut_at_boundary(name, std::strlen(name)));
}

void Format(std::wstring& out, const wchar_t* format, va_list args) {
  std::wstring name = host::text::format_wide(format, args);
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);  // cut: keep what fits
  out += name;
}

// The second argument is only a tag: C() in Resolve picks the overload for its character type.
std::string Base(int kind, char) { return BaseFolder(kind); }
std::wstring Base(int kind, wchar_t) { return host::text::cp932_to_wide(BaseFolder(kind)); }

bool Exists(const std::string& path) { return FileExists(path.c_str(), nullptr, nullptr); }
bool Exists(const std::wstring& path) { return StatFileW(path.c_str(), nullptr, nullptr); }

void Store(const std::string& path, char* output) {
  // One character is kept back for the terminator.
  const std::size_t n = host::text::cut_at_boundary(path, kDataPathSize - 1);
  std::memcpy(output, path.data(), n);
  output[n] = 0;
}
void Store(const std::wstring& path, wchar_t* output) {
  const std::size_t n = std::min<std::size_t>(path.size(), kDataPathSize - 1);
  std::wmemcpy(output, path.data(), n);
  output[n] = 0;
}

// The formatted name as CP932, for the folder check.
std::string_view Cp932Name(std::string_view name, std::string&) { return name; }
// The returned view points into converted, which must outlive it.
std::string_view Cp932Name(std::wstring_view name, std::string& converted) {
  converted = host::text::wide_to_cp932(name);
  return converted;
}

template <class C>
C* Resolve(C* output, const PathTableEntryT<C>* table, int id, va_list args) {
  // The mutex is not recursive and stays held during Exists, so nothing called from there may
  // resolve a path through this function.
  std::lock_guard lock(g_pathFormatLock);
  std::basic_string<C> path;
  // One round per row. For "face" in row 18 the first round tests bmp\face.png; when that is
  // absent, row 19 gives bmp\face.jpg, returned untested because it has no fallback. Fallback
  // chains must therefore end in -1: a ring of rows whose files are all absent would loop forever
  // with the lock held.
  for (;;) {
    const PathTableEntryT<C>* row = FindRow(table, id);
    if (row == nullptr) {
      // Ids are the program's own constants: this is a programming error.
      if (output) output[0] = 0;
      print_log("Warning: File not found. \"%s\" (path id %d)", output ? "" : "(NULL)", id);
      return nullptr;
    }
    path = Base(row->base, C());
    // Marks where the formatted part starts, so that the folder check sees only the name and not
    // the base folder.
    const std::size_t base = path.size();
    Format(path, row->format, args);
    // Every named file passes here, whoever names it (a script, a save, a
    // data file): a name that leaves its row's folder resolves to nothing.
    // The empty name is the folder itself.
    std::string converted;
    const std::string_view name = Cp932Name(std::basic_string_view<C>(path).substr(base), converted);
    if (!name.empty() && !ostrel::stays_inside_folder(name)) {
      if (output) output[0] = 0;
      print_log("DataPath: refused \"%.*s\" (path id %d): the name leaves its folder", static_cast<int>(name.size()),
                name.data(), id);
      return nullptr;
    }
    if (row->extension && !HasExtension(path)) path += row->extension;
    // The disk and the archives are asked only when there is another row to try. A path found
    // unresolvable this way is rebuilt from scratch in the next round.
    if (row->fallback == -1 || Exists(path)) break;
    id = row->fallback;
  }
  // With a null output the rows are still walked, but the result is null, just as for a failure.
  if (output) Store(path, output);
  return output;
}

}  // namespace

char* ResolveDataPathA(char* output, const PathTableEntry* table, int id, va_list args) {
  return Resolve(output, table, id, args);
}

wchar_t* ResolveDataPathW(wchar_t* output, const PathTableEntryW* table, int id, va_list args) {
  return Resolve(output, table, id, args);
}

const char* DataPathA(const PathTableEntry* table, int id, ...) {
  ResultBuffers& buffers = Buffers();
  char* output = NextBuffer(buffers.narrow, buffers.nextNarrow);
  va_list args;
  va_start(args, id);
  // The resolver's null is dropped here: on failure it has emptied the buffer, so the caller gets
  // "" and never a null pointer.
  ResolveDataPathA(output, table, id, args);
  va_end(args);
  return output;
}

const wchar_t* DataPathW(const PathTableEntryW* table, int id, ...) {
  ResultBuffers& buffers = Buffers();
  wchar_t* output = NextBuffer(buffers.wide, buffers.nextWide);
  va_list args;
  va_start(args, id);
  ResolveDataPathW(output, table, id, args);
  va_end(args);
  return output;
}

char* FormatDataPathA(char* output, const PathTableEntry* table, int id, ...) {
  va_list args;
  va_start(args, id);
  ResolveDataPathA(output, table, id, args);
  va_end(args);
  // Returns the caller's own pointer even on failure; the empty string in the buffer is what
  // tells.
  return output;
}

wchar_t* FormatDataPathW(wchar_t* output, const PathTableEntryW* table, int id, ...) {
  va_list args;
  va_start(args, id);
  ResolveDataPathW(output, table, id, args);
  va_end(args);
  return output;
}

wchar_t* FormatProductPathW(wchar_t* output, const char* name) {
  // A null name counts as an empty one. The converted string has to live until the call below has
  // formatted it.
  const std::wstring wide = host::text::cp932_to_wide(name ? name : "");
  return FormatDataPathW(output, g_PathTableW, 3, L"solmarch_21", wide.c_str());
}
