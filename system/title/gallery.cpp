/*
 * Keeps which gallery names have been seen as bits in one shared GalleryState, and stores them on
 * disk as a scrambled list of names rather than as bits. The code and the name table have to be
 * loaded before LoadTitleFlagData, which sizes the flag bytes and replays the stored names through
 * SetMeFlag. From then on a new mark sets a bit and appends the name to seenNames, and
 * SaveTitleFlags writes that whole list out again. MeMenu reads the same bits to build a list menu
 * at the cursor, and MeMenuHandler leaves the picked line in the shared menu state.
 */
#include "system/title/gallery.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>

#include "base/installed.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "base/random.h"
#include "core/sound/sound.h"
#include "host/text/text.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "system/title/title_process.h"
#include "ui/list_menu/list_menu.h"

namespace Title {

namespace {

// Name k owns bit 1 << k of a one-byte flag, so index 8 would fall outside the byte.
constexpr std::size_t kMaxNames = 8;
constexpr std::uint32_t kLockedColour = 0xFF808080u;
constexpr std::uint32_t kOpenColour = 0xFFFFFFFFu;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }


// 64-byte records of NUL-ended texts (a record without its NUL keeps its 64
// bytes); a shorter remainder is ignored.
std::vector<std::string> TextRecords(const std::string& bytes) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at + kNameRecordSize <= bytes.size(); at += kNameRecordSize) {
    const char* record = bytes.data() + at;
    out.emplace_back(record, strnlen(record, kNameRecordSize));
  }
  return out;
}

// The keystream of the flag file: a 32-bit xorshift seeded from the code
// and both header words, one byte of each step.
std::uint32_t StreamSeed(const std::uint32_t (&header)[2], std::uint32_t code) {
  std::uint32_t s = code ^ (header[0] * 0x9E3779B9u) ^ ((header[1] << 13) | (header[1] >> 19));
  // Zero is a fixed point of xorshift: from it each step would give 0 and the body would stay in
  // plain text.
  return s ? s : 0x6D2B79F5u;
}

// NUL-ended names, none empty, of printable CP932 characters.
bool ValidSeenNames(const std::uint8_t* body, std::size_t size) {
  // The last byte must be a NUL, so the last name is known to be complete.
  if (size == 0 || body[size - 1] != 0) return false;
  bool startOfName = true;
  for (std::size_t i = 0; i < size;) {
    const std::uint8_t c = body[i];
    if (c == 0) {
      // A NUL where a name should start means an empty name: "a", NUL, NUL fails at the third
      // byte.
      if (startOfName) return false;
      startOfName = true;
      ++i;
      continue;
    }
    startOfName = false;
    if (c < 0x20 || c == 0x7F || c == 0x80 || c == 0xA0 || c >= 0xFD) return false;
    if (host::text::is_lead_byte(c)) {
      if (i + 1 >= size) return false;
      const std::uint8_t t = body[i + 1];
      // A NUL is no valid second byte, so a lone lead byte cannot swallow the end of its name.
      if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
      i += 2;
    } else {
      ++i;
    }
  }
  return true;
}

void LogNinth(const char* op, const std::string& entry, const char* name) {
  print_log("Title: %s error: item(\"%s\") fname(\"%s\")", op, entry.c_str(), name);
}

}  // namespace

// On failure bytes is left as it was. An empty file may still count as loaded, so callers check
// the size themselves.
bool LoadDataFile(const char* name, std::string& bytes) {
  const char* path = name ? DataPathA(g_PathTableA, kDataPathDataRow, name) : nullptr;
  if (!path || !FileExists(path, nullptr, nullptr)) return false;
  DWORD size = 0;
  void* block = LoadFileA(path, &size, 0);
  if (!block) return false;
  bytes.assign(static_cast<const char*>(block), size);
  LocalFree(block);
  return true;
}

