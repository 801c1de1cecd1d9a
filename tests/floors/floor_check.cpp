/*
 * Reads areas, parts, edges and nevers into a graph, then holds the include lines of a source tree
 * against it. read_graph comes first, since check_tree relies on parts, edges and nevers naming
 * declared areas. check_tree gathers the source files, finds the area at both ends of an include
 * by its folder, and maps a part to its library before it looks for an edge. The first rule that
 * fails decides the message, so an include line counts as one breach at most.
 */
#include "tests/floors/floor_check.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <ostream>
#include <regex>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace floors {

namespace {

// The area that holds a path (the longest folder that matches), or empty.
std::string area_of(const graph_t& graph, const std::string& path) {
  std::string best;
  for (const auto& [folder, area] : graph.areas) {
    // The slash test keeps an area top from claiming topmost/x.h, and the size test makes that
    // index valid. For host/deep/d.h both host and host/deep match, and the longer one wins.
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
        path[folder.size()] == '/' && folder.size() > best.size())
      best = folder;
  }
  return best;
}

// Folders that are outside the game: game code never includes from them.
bool outside_the_game(const std::string& path) {
  // rfind with position 0 tries the start of the path alone, so a folder named tests deeper down
  // does not count.
  for (const char* folder : {"tests/", "bench/", "fuzz/"})
    if (path.rfind(folder, 0) == 0) return true;
  return false;
}

bool is_header(const std::string& path) { return path.size() > 2 && path.compare(path.size() - 2, 2, ".h") == 0; }

