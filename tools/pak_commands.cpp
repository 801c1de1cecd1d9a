// Archive commands of the data tool: pack a folder, list and unpack an archive.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/fs/fs.h"
#include "host/text/text.h"
#include "platform/files/pak_format.h"
#include "tools/tool_command.h"

namespace {

namespace stdfs = std::filesystem;

// FILETIME (100 ns steps since 1601) of a file's last write.
ULONGLONG WriteTime(const stdfs::path& path) {
  std::int64_t ns = 0;
  if (!host::fs::last_write_time(path.string(), ns)) return 0;
  return 116444736000000000ull + static_cast<ULONGLONG>(ns / 100);
}

// The UTF-8 path below the root as CP932 with '\' between components.
bool ArchivePath(const stdfs::path& relative, std::string& out) {
  out.clear();
  for (const auto& part : relative) {
    std::string name;
    if (!host::text::utf8_to_cp932(part.string(), name)) return false;
    if (!out.empty()) out += '\\';
    out += name;
  }
  return true;
}

bool WriteWhole(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  return out.good();
}

bool OpenImage(const std::string& command, const std::string& path, std::string& bytes,
               PakImage& image, int& status) {
  if (!host::fs::read_file(path, bytes)) {
    status = tool::fail(command, "cannot read \"" + path + "\"");
    return false;
  }
  std::string error;
  if (!image.Open(bytes, error)) {
    status = tool::fail(command, error + " \"" + path + "\"");
    return false;
  }
  return true;
}

// CP932 archive path to UTF-8 with '/' (after the conversion, so 0x5C trail
// bytes are gone).
std::string DisplayPath(const std::string& archivePath) {
  std::string utf8 = host::text::cp932_to_utf8(archivePath);
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  return utf8;
}

int PakCreate(const tool::args_t& args) {
  const stdfs::path root = args[0];
  std::error_code ec;
  if (!stdfs::is_directory(root, ec)) return tool::fail("pak-create", "not a folder \"" + args[0] + "\"");
  const stdfs::path output = stdfs::weakly_canonical(args[1], ec);
  std::vector<stdfs::path> paths;
  for (auto it = stdfs::recursive_directory_iterator(root, ec); !ec && it != stdfs::recursive_directory_iterator();
       it.increment(ec))
    paths.push_back(it->path());
  if (ec) return tool::fail("pak-create", "cannot walk \"" + args[0] + "\": " + ec.message());
  std::sort(paths.begin(), paths.end());  // the same folder gives the same archive

  PakWriter writer;
  std::size_t entries = 0;
  for (const stdfs::path& path : paths) {
    if (stdfs::weakly_canonical(path, ec) == output) continue;
    std::string name;
    if (!ArchivePath(path.lexically_relative(root), name))
      return tool::fail("pak-create", "name has no CP932 form \"" + path.string() + "\"");
    bool ok = true;
    if (stdfs::is_directory(path, ec)) {
      ok = writer.AddFolder(name, WriteTime(path));
      ++entries;
    } else if (stdfs::is_regular_file(path, ec)) {
      std::string data;
      if (!host::fs::read_file(path.string(), data))
        return tool::fail("pak-create", "cannot read \"" + path.string() + "\"");
      ok = writer.AddFile(name, data.data(), data.size(), WriteTime(path));
      ++entries;
    }
    if (!ok) return tool::fail("pak-create", "cannot add \"" + path.string() + "\" (name clash or too large)");
  }
  // An archive's directory is never empty: readers refuse one that holds no
  // record, so an empty folder gets no archive rather than one nothing opens.
  if (entries == 0)
    return tool::fail("pak-create", "nothing to pack in \"" + args[0] + "\" (an archive needs a file or folder)");
  if (!WriteWhole(args[1], writer.Finish()))
    return tool::fail("pak-create", "cannot write \"" + args[1] + "\"");
  return 0;
}

int PakList(const tool::args_t& args) {
  std::string bytes;
  PakImage image;
  int status = 0;
  if (!OpenImage("pak-list", args[0], bytes, image, status)) return status;
  for (const PakImage::File& file : image.Files())
    std::printf("%llu\t%s\n", static_cast<unsigned long long>(file.record->size),
                DisplayPath(file.path).c_str());
  return 0;
}

int PakExtract(const tool::args_t& args) {
  std::string bytes;
  PakImage image;
  int status = 0;
  if (!OpenImage("pak-extract", args[0], bytes, image, status)) return status;
  const std::string root = args[1] + "/";
  if (!host::fs::create_folders(args[1])) return tool::fail("pak-extract", "cannot make \"" + args[1] + "\"");
  // Stored names are single components (checked when the archive is read),
  // so nothing lands outside the target folder.
  for (const std::string& folder : image.Folders())
    if (!host::fs::create_folders(root + DisplayPath(folder)))
      return tool::fail("pak-extract", "cannot make \"" + root + DisplayPath(folder) + "\"");
  for (const PakImage::File& file : image.Files()) {
    std::string data, error;
    const std::string target = root + DisplayPath(file.path);
    if (!image.Read(*file.record, data, error))
      return tool::fail("pak-extract", error + " \"" + DisplayPath(file.path) + "\"");
    if (!host::fs::create_folders(host::fs::parent_path(target)) || !WriteWhole(target, data))
      return tool::fail("pak-extract", "cannot write \"" + target + "\"");
  }
  return 0;
}

const tool::registrar_t kCreate({"pak-create", "DIR OUT.pak (DIR holds at least one file or folder)", 2, 2, PakCreate});
const tool::registrar_t kList({"pak-list", "PAK", 1, 1, PakList});
const tool::registrar_t kExtract({"pak-extract", "PAK DIR", 2, 2, PakExtract});

}  // namespace
