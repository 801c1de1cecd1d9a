// floor-gen: generates a floor from a seed, with the default room profile or
// one given as JSON, and prints it one character per tile ('#' wall, '.'
// corridor, rooms by number 1-9 then A-Z), so content authors can look at
// what a profile makes.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/log_file.h"
#include "battle/stratum/rogue_map.h"
#include "battle/stratum/rogue_map_text.h"
#include "host/fs/fs.h"
#include "tools/tool_command.h"

namespace {

using floor_json = nlohmann::json;
using ostrel::stratum::room_params_t;

// The generator names its failing step in the log; the command prints that
// line as its reason.
std::string& floor_gen_log() {
  // A function-local static, because the capture callback gets only the text and needs a buffer
  // that outlives each call. It keeps its content between runs until floor_gen clears it.
  static std::string text;
  return text;
}
void floor_gen_capture(const char* text) { floor_gen_log() += text; }

// Ties a JSON key to a pointer to member, so read_floor_profile can store any setting with one
// assignment instead of a branch per name.
struct floor_gen_field_t {
  const char* name;
  std::int32_t room_params_t::*field;
};
// This is the whole list of accepted keys: a setting without a row here is refused as unknown.
constexpr floor_gen_field_t floor_gen_fields[] = {
    {"columns", &room_params_t::columns},
    {"rows", &room_params_t::rows},
    {"room_min_width", &room_params_t::room_min_width},
    {"room_min_height", &room_params_t::room_min_height},
    {"room_max_width", &room_params_t::room_max_width},
    {"room_max_height", &room_params_t::room_max_height},
    {"rooms_min", &room_params_t::rooms_min},
    {"rooms_max", &room_params_t::rooms_max},
    {"column_min_width", &room_params_t::column_min_width},
    {"row_min_height", &room_params_t::row_min_height},
    {"column_max_width", &room_params_t::column_max_width},
    {"row_max_height", &room_params_t::row_max_height},
    {"room_min_tile_width", &room_params_t::room_min_tile_width},
    {"room_min_tile_height", &room_params_t::room_min_tile_height},
    {"single_room_width", &room_params_t::single_room_width},
    {"single_room_height", &room_params_t::single_room_height},
};

// A profile: one JSON object naming any of the fields; the others keep their
// defaults. Unknown and repeated keys and values that are not 32-bit integers
// are refused with the reason in `error`.
bool read_floor_profile(const std::string& text, room_params_t& profile, std::string& error) {
  // One set of keys for each object still open, so the same key in two different objects is no
  // repeat. Repeats have to be caught during parsing, since the finished object holds one value
  // per key.
  std::vector<std::set<std::string>> open;
  std::string repeated;
  floor_json root;
  try {
    root = floor_json::parse(text, [&](int, floor_json::parse_event_t event, floor_json& parsed) {
      if (event == floor_json::parse_event_t::object_start) open.emplace_back();
      if (event == floor_json::parse_event_t::object_end) open.pop_back();
      // A key event comes only inside an object, so the stack has a top here. Only the first
      // repeat is kept for the message.
      if (event == floor_json::parse_event_t::key && !open.back().insert(parsed.get<std::string>()).second &&
          repeated.empty())
        repeated = parsed.get<std::string>();
      // Returning false would drop the value from the parsed result.
      return true;
    });
  } catch (const floor_json::parse_error& e) {
    error = e.what();
    return false;
  }
  if (!repeated.empty()) {
    error = "the key \"" + repeated + "\" is repeated";
    return false;
  }
  if (!root.is_object()) {
    error = "the profile is not a JSON object";
    return false;
  }
  // Fields are stored as they are met, so after a refusal the profile may be partly changed and
  // the caller must not use it.
  for (const auto& [key, value] : root.items()) {
    const floor_gen_field_t* field = nullptr;
    for (const auto& f : floor_gen_fields) {
      if (key == f.name) field = &f;
    }
    if (!field) {
      error = "unknown key \"" + key + "\"";
      return false;
    }
    // A number past the signed 64-bit range wraps when read as signed: 18446744073709551615 would
    // become -1 and pass the first two comparisons, so unsigned values are compared again as
    // unsigned. A real such as 3.0 is refused too.
    if (!value.is_number_integer() || value.get<std::int64_t>() < INT32_MIN || value.get<std::int64_t>() > INT32_MAX ||
        (value.is_number_unsigned() && value.get<std::uint64_t>() > INT32_MAX)) {
      error = "\"" + key + "\" must be a 32-bit integer";
      return false;
    }
    profile.*(field->field) = static_cast<std::int32_t>(value.get<std::int64_t>());
  }
  return true;
}

// 32 hexadecimal digits: the 16 seed bytes in the order they are copied onto
// the engine.
bool read_floor_seed(const std::string& text, unsigned char (&seed)[16]) {
  // The exact length keeps the index 2 * i + k within the text, at most 31. It also refuses the
  // empty text left when no seed was given.
  if (text.size() != 32) return false;
  for (std::size_t i = 0; i < 16; ++i) {
    unsigned value = 0;
    for (std::size_t k = 0; k < 2; ++k) {
      const char c = text[2 * i + k];
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
      // The high digit comes first: "a7" gives 10, then 10 * 16 + 7 = 167.
      value = value * 16 +
              static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    seed[i] = static_cast<unsigned char>(value);
  }
  return true;
}

int floor_gen(const tool::args_t& args) {
  const char* command = "floor-gen";
  room_params_t profile;
  std::string seed_text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--profile") {
      if (i + 1 >= args.size()) return tool::fail(command, "--profile needs a file");
      std::string text;
      if (!host::fs::read_file(args[i + 1], text)) return tool::fail(command, "cannot read \"" + args[i + 1] + "\"");
      std::string error;
      if (!read_floor_profile(text, profile, error)) return tool::fail(command, "\"" + args[i + 1] + "\": " + error);
      // Steps over the file name, which would otherwise be taken as the seed.
      ++i;
    } else if (seed_text.empty()) {
      seed_text = args[i];
    } else {
      return tool::fail(command, "usage: solmarch-tool floor-gen [--profile ROOMS.json] SEED");
    }
  }
  unsigned char seed[16];
  if (!read_floor_seed(seed_text, seed)) return tool::fail(command, "SEED must be 32 hexadecimal digits");
  if (!ROGUE::profile_in_bounds(profile))
    return tool::fail(command, "the profile is past the generator's bounds (at most " +
                                   std::to_string(ROGUE::max_profile_cells) + " columns and rows of cells, " +
                                   std::to_string(ROGUE::max_profile_tiles) + " tiles a side)");

