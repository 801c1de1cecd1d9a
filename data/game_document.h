// The saved game data as one document inside a save body: a root map of the
// sections under their keys, in a fixed order. The save container appends it
// after the script chunk and hands the chunk back on load; nothing else reads
// or writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel::data {

// The section keys in stored order.
inline constexpr const char* kSectionKeys[] = {
    "inf",    "ivalue",    "fvalue", "svalue",   "pc",    "exist", "dvalet",  "avalet", "cvalet",
    "vyriki", "ryriki",    "rdrp",   "items",    "strage", "delivery", "notimport", "build", "shortcut",
    "kill",   "bexp",      "status", "dungeon",  "dung2", "result", "battle"};

// Resets every section, then reads the document. False (and one log line)
// when the data is not a document with a root map or a section's stored
// stream is damaged (the "battle" block aside: it is held as it is, logged,
// and only the battle restore refuses it); the game data is then in its new-game state and
// load_failed() is set until a load succeeds or acknowledge_failed_load().
// While the game data is in use (game_data_in_use_t) it is refused, logged,
// and changes nothing.
bool load_sections(const std::uint8_t* data, std::size_t size);
// Whether load_sections would take the document, checked without changing
// anything (one log line when not): the save loader asks before it resets
// the running game.
bool check_sections(const std::uint8_t* data, std::size_t size);
// Appends the document to `out`; re-encodes only the sections that changed.
bool save_sections(std::vector<std::uint8_t>& out);
// Every section to its new-game content (written by the next save).
void reset_sections();

// Clears the whole game data: the sections, the optional records, the kept
// battle document and the dungeon context, then the new-game content. False
// (and one log line, naming `caller`) while the game data is in use: nothing
// is cleared then.
bool clear_game_data(const char* caller = "clear_game_data");

// Lives while the engine, working inside the game data (a battle world, the
// master rows it points into), waits on a script it called. A script that
// reset the game data there (a new game, a load) would release that world
// and unload those tables under the engine, so the resets refuse while one
// lives.
class game_data_in_use_t {
 public:
  game_data_in_use_t();
  ~game_data_in_use_t();
  game_data_in_use_t(const game_data_in_use_t&) = delete;
  game_data_in_use_t& operator=(const game_data_in_use_t&) = delete;
};
// True (and one log line: "<caller>: refused ...") while one lives.
bool refuse_while_in_use(const char* caller);

// After a failed load the game runs on new-game data that is not the
// player's game: no automatic save may write it over the player's saves.
// Savers that run without the player asking check this; a save the player
// asks for, or a new game, acknowledges it.
bool load_failed();
void acknowledge_failed_load();

}  // namespace ostrel::data