const std::regex& quoted_include() {
  // The delimiter re is needed because the pattern itself contains a closing parenthesis followed
  // by a quote, which would end a plain raw string. Being static, the regex is built once and not
  // for each line read.
  static const std::regex r(R"re(^\s*#\s*include\s*"([^"]+)")re");
  return r;
}

// The libraries host/ wraps, and the POSIX headers.
const std::regex& platform_include() {
  // Group 1 takes the header name for the message. The alternatives without a wildcard must match
  // up to the closing bracket, while SDL[^>]* also takes SDL2/SDL.h.
  static const std::regex r(
      R"(^\s*#\s*include\s*<(SDL[^>]*|epoxy/[^>]*|GL/[^>]*|EGL/[^>]*|ft2build\.h|freetype/[^>]*|)"
      R"(fontconfig/[^>]*|iconv\.h|curl/[^>]*|unistd\.h|fcntl\.h|sys/[^>]*|dirent\.h|pthread\.h|)"
      R"(sched\.h|dlfcn\.h|poll\.h|signal\.h|termios\.h|pwd\.h|glob\.h|libgen\.h)>)");
  return r;
}

// "solmarch_add_area(<area> ...) at <file>:<line>", the line to change for an
// edge of the area (the file alone when the line is not found).
std::string area_line(const fs::path& root, const graph_t& graph, const std::string& area) {
  const std::string& list_file = graph.areas.at(area).list_file;
  const std::string call = "solmarch_add_area(" + area + " ...) at " + list_file;
  std::ifstream in(root / list_file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::size_t at = line.find_first_not_of(" \t");
    // 18 is the length of "solmarch_add_area(". The call must be the first thing on its line,
    // which passes over calls that are commented out.
    if (at == std::string::npos || line.compare(at, 18, "solmarch_add_area(") != 0) continue;
    at = line.find_first_not_of(" \t", at + 18);
    if (at == std::string::npos || line.compare(at, area.size(), area) != 0) continue;
    const std::size_t next = at + area.size();
    // The name has to end here: a search for top must not stop at solmarch_add_area(top/rules.
    if (next == line.size() || line[next] == ' ' || line[next] == '\t' || line[next] == ')')
      return call + ":" + std::to_string(number);
  }
  return call;
}

// The area whose library builds an area's files: the area itself, or the
// area a part belongs to.
const std::string& library_of(const graph_t& graph, const std::string& area) {
  // The result refers either to the caller's own string or to the one in graph.parts, so both must
  // outlive it.
  const auto part = graph.parts.find(area);
  return part == graph.parts.end() ? area : part->second;
}

// The never of from that covers the area to (the area itself or a folder it
// is nested in), or nevers.end(). A part's never that names its own area
// covers the area's files outside its parts only: the top of the folder.
auto never_of(const graph_t& graph, const std::string& from, const std::string& to) {
  const std::string& library = library_of(graph, from);
  // The keys are ordered by from first, so this starts at the first never of from and the loop
  // ends at the first key of another area.
  auto it = graph.nevers.lower_bound({from, ""});
  for (; it != graph.nevers.end() && it->first.first == from; ++it) {
    const std::string& folder = it->first.second;
    // With top/driver never top, this covers top/t.h, whose area is top itself, but not
    // top/rules/r.h. The prefix test below would cover both and forbid the part its sibling parts.
    if (folder == library && folder != from) {
      if (to == folder) return it;
    } else if (to == folder || to.rfind(folder + "/", 0) == 0) {
      return it;
    }
  }
  return graph.nevers.end();
}

}  // namespace

bool read_graph(std::istream& in, graph_t& graph, std::string& error) {
  // uses and kinds run in step: kinds[i] belongs to uses[i]. Parts, edges and nevers wait here
  // until the end of the input, so a line may name an area that is declared further down.
  std::vector<std::pair<std::string, std::string>> uses;
  std::vector<std::string> kinds;
  struct never_line_t {
    std::string from, to, reason;
  };
  std::vector<never_line_t> nevers;
  std::vector<std::pair<std::string, std::string>> parts;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word[0] == '#') continue;
    if (word == "area") {
      std::string folder;
      area_t area;
      // A well-formed line leaves through continue, here and in the other branches; whatever falls
      // through reaches the error below.
      if (words >> folder >> area.floor >> area.list_file) {
        graph.areas[folder] = area;
        continue;
      }
    } else if (word == "never") {
      std::string from, to, reason;
      // The reason is the rest of the line: "never top host top draws only through mid" gives from
      // top, to host and the reason "top draws only through mid".
      if (words >> from >> to && std::getline(words >> std::ws, reason) && !reason.empty()) {
        nevers.push_back({from, to, reason});
        continue;
      }
    } else if (word == "part") {
      std::string folder, area;
      if (words >> folder >> area) {
        parts.emplace_back(folder, area);
        continue;
      }
    } else if (word == "uses") {
      std::string from, to, kind;
      if (words >> from >> to >> kind && (kind == "public" || kind == "private")) {
        uses.emplace_back(from, to);
        kinds.push_back(kind);
        continue;
      }
    }
    error = "line " + std::to_string(number) + " is no area, edge or never: " + line;
    return false;
  }
  if (graph.areas.empty()) {
    error = "no areas";
    return false;
  }
  for (const auto& [folder, area] : parts) {
    if (!graph.areas.count(folder) || !graph.areas.count(area)) {
      error = "the part " + folder + " of " + area + " names an undeclared area";
      return false;
    }
    if (folder.rfind(area + "/", 0) != 0) {
      error = "the part " + folder + " lies outside " + area;
      return false;
    }
    graph.parts[folder] = area;
  }
  for (std::size_t i = 0; i < uses.size(); ++i) {
    const auto& [from, to] = uses[i];
    const auto f = graph.areas.find(from);
    const auto t = graph.areas.find(to);
    if (f == graph.areas.end() || t == graph.areas.end()) {
      error = "the edge " + from + " -> " + to + " names an undeclared area";
      return false;
    }
    // An edge between areas on the same floor is allowed.
    if (t->second.floor > f->second.floor) {
      error = "the edge " + from + " -> " + to + " runs up a floor";
      return false;
    }
    graph.edges[uses[i]] = kinds[i] == "public";
  }
  for (const never_line_t& never : nevers) {
    if (!graph.areas.count(never.from) || !graph.areas.count(never.to)) {
      error = "the never " + never.from + " -> " + never.to + " names an undeclared area";
      return false;
    }
    // Just the exact pair clashes. A never on host beside an edge to host/deep is accepted, and
    // check_tree lets that edge win.
    if (graph.edges.count({never.from, never.to})) {
      error = "the edge " + never.from + " -> " + never.to + " is declared and a never";
      return false;
    }
    graph.nevers[{never.from, never.to}] = never.reason;
  }
  return true;
}

