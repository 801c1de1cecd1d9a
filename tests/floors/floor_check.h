// The floors check: every include from one area into another runs along an
// edge the build declares (its solmarch_add_area line), a header's include
// along a public one (DEPENDS), none runs up a floor or into an area the line
// never includes (NEVER, named with its reason), nothing in the game includes
// tests/, bench/ or fuzz/, and only host/ includes the window, GL, text,
// network and POSIX headers it wraps. Edges are not transitive: an area that
// includes another names it, even when an area it names already uses it.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>

namespace floors {

struct area_t {
  int floor = 0;
  std::string list_file;  // the CMake file of the area's line, from the source root
};

struct graph_t {
  std::map<std::string, area_t> areas;  // by folder
  // (area, used area) -> true for a public edge (DEPENDS), false for a private one.
  std::map<std::pair<std::string, std::string>, bool> edges;
  // (area, area it never includes) -> the reason. A never covers the areas
  // nested in the folder it names, save one with a declared edge.
  std::map<std::pair<std::string, std::string>, std::string> nevers;
  // A part -> the area whose library builds it. A part has no edges of its
  // own: an include from it into another library runs along its area's
  // edges, an include into a folder of the same library is free, and either
  // must pass the part's nevers (then its area's). A part's never that names
  // its own area forbids the area's files outside its parts (the top).
  std::map<std::string, std::string> parts;
};

// Reads the table the configure step writes ("area <folder> <floor> <file>",
// "uses <folder> <used folder> public|private", "never <folder> <folder>
// <reason>", "part <folder> <area>", "#" comments). False with a reason for a
// malformed table, an edge, a never or a part naming an undeclared area, a
// part outside its area's folder, an edge up a floor or an edge that is also
// a never.
bool read_graph(std::istream& in, graph_t& graph, std::string& error);

struct result_t {
  int files = 0;
  int breaches = 0;
};

// Checks every .h, .cpp and .c file below the areas' folders under root;
// writes one line per breach to out.
result_t check_tree(const std::filesystem::path& root, const graph_t& graph, std::ostream& out);

}  // namespace floors