GalleryState& Gallery() {
  static GalleryState state;
  // Runs once, on the first call. The restore assigns a fresh value to the same object, so
  // references to it stay valid, while views and pointers into its old contents do not.
  static const bool registered = (ostrel::on_restore([] { state = GalleryState{}; }), true);
  (void)registered;
  return state;
}

// The result has at least one element: an empty entry gives one empty name, and "a+" gives "a" and
// "". The views point into the entry's own text and last only as long as it is unchanged.
std::vector<std::string_view> SplitEntry(std::string_view entry) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = entry.find('+', start);
    names.push_back(entry.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return names;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The NUL after each name is the form ValidSeenNames demands on loading. Callers pass no empty
// name, since one would make the whole file fail that check.
void RecordSeenName(std::string_view name) {
  std::string& seen = Gallery().seenNames;
  seen.append(name);
  seen.push_back('\0');
}

// The first entry holding the name takes the mark; later entries with the same name are not
// reached. Before LoadTitleFlagData has sized the flags the loop has nothing to walk and the
// result is false.
bool SetMeFlag(const char* name, bool save) {
  if (!name || !*name || *name == '*') return false;
  GalleryState& g = Gallery();
  for (std::size_t e = 0; e < g.entries.size() && e < g.flags.size(); ++e) {
    const std::vector<std::string_view> names = SplitEntry(g.entries[e]);
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k >= kMaxNames) {
        LogNinth("SetMeFlag", g.entries[e], name);
        // Leaves only this entry; the search goes on with the next one.
        break;
      }
      if (!SameName(names[k], name)) continue;
      // In "a+b+c" the name "c" has k = 2 and so bit 0x04.
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << k);
      // A bit already set is neither recorded nor saved again, which keeps repeated showings from
      // growing seenNames.
      if (g.flags[e] & bit) return true;
      g.flags[e] |= bit;
      // Records the spelling of the entry, not that of the caller, which may differ in case.
      RecordSeenName(names[k]);
      if (save) SaveTitleFlags();
      return true;
    }
  }
  return false;
}

// False means either not seen or not found in an entry; the two are not told apart.
bool FindFlag(const char* name) {
  if (!name || !*name || *name == '*') return false;
  GalleryState& g = Gallery();
  for (std::size_t e = 0; e < g.entries.size() && e < g.flags.size(); ++e) {
    const std::vector<std::string_view> names = SplitEntry(g.entries[e]);
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k >= kMaxNames) {
        LogNinth("FindFlag", g.entries[e], name);
        break;
      }
      if (SameName(names[k], name)) return (g.flags[e] & (1u << k)) != 0;
    }
  }
  return false;
}

// Works entry by entry, so a false return partway leaves the earlier entries marked and recorded
// but not saved. Empty names and names beginning with "*" are passed over.
bool SetFullCompFlag(bool save) {
  GalleryState& g = Gallery();
  if (g.entries.empty()) return false;
  for (std::size_t e = 0; e < g.entries.size(); ++e) {
    if (e >= g.flags.size()) {
      print_log("Title: SetFullCompFlag error: %d < %d", static_cast<int>(g.flags.size()), static_cast<int>(e));
      return false;
    }
    const std::vector<std::string_view> names = SplitEntry(g.entries[e]);
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k >= kMaxNames) {
        print_log("Title: SetFullCompFlag error: item(\"%s\") %d", g.entries[e].c_str(), static_cast<int>(k));
        return false;
      }
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << k);
      if (names[k].empty() || names[k][0] == '*' || (g.flags[e] & bit)) continue;
      g.flags[e] |= bit;
      RecordSeenName(names[k]);
    }
  }
  // One write after the loop stands for all the new names.
  if (save) SaveTitleFlags();
  return true;
}

