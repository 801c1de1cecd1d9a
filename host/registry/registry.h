// The settings store behind the Windows registry calls. Keys under
// HKEY_CURRENT_USER\Software\VorleskWorks live below the settings root of
// host::fs (one file per key); nothing else of the registry exists here.
//
// On disk: the key Software\VorleskWorks\<a>\<b> is the file <root>/<a>/<b>.
// A key that has subkeys is a folder; its own values (rare) are in the file
// ".values" inside it. Key and value names match without regard to ASCII case;
// a new file or folder takes the spelling of its first writer. Files are 0600,
// folders 0700, and every write replaces the key's file crash-safely.
//
// The file format is text, one value per line, so that it can be read and
// mended by hand:
//
//   solmarch-settings 1
//   value <type> "<name>" <data>
//   ...
//   end <number of values>
//
// <type> is the registry type in decimal (1 REG_SZ, 3 REG_BINARY, 4 REG_DWORD,
// 7 REG_MULTI_SZ, 11 REG_QWORD, any other number kept as it is). <name> is the
// CP932 name with '"', '\' and every byte outside 0x20-0x7E written as \xHH.
// <data> is the exact stored bytes in lower-case hexadecimal, or "-" when
// there are none. Lines end in LF. Anything else, a missing end line or a
// count that does not match, makes the file unparsable: it is renamed aside
// (to "<name>.bad-<time>"), the error logged, and the key reads as empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/win_types.h"

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;
using PHKEY = HKEY*;

#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(0x80000001))))

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Results are Win32 error codes: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (key or
// value missing), ERROR_MORE_DATA (buffer too small; *size says how much is
// needed), ERROR_ACCESS_DENIED (write through a read-only handle, a key path
// outside the program's own), ERROR_INVALID_PARAMETER.
LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM access, PHKEY result);
// Creates missing parent keys at once; a new key's own file appears with its
// first value.
LONG RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options,
                     REGSAM access, void* security, PHKEY result, DWORD* disposition);
LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR name);
LONG RegCloseKey(HKEY key);

namespace host::registry {

struct value_t {
  std::string name;  // CP932
  DWORD type = REG_NONE;
  std::string data;  // the exact bytes
};

// The largest settings file: far above what the program's keys hold (a few
// hundred short values), so a larger one is damaged, not a player's. It is
// set aside unread, and a write that would pass it is refused.
inline constexpr std::size_t settings_file_limit = 1 << 20;

// The file format above. parse() is strict: false (with a reason) on anything
// that is not exactly a file serialize() could have written, or that is
// larger than settings_file_limit. Its time grows with the file's length.
std::string serialize(const std::vector<value_t>& values);
bool parse(std::string_view text, std::vector<value_t>& values, std::string& reason);

// The first settings file of this run that could not be written (logged when
// it failed), for the program to tell the player at exit; empty when every
// write succeeded. forget_unsaved_settings() starts over.
std::string unsaved_settings_file();
void forget_unsaved_settings();

}  // namespace host::registry
