// Holds the code to the area graph the build declares (tests/floors/floor_check.h).
// Usage: check_floors <source root> <area table>, the table being the one the
// configure step writes (floors.txt in the build folder). Prints each breach,
// exits 1 when there is any.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/floors/floor_check.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: check_floors <source root> <area table>\n");
    return 2;
  }
  std::ifstream in(argv[2]);
  floors::graph_t graph;
  std::string error = "cannot open it";
  if (!in || !floors::read_graph(in, graph, error)) {
    std::fprintf(stderr, "check_floors: cannot read the area table \"%s\": %s\n", argv[2], error.c_str());
    return 2;
  }
  const floors::result_t result = floors::check_tree(argv[1], graph, std::cout);
  std::cout << "check_floors: " << result.files << " files, " << graph.edges.size() << " declared edges, "
            << graph.nevers.size() << " nevers, " << result.breaches << " breaches" << std::endl;
  return result.breaches == 0 ? 0 : 1;
}