result_t check_tree(const fs::path& root, const graph_t& graph, std::ostream& out) {
  std::vector<std::string> files;
  for (const auto& [folder, area] : graph.areas) {
    const fs::path dir = root / folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".c"))
        files.push_back(fs::relative(entry.path(), root).generic_string());
    }
  }
  // The walk of host also finds the files of a nested host/deep, so duplicates are dropped after
  // the sort. Sorting also gives the messages a steady order.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());

  result_t result;
  result.files = static_cast<int>(files.size());
  for (const std::string& file : files) {
    const std::string from = area_of(graph, file);
    const int from_floor = graph.areas.at(from).floor;
    std::ifstream in(root / file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string where = file + ":" + std::to_string(number) + ": ";
      std::smatch m;
      if (std::regex_search(line, m, quoted_include())) {
        const std::string target = m[1];
        if (outside_the_game(target)) {
          out << where << from << " includes \"" << target << "\" (outside the game)\n";
          ++result.breaches;
          continue;
        }
        const std::string to = area_of(graph, target);
        // No area means a header from elsewhere, such as lua.hpp, or a path written without its
        // area folder; neither is judged.
        if (to.empty() || to == from) continue;
        // Edges run between libraries; a part answers for its own nevers.
        const std::string& library = library_of(graph, from);
        const std::string& to_library = library_of(graph, to);
        const auto edge = library == to_library ? graph.edges.end() : graph.edges.find({library, to_library});
        // A part's own nevers are asked first and hold even where its library has an edge. The
        // library's nevers follow below, and only when no edge is declared.
        auto never = from == library ? graph.nevers.end() : never_of(graph, from, to);
        std::string never_from = from;
        if (never == graph.nevers.end() && library != to_library && edge == graph.edges.end()) {
          never = never_of(graph, library, to);
          never_from = library;
        }
        if (never != graph.nevers.end()) {
          out << where << from << " includes \"" << target << "\", but " << never_from << " never includes "
              << never->first.second << ": " << never->second << " (" << area_line(root, graph, never_from)
              << ")\n";
          ++result.breaches;
          continue;
        }
        if (library == to_library) continue;
        const int to_floor = graph.areas.at(to).floor;
        // Tested before the missing edge, since read_graph refuses an edge that runs up a floor
        // and advice to add one would not help.
        if (to_floor > from_floor) {
          out << where << from << " (floor " << from_floor << ") includes \"" << target << "\" (floor "
              << to_floor << ")\n";
          ++result.breaches;
          continue;
        }
        if (edge == graph.edges.end()) {
          out << where << from << " includes \"" << target << "\" along no declared edge " << library << " -> "
              << to_library << ": add " << to_library << " to "
              << (is_header(file) ? "DEPENDS (a header includes it)" : "PRIVATE_DEPENDS (or DEPENDS)") << " of "
              << area_line(root, graph, library) << "\n";
          ++result.breaches;
        } else if (!edge->second && is_header(file)) {
          out << where << "a header of " << from << " includes \"" << target << "\" along the private edge "
              << library << " -> " << to_library << ": move " << to_library << " from PRIVATE_DEPENDS to DEPENDS of "
              << area_line(root, graph, library) << "\n";
          ++result.breaches;
        }
      } else if (from != "host" && std::regex_search(line, m, platform_include())) {
        // Just the area named host is exempt; an area nested in it, such as host/deep, is held to
        // this rule.
        out << where << from << " includes <" << m[1].str() << ">, which only host/ may use\n";
        ++result.breaches;
      }
    }
  }
  return result;
}

}  // namespace floors
