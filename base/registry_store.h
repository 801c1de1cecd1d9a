// The program's settings: one key per product under
// HKEY_CURRENT_USER\Software\VorleskWorks, with the subkeys "main", "custom"
// and "voice", and the company-wide key "Common" ("v1_font"). Every operation
// opens the key, does one thing and closes it. Names are CP932; a null or
// empty subkey means the product key itself.
#pragma once

#include <cstdint>

#include "host/base/win_types.h"
#include "host/registry/registry.h"

// "solmarch_21_" and the build word; names the settings key and the folders.
const char* GetProductKeyWord();
// The build word alone (also the update query's type).
const char* GetBuildWord();

// Root selector of RegWriteValue/RegRemoveValue: HKEY_CURRENT_USER with the
// company key "Common" in place of the product key.
#define REG_ROOT_COMMON (reinterpret_cast<HKEY>(static_cast<INT_PTR>(-2)))

// Every reader below reads a 32-bit setting of "main" that has a range (the
// values its control can set: "CursorSpeed" 1 to 4, "TextSpeed" 0 to 12, a
// switch 0 or 1 ...) into that range: the pages and the game compute with
// them, and a stored value may be anything.
bool RegValueExists(const char* subkey, const char* name);
// Reads the raw bytes (at most `capacity`) into dest; size_out, when given,
// is 0 on entry and the number of bytes read on success. A stored value
// larger than capacity fails and leaves dest unchanged.
bool RegReadDword(const char* subkey, const char* name, void* dest, DWORD capacity, DWORD* size_out);
DWORD RegReadDwordOr(const char* subkey, const char* name);
DWORD RegReadMainDword(const char* name, DWORD default_value);

bool RegWriteDword(const char* subkey, const char* name, DWORD value);
// root: HKEY_CURRENT_USER or REG_ROOT_COMMON. A size of 0 is taken from
// RegValueSize(type, data, 0).
bool RegWriteValue(HKEY root, const char* subkey, const char* name, DWORD type, const void* data,
                   DWORD size);
DWORD RegValueSize(DWORD type, const void* data, DWORD size);

// 1 written, 0 write failed, -1 skipped: a value equal to its default is
// written only when it is already stored.
int RegWriteDwordIfChanged(const char* subkey, const char* name, DWORD value, DWORD default_value);
// True when the value is gone afterwards (also when there was nothing to delete).
bool RegRemoveValue(HKEY root, const char* subkey, const char* name);

// The message-window colour record: hue, saturation, value, alpha.
constexpr std::int32_t kDefaultWndColorHSV[4] = {0, 0, 255, 153};
// Writes the record as "WndColorHSV" under "main" by the rule of
// RegWriteDwordIfChanged (the default is kDefaultWndColorHSV).
int SaveWindowColorHSV(const std::int32_t (&record)[4]);

// Entry index (0 to 11) of "KeyCustom" under "custom"; 0 when not stored.
DWORD GetKeyCustom(int index);
// Forgets the loaded key customisation table (tests).
void ResetKeyCustomCache();

// The vertical text offset of a font face: the stored "v1_font" value under
// "Common" when use_registry is set and one is stored, else the built-in one.
float GetFontScale(const char* face_name, bool use_registry);
