// The key configuration file ("save910.dat") from outside: whatever it holds,
// the load leaves a complete record. Both id-5 bindings hold the same codes,
// and every overlap object links one group-A binding with one group-B binding
// whose codes on that device are equal (and not 0), held by exactly those two
// lists.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/keycfg.h"
#include "fuzz/fuzz_roots.h"

namespace {

using ostrel::data::KEYCFG::binding_t;
using ostrel::data::KEYCFG::keycfg_t;
using overlap_t = ostrel::data::KEYCFG::overlapable_t::overlap_t;

struct holder_t {
  const binding_t* binding;
  bool group_a;
  std::int32_t device;
};

void check(const keycfg_t& r) {
  if (r.binding(5)->code != r.binding(5, true)->code) __builtin_trap();
  std::vector<std::pair<const binding_t*, bool>> bindings = {
      {&r.first, true}, {&r.second, true}, {&r.middle[0], true}, {&r.middle[1], true}, {&r.middle[2], true}};
  for (std::size_t i = 3; i < r.middle.size(); ++i) bindings.push_back({&r.middle[i], false});
  for (const binding_t& b : r.numbered) bindings.push_back({&b, false});

  std::map<const overlap_t*, std::vector<holder_t>> holders;
  for (const auto& [b, group_a] : bindings) {
    for (const std::int32_t device : {ostrel::data::KEYCFG::keyboard, ostrel::data::KEYCFG::pad}) {
      for (const auto& o : b->overlaps(device)) {
        if (!o) __builtin_trap();
        holders[o.get()].push_back({b, group_a, device});
      }
    }
  }
  for (const auto& [o, list] : holders) {
    if (list.size() != 2 || list[0].group_a == list[1].group_a || list[0].device != list[1].device) __builtin_trap();
    const std::int32_t device = list[0].device;
    const std::int32_t code = list[0].binding->code_on(device);
    if (code == 0 || code != list[1].binding->code_on(device) || code != o->code) __builtin_trap();
    if (o->state != overlap_t::idle) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  keycfg_t record;
  // Something bound away from the defaults first: a refused file must still
  // leave the defaults.
  record.set_keyboard_key(7, 0x39);
  std::string reason;
  const bool applied = record.load_bytes({data, size}, reason);
  if (!applied && reason.empty()) __builtin_trap();
  check(record);
  if (!applied && record.binding(7)->keyboard_code() != 0xC7) __builtin_trap();
  return 0;
}
