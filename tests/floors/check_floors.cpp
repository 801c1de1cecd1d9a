// Checks the floors of the code: no file includes a file of a higher floor, and
// only host/ includes the window, GL, text, network and POSIX headers it wraps.
// Usage: check_floors <source root> <floor table>. Prints each breach, exits 1
// when there is any.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using floor_table_t = std::map<std::string, int>;

bool read_table(const fs::path& file, floor_table_t& table) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string folder;
    int floor = 0;
    if (!(words >> folder) || folder[0] == '#') continue;
    if (!(words >> floor)) return false;
    table[folder] = floor;
  }
  return !table.empty();
}

// The folder of the table that holds a path (the longest match), or empty.
std::string folder_of(const floor_table_t& table, const std::string& path) {
  std::string best;
  for (const auto& [folder, floor] : table) {
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
        path[folder.size()] == '/' && folder.size() > best.size())
      best = folder;
  }
  return best;
}

// Folders that are outside the game: game code never includes from them.
bool outside_the_game(const std::string& path) {
  for (const char* folder : {"tests/", "bench/", "fuzz/"})
    if (path.rfind(folder, 0) == 0) return true;
  return false;
}

const std::regex& quoted_include() {
  static const std::regex r(R"re(^\s*#\s*include\s*"([^"]+)")re");
  return r;
}

// The libraries host/ wraps, and the POSIX headers.
const std::regex& platform_include() {
  static const std::regex r(
      R"(^\s*#\s*include\s*<(SDL[^>]*|epoxy/[^>]*|GL/[^>]*|EGL/[^>]*|ft2build\.h|freetype/[^>]*|)"
      R"(fontconfig/[^>]*|iconv\.h|curl/[^>]*|unistd\.h|fcntl\.h|sys/[^>]*|dirent\.h|pthread\.h|)"
      R"(sched\.h|dlfcn\.h|poll\.h|signal\.h|termios\.h|pwd\.h|glob\.h|libgen\.h)>)");
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: check_floors <source root> <floor table>\n");
    return 2;
  }
  const fs::path root = argv[1];
  floor_table_t table;
  if (!read_table(argv[2], table)) {
    std::fprintf(stderr, "check_floors: cannot read the floor table \"%s\"\n", argv[2]);
    return 2;
  }

  std::vector<std::string> files;
  for (const auto& [folder, floor] : table) {
    const fs::path dir = root / folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".c"))
        files.push_back(fs::relative(entry.path(), root).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());

  int breaches = 0;
  for (const std::string& file : files) {
    const std::string from = folder_of(table, file);
    const int from_floor = table.at(from);
    std::ifstream in(root / file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch m;
      if (std::regex_search(line, m, quoted_include())) {
        const std::string target = m[1];
        const std::string to = folder_of(table, target);
        if (outside_the_game(target) ||
            (!to.empty() && table.at(to) > from_floor) ||
            (to == "tools" && from != "tools")) {
          std::printf("%s:%d: %s (floor %d) includes \"%s\" (%s)\n", file.c_str(), number, from.c_str(),
                      from_floor, target.c_str(),
                      to.empty() ? "outside the game" : ("floor " + std::to_string(table.at(to))).c_str());
          ++breaches;
        }
      } else if (from != "host" && std::regex_search(line, m, platform_include())) {
        std::printf("%s:%d: %s includes <%s>, which only host/ may use\n", file.c_str(), number, from.c_str(),
                    m[1].str().c_str());
        ++breaches;
      }
    }
  }
  std::printf("check_floors: %zu files, %d breaches\n", files.size(), breaches);
  return breaches == 0 ? 0 : 1;
}
