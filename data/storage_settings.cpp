/*
 * Caches three capacity numbers supplied by a Lua function and uses them to raise the storage
 * list's limit. The cache and its ask flag are one static object: storage_settings asks the script
 * only while the flag is set, and apply_storage_expansions always goes through it.
 */
#include "data/storage_settings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/script_value.h"
#include "data/game_sections.h"
#include "script/LuaScript.h"

namespace ostrel::data {

namespace {

struct storage_cache_t {
  storage_settings_t settings;
  bool ask = true;
};

storage_cache_t& storage_cache() {
  static storage_cache_t cache;
  return cache;
}

// A number of the script as a Lua integer (truncated, within int32).
std::int32_t script_integer(double v) {
  // Only NaN differs from itself; it becomes 0.
  if (!(v == v)) return 0;
  const double t = std::trunc(v);
  // The range is checked before the cast because converting a double outside int32 is undefined.
  // So -2.9 gives -2, and 1e12 gives 2147483647.
  if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(t);
}

}  // namespace

storage_settings_t storage_settings() {
  storage_cache_t& cache = storage_cache();
  if (cache.ask && g_ScriptManager && g_ScriptManager->state) {
    // Cleared before the call, so a failed answer is not asked for again and a script that comes
    // back here during the call does not start another.
    cache.ask = false;
    std::vector<ScriptValue> results;
    // Asking for three results pads a shorter answer with nils, which are
    // not numbers.
    if (LuaScript::CallFunction("DAT_GetStorageSettings", &results, 3, nullptr) && results.size() == 3 &&
        std::all_of(results.begin(), results.end(),
                    [](const ScriptValue& v) { return v.type == ScriptValue::kNumber; })) {
      cache.settings.base_capacity = script_integer(results[0].number());
      cache.settings.maximum_capacity = script_integer(results[1].number());
      cache.settings.capacity_per_expansion = script_integer(results[2].number());
      cache.settings.valid = true;
    }
  }
  return cache.settings;
}

void ask_storage_settings() { storage_cache().ask = true; }

void reset_storage_settings() { storage_cache() = storage_cache_t(); }

storage_expansion_t apply_storage_expansions(std::uint32_t flags) {
  const storage_settings_t settings = storage_settings();
  if (!settings.valid) return {};
  const std::uint32_t mask = flags & 0x7FFFF000u;
  const std::int64_t count = std::popcount(mask);
  // Worked out in 64 bits, as up to 19 expansions of an int32 size can exceed 32 bits. With base
  // 100, 50 per expansion and flags 0x3001, two bits count and the capacity is 200; a maximum of
  // 150 cuts it to 150.
  const std::int64_t capacity = static_cast<std::int64_t>(settings.base_capacity) +
                                static_cast<std::int64_t>(settings.capacity_per_expansion) * count;
  // A negative maximum counts as 0, since the clamp needs its upper bound at or above its lower
  // one.
  const std::int64_t top = std::max<std::int64_t>(settings.maximum_capacity, 0);
  const auto cap = static_cast<std::uint32_t>(std::clamp<std::int64_t>(capacity, 0, top));
  item_list_t& storage = game_sections().strage.get_for_update();
  // The limit only ever rises here, so applying the same flags again changes nothing.
  storage.limit = std::max(storage.limit, cap);
  return {mask, true};
}

}  // namespace ostrel::data
