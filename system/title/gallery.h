// The gallery: which pictures, models and scenes the player has seen, across
// every save. Each gallery entry is up to eight file names joined by "+"; each
// name owns one bit of the entry's flag byte. Showing a file marks it
// (`SetMeFlag`); the title screen shows locked and unlocked entries, balloon
// texts per entry and a recollection menu for entries of several parts. The
// names seen lie in a scrambled flag file in the save folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scenario/state/GalleryMarks.h"

class CMenu;

namespace Title {

// The whole data file "data\<name>.dat" of the title's tables, or false
// when it is missing.
bool LoadDataFile(const char* name, std::string& bytes);

// The recollection menu: the open list menu, its line count and the line
// chosen (-1 none).
struct MeMenuState {
  CMenu* menu = nullptr;
  int lineCount = 0;
  int chosen = -1;
};

struct GalleryState {
  std::vector<std::string> entries;      // one text per entry, names joined by "+"
  std::vector<std::uint8_t> flags;       // one byte per entry
  std::string seenNames;                 // NUL-ended names newly set since loading, in order
  std::vector<std::string> balloons;     // one text per entry; "*" first shows none
  std::uint32_t code = 0;                // the scramble code; 0 none: nothing is read or written
  std::wstring flagPath;                 // the flag file; empty until LoadTitleFlagData
  std::int32_t currentEntry = -1;        // the entry last given to _MeMenu
  MeMenuState me;
};
GalleryState& Gallery();

// The flag file's header words and its format.
inline constexpr std::uint32_t kFlagFileFormat = 2;
inline constexpr std::size_t kFlagHeaderSize = 8;
// The names, balloons and pages files' record sizes.
inline constexpr std::size_t kNameRecordSize = 64;

// The entry's names split at "+" (as many as there are: a caller checks the
// limit of eight).
std::vector<std::string_view> SplitEntry(std::string_view entry);
// Names compare without regard to ASCII case.
bool SameName(std::string_view a, std::string_view b);

// Marks a name as seen; true when some entry holds it. Saves the flag file
// when asked and the bit was new.
bool SetMeFlag(const char* name, bool save);
// Whether the first entry naming it has its bit set.
bool FindFlag(const char* name);
// Marks every name of every entry; false on an entry without a flag byte or
// one of more than eight names.
bool SetFullCompFlag(bool save);
// Whether every entry has every name not beginning with "*" seen.
bool CheckFullCompFlag();
void RecordSeenName(std::string_view name);

// Turns the body bytes scrambled by the code and the header words back (or
// the other way: the stream is its own inverse). With `check`, after turning
// back, true only for a body of NUL-ended CP932 names without control
// characters.
bool ScrambleTitleFlags(const std::uint32_t (&header)[2], std::uint8_t* body, std::size_t size,
                        std::uint32_t code, bool check);
// Writes the seen names (header: the format and a fresh random word) through
// the crash-safe writer; false when nothing was written.
bool SaveTitleFlags();

// The data loaders the title functions call; each logs its own error line.
bool LoadTitleScranbleData(const char* name);
bool LoadTitleNameData(const char* name);
bool LoadTitleBalloons(const char* name);
bool LoadTitleFlagData(std::int32_t number);
// The balloon text of an entry ("*" when out of range).
const char* BalloonText(std::int32_t entry);

// The typed code: every entry's byte becomes 0xFF; the seen names stay.
void OpenEveryEntry();

// The recollection menu.
void OpenMeMenu(int x, int y, int itemHeight);
int MeMenuHandler(CMenu* menu, int code, std::intptr_t item, void* user);
void CloseMeMenu();
void ResetMeMenuState();
bool MeMenuOpen();
// `_MeMenu`: the entry's recollection menu, or line 0 chosen at once for an
// entry of one name; texts are the lines' texts (empty: none).
void MeMenu(std::int32_t entry, const std::vector<std::string>& texts);

// The gallery's side of the scenario's seen marks; start-up installs it.
class gallery_marks_impl_t : public Script::GalleryMarks {
 public:
  void SetMeFlag(const char* name, bool save) override;
};
void InstallGalleryMarks();

}  // namespace Title