// Skips the same names as SetFullCompFlag, so it holds after that function succeeds. An empty
// table does not count as complete.
bool CheckFullCompFlag() {
  GalleryState& g = Gallery();
  if (g.entries.empty()) return false;
  for (std::size_t e = 0; e < g.entries.size(); ++e) {
    if (e >= g.flags.size()) {
      print_log("Title: CheckFullCompFlag error: %d < %d", static_cast<int>(g.flags.size()), static_cast<int>(e));
      return false;
    }
    const std::vector<std::string_view> names = SplitEntry(g.entries[e]);
    for (std::size_t k = 0; k < names.size(); ++k) {
      if (k >= kMaxNames) {
        print_log("Title: CheckFullCompFlag error: item(\"%s\") %d", g.entries[e].c_str(), 0);
        return false;
      }
      if (!names[k].empty() && names[k][0] != '*' && !(g.flags[e] & (1u << k))) return false;
    }
  }
  return true;
}

// Works in place, and both directions run the same loop because XOR undoes itself: 0x41 ^ 0x5A is
// 0x1B, and 0x1B ^ 0x5A is 0x41 again. When the name check fails the body has already been
// changed.
bool ScrambleTitleFlags(const std::uint32_t (&header)[2], std::uint8_t* body, std::size_t size, std::uint32_t code,
                        bool check) {
  if (check && header[0] != kFlagFileFormat) return false;
  std::uint32_t s = StreamSeed(header, code);
  for (std::size_t i = 0; i < size; ++i) {
    // The three shifts, their order and the byte taken below are part of the file format; changing
    // one makes existing flag files unreadable.
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    body[i] ^= static_cast<std::uint8_t>(s >> 24);
  }
  return !check || ValidSeenNames(body, size);
}

// Writes the complete seenNames over the old file, so the list must hold the names loaded earlier
// as well as the new ones.
bool SaveTitleFlags() {
  GalleryState& g = Gallery();
  if (g.seenNames.empty() || g.code == 0 || g.flagPath.empty()) return false;
  // The random word changes the keystream at each save. It lies unscrambled in the header, where
  // loading needs it to rebuild the seed.
  const std::uint32_t random = ostrel::game_random.next();
  const std::uint32_t header[2] = {kFlagFileFormat, random};
  std::vector<std::uint8_t> file(kFlagHeaderSize + g.seenNames.size());
  std::memcpy(file.data(), header, kFlagHeaderSize);
  std::memcpy(file.data() + kFlagHeaderSize, g.seenNames.data(), g.seenNames.size());
  // Only the part after the header is scrambled: the names "ab" and "c" take 5 bytes with their
  // NULs, in a file of 13.
  ScrambleTitleFlags(header, file.data() + kFlagHeaderSize, g.seenNames.size(), g.code, false);
  const bool written = WriteFileSafely(g.flagPath.c_str(), file.data(), static_cast<DWORD>(file.size()), true);
  if (!written) print_log("Title: SaveFlag error.");
  return written;
}

bool LoadTitleScranbleData(const char* name) {
  std::string bytes;
  if (!LoadDataFile(name, bytes) || bytes.size() < 4) {
    print_log("Title: LoadScranbleCode error.");
    return false;
  }
  std::uint32_t code = 0;
  // Takes the first four bytes in the machine's byte order. A code of 0 still loads, but then
  // SaveTitleFlags and LoadTitleFlagData refuse to work.
  std::memcpy(&code, bytes.data(), 4);
  Gallery().code = code;
  return true;
}

// Replaces the entries without touching the flags, so LoadTitleFlagData has to follow to bring the
// two to the same length.
bool LoadTitleNameData(const char* name) {
  std::string bytes;
  if (!LoadDataFile(name, bytes) || bytes.size() < kNameRecordSize) {
    print_log("Title: LoadName error.");
    return false;
  }
  Gallery().entries = TextRecords(bytes);
  return true;
}

