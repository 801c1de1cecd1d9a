// The battle text table "btText": every text the rules, the battle display,
// the camp menus and the scripts show by number, in groups of ids (general
// texts, names by game id, battle messages, menu and key texts), each with
// an optional list of variants.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "base/basic_string.h"

namespace ostrel::data {

class text_t {
 public:
  static text_t& instance();

  // Reads the document once while a load is pending (the look-ups call it).
  void load_btText();
  // The main text of (group, id), or the shared empty text.
  const basic_string_t& find(std::int32_t group, std::int32_t id);
  // Variant 0 is the main text; variant n >= 1 the n-th element of the
  // entry's array (counted from 0); empty when there is none.
  const basic_string_t& find_variant(std::int32_t group, std::int32_t id, std::int32_t variant);
  // How many variants (group, id) holds, counting a single text as one
  // (variant 0); 0 when there is no text.
  std::int32_t variant_count(std::int32_t group, std::int32_t id);
  // Empties the store and marks it for loading (the reset of the game data).
  void reset();

 private:
  struct group_t {
    std::map<std::int32_t, basic_string_t> texts;
    std::map<std::int32_t, std::vector<basic_string_t>> variants;
  };

  std::map<std::int32_t, group_t> groups_;
  std::atomic<bool> load_pending_{true};
  std::mutex load_mutex_;
};

}  // namespace ostrel::data

namespace ostrel::info {

// A name for logs: the group-1 name of the id (drop-table references by their
// low 24 bits), or "0x%08x" in one of eight rotating buffers.
const char* game_id_debug_name(std::int32_t id);
// "0x%08x" of the id in one of eight rotating buffers (taken under a lock),
// so up to eight results stay valid at once.
const char* hex_debug_name(std::int32_t id);

}  // namespace ostrel::info