  ROGUE::CRogueMap map;
  floor_gen_log().clear();
  // Both handlers below fall through to the call that restores the previous output, so a return
  // added in between would leave the capture installed.
  const debug_output_t previous = SetDebugOutput(&floor_gen_capture);
  std::string failure;
  try {
    ostrel::xorshift128_t engine;
    // The copy reads sizeof engine bytes from a 16-byte array, so the engine must be trivially
    // copyable and no larger than that.
    std::memcpy(&engine, seed, sizeof engine);
    ROGUE::CreateRogueMap(map, profile, seed, engine);
  } catch (const std::domain_error&) {
    failure = floor_gen_log().substr(0, floor_gen_log().find_first_of("\r\n"));
  } catch (const std::bad_alloc&) {
    failure = "the floor is too large";
  }
  SetDebugOutput(previous);
  if (!failure.empty()) return tool::fail(command, failure);

  std::string out = "seed: ";
  static const char digits[] = "0123456789abcdef";
  for (unsigned char b : seed) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  out += "\nsize: " + std::to_string(map.tile_width) + " x " + std::to_string(map.tile_height) + "\n";
  out += "rooms: " + std::to_string(map.rooms.size()) + "\n";
  out += ROGUE::tile_text(map);
  // Output is buffered, so a failed write may show only at the flush, whose result decides the
  // exit status.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : tool::fail(command, "cannot write the output");
}

// One argument is the seed alone; three are the option, its file and the seed, with the seed first
// or last. Two never make a valid call, and floor_gen itself refuses them.
const tool::registrar_t floor_gen_command(
    {"floor-gen", "[--profile ROOMS.json] SEED (32 hexadecimal digits)", 1, 3, floor_gen});

}  // namespace