bool LoadTitleBalloons(const char* name) {
  const char* path = name ? DataPathA(g_PathTableA, kDataPathDataRow, name) : nullptr;
  // Balloons are optional: a file that does not exist is a success and leaves the present texts
  // alone. A null name goes on to the error below.
  if (path && !FileExists(path, nullptr, nullptr)) return true;
  std::string bytes;
  if (!LoadDataFile(name, bytes) || bytes.size() < kNameRecordSize) {
    print_log("Title: LoadBalloon error.");
    return false;
  }
  Gallery().balloons = TextRecords(bytes);
  return true;
}

// The path is set and seenNames emptied before the checks, so a failed load leaves no names from
// an earlier one behind.
bool LoadTitleFlagData(std::int32_t number) {
  GalleryState& g = Gallery();
  const wchar_t* path = DataPathW(g_PathTableW, 1, number);
  g.flagPath = path ? path : L"";
  g.seenNames.clear();
  if (g.entries.empty() || g.code == 0) {
    g.flags.clear();
    print_log("Title: LoadFlag error.");
    return false;
  }
  g.flags.assign(g.entries.size(), 0);
  // No flag file yet is the normal first start: all flags are 0 and the load succeeds.
  if (g.flagPath.empty() || !StatFileW(g.flagPath.c_str(), nullptr, nullptr)) return true;
  DWORD size = 0;
  void* block = LoadFileW(g.flagPath.c_str(), &size, 0);
  if (!block) return true;
  std::vector<std::uint8_t> file(static_cast<const std::uint8_t*>(block), static_cast<const std::uint8_t*>(block) + size);
  LocalFree(block);
  // The smallest useful body is one character and its NUL, so anything under 10 bytes counts as
  // nothing seen.
  if (file.size() < kFlagHeaderSize + 2) return true;
  std::uint32_t header[2];
  std::memcpy(header, file.data(), kFlagHeaderSize);
  std::uint8_t* body = file.data() + kFlagHeaderSize;
  const std::size_t length = file.size() - kFlagHeaderSize;
  if (!ScrambleTitleFlags(header, body, length, g.code, true)) {
    print_log("Title: LoadFlag error.");
    return false;
  }
  for (std::size_t at = 0; at < length;) {
    const char* name = reinterpret_cast<const char*>(body + at);
    const std::size_t n = strnlen(name, length - at);
    // Marks without saving, as the file would otherwise be written once per name. A name that no
    // entry holds any more is not recorded.
    SetMeFlag(std::string(name, n).c_str(), false);
    // Steps over the name and its NUL: "ab" and "c" are read at 0 and 3, and the loop ends at 5.
    at += n + 1;
  }
  // Rewrites the file with the names that matched. If none did, seenNames is empty and the old
  // file stays.
  SaveTitleFlags();
  return true;
}

// The pointer is into the stored text and goes stale when the balloons are loaded again.
const char* BalloonText(std::int32_t entry) {
  const GalleryState& g = Gallery();
  if (entry < 0 || static_cast<std::size_t>(entry) >= g.balloons.size()) return "*";
  return g.balloons[static_cast<std::size_t>(entry)].c_str();
}

void OpenEveryEntry() {
  // Sets all eight bits, also those without a name. SaveTitleFlags writes names only, so this
  // opening is gone after the next LoadTitleFlagData.
  for (std::uint8_t& f : Gallery().flags) f = 0xFF;
}

// The kept pointer is only compared with the list and not followed, so a menu that has left the
// list in another way reads as closed.
bool MeMenuOpen() {
  const CMenu* menu = Gallery().me.menu;
  if (!menu) return false;
  const std::list<CMenu*>& list = CMenu::List();
  return std::find(list.begin(), list.end(), menu) != list.end();
}

void CloseMeMenu() {
  MeMenuState& me = Gallery().me;
  CMenu* menu = me.menu;
  // Asked before the pointer is cleared, because MeMenuOpen reads it. The state is reset before
  // the delete, so code run by the destructor already finds the menu closed.
  const bool open = MeMenuOpen();
  me.menu = nullptr;
  me.lineCount = 0;
  me.chosen = -1;
  if (open) delete menu;
}

