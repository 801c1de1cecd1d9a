/*
 * Reads a typed list of numbers and ranges piece by piece, and builds the fixed request for
 * showing a number.
 */
#include "effect/numbers/effect_number_list.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "effect/effect_case_table.h"

bool ParseEffectNumbers(const std::string& list, std::vector<int>& out) {
  std::stringstream in(list);
  std::string part;
  while (std::getline(in, part, ',')) {
    int first = 0, last = 0;
    char dash = 0, extra = 0;
    // The fourth conversion catches trailing text: "9-12" gives 3, "12" gives 1 and becomes 12 to
    // 12, but "9-12x" gives 4 and fails.
    const int n = std::sscanf(part.c_str(), "%d%c%d%c", &first, &dash, &last, &extra);
    if (n == 1) last = first;
    else if (n != 3 || dash != '-') return false;
    if (first < 1 || last > kEffectNumberCount || first > last) return false;
    // A number already listed keeps its place, so "5,4-6" yields 5, 4, 6.
    for (int id = first; id <= last; ++id)
      if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return !out.empty();
}

EffectRequest GalleryRequest(int id, const D3DXVECTOR3& at) {
  EffectRequest request;
  request.id = id;
  request.position = at;
  request.target = at + D3DXVECTOR3(3, 0, 0);
  request.scale = 1.0f;
  request.param1.f = 3.0f;
  request.param2.f = 2.0f;
  return request;
}

bool HoldsTheScreenUntilEmptied(int id) {
  return id == 406 || id == 556 || id == 557 || id == 589 || id == 656;
}