void ResetMeMenuState() { CloseMeMenu(); }

void OpenMeMenu(int x, int y, int itemHeight) {
  CMenu* menu = CMenu::Create(new CMenu(), y, 0, 0, itemHeight, &MeMenuHandler, nullptr, 0);
  if (!menu) return;
  menu->x = x;
  // The frame pictures "frame0.png" to "frame4.png"; a missing one leaves its slot empty.
  for (int i = 0; i < 5; ++i) {
    menu->pictures[i].reset();
    const std::string name = "frame" + std::to_string(i) + ".png";
    const char* path = DataPathA(g_PathTableA, 18, name.c_str());
    if (path && FileExists(path, nullptr, nullptr))
      D3DTexture::Get(path, menu->pictures[i].put(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
  }
  menu->SetFont(CMenu::DefaultFont());
  Gallery().me.menu = menu;
}

// Code 1 with an item is a choice and code 2 closes without one. It returns 1 once the menu has
// been deleted and 0 while it still stands, so menu must not be used after CloseMeMenu.
int MeMenuHandler(CMenu* menu, int code, std::intptr_t item, void*) {
  MeMenuState& me = Gallery().me;
  if (code == 1 && item >= 0) {
    if (menu && static_cast<std::size_t>(item) < menu->items.size() &&
        (menu->items[static_cast<std::size_t>(item)]->flags & CMenuItem::kSkipped)) {
      ostrel::sound::play_se("se003");
      return 0;
    }
    CloseMeMenu();
    // Has to come after CloseMeMenu, which sets chosen back to -1.
    me.chosen = static_cast<int>(item);
    ostrel::sound::play_se("se001");
    MarkTitleButtonHeld(true);
    return 1;
  }
  if (code == 2) {
    CloseMeMenu();
    ostrel::sound::play_se("se002");
    MarkTitleButtonHeld(false);
    return 1;
  }
  return 0;
}

void MeMenu(std::int32_t entry, const std::vector<std::string>& texts) {
  GalleryState& g = Gallery();
  g.currentEntry = entry;
  // The unsigned comparison also catches negative numbers: -1 becomes 0xFFFFFFFF.
  if (static_cast<std::uint32_t>(entry) >= g.entries.size()) return;
  const std::size_t e = static_cast<std::size_t>(entry);
  const std::vector<std::string_view> names = SplitEntry(g.entries[e]);
  if (names.size() < 2) {
    g.me.chosen = 0;
    return;
  }
  if (e >= g.flags.size()) return;
  const std::uint8_t bits = g.flags[e];
  CloseTitleBalloon();
  CloseMeMenu();
  // Tested after the old menu is closed, so an entry with too many names leaves no menu open.
  if (names.size() > kMaxNames) return;
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(g_MainWindow, &p);
  // lfHeight is negative when it gives a character height, hence the absolute value: -24 gives 28.
  const int height = static_cast<int>(std::abs(CMenu::DefaultFont().lfHeight) * 1.2);
  OpenMeMenu(p.x, p.y, height);
  if (!g.me.menu) return;
  g.me.lineCount = static_cast<int>(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    CMenuItem line{};
    const bool seen = (bits & (1u << k)) != 0;
    // An unseen part keeps its line, so item numbers match name positions, but MeMenuHandler
    // refuses to choose it.
    line.flags = seen ? 0 : CMenuItem::kSkipped;
    line.colour = seen ? kOpenColour : kLockedColour;
    line.text = k < texts.size() ? texts[k].c_str() : "";
    g.me.menu->AddItem(line);
  }
  g.me.menu->Activate();
}

// The qualifier is needed: a plain SetMeFlag here would name this method and call itself without
// end.
void gallery_marks_impl_t::SetMeFlag(const char* name, bool save) { Title::SetMeFlag(name, save); }

void InstallGalleryMarks() { Script::GalleryMarksSlot().install(std::make_shared<gallery_marks_impl_t>()); }

}  // namespace Title
