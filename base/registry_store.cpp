#include "base/registry_store.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr const char* company_word = "VorleskWorks";
constexpr const char* build_word = "pc";
constexpr const char* product_key_word = "solmarch_21_pc";

std::string key_path(const char* product, const char* subkey) {
  std::string path = std::string("Software\\") + company_word + "\\" + product;
  if (subkey && *subkey) {
    path += '\\';
    path += subkey;
  }
  return path;
}

// The product key, or "Common" for the root selector -2.
std::string key_path_for_root(HKEY root, const char* subkey) {
  return key_path(root == REG_ROOT_COMMON ? "Common" : product_key_word, subkey);
}

// The key the last read opened, kept open for the next: the settings are
// read several times a frame, and opening the key each time (its path
// built, split and resolved) was a few heap allocations each time. A key
// that did not open is not kept; a kept key deleted later reads as empty,
// as a fresh open of it would fail.
struct open_key_t {
  std::string product, subkey;
  HKEY key = nullptr;
};
std::mutex g_open_mutex;
// Never destroyed: the key stays open until the process ends.
open_key_t& g_open = *new open_key_t;

// The 32-bit settings of "main" that have a range: what their controls can
// set or their meaning allows. The readers compute with them (a slider's
// position, a table's index, a wait in milliseconds), so a stored value is
// read into its range. A switch (0 to 1) is on for any value but 0. A
// setting that gives every value a meaning (a disguise type: an unknown one
// is the black screen; the screenshot format) has none.
struct setting_range_t {
  const char* name;
  std::int32_t low, high;
};
constexpr std::int32_t kNoEnd = INT32_MAX;
constexpr setting_range_t kSettingRanges[] = {
    // The message page.
    {"MsgSkipUnseen", 0, 1}, {"MsgSkipLowCancel", 0, 1}, {"MsgUseRuby", 0, 1}, {"MsgAutoNoVoiceToSkip", 0, 1},
    {"MsgAlreadyColor", 0, 1}, {"MsgBtnAutoHide", 0, 1}, {"TextSpeed", 0, 12}, {"MsgAutoInterval", 0, kNoEnd},
    {"MsgAutoUnit", 0, kNoEnd},
    // The volume and voice pages (the volumes have the rule of their own
    // that start-up applies).
    {"MasterMute", 0, 1}, {"SoundMute", 0, 1}, {"MusicMute", 0, 1}, {"VoiceMute", 0, 1}, {"BackMute", 0, 1},
    {"VoicePower", 0, 1}, {"VoiceSkip", 0, 1},
    // The options page and the battle options it shows.
    {"CursorAutoMove", 0, 1}, {"CursorSpeed", 1, 4}, {"CursorImage", 0, kNoEnd}, {"BalloonEnable", 0, 1},
    {"BalloonTime", 0, 1500}, {"TextureFilterMin", 0, 5}, {"TextureFilterMag", 0, 5}, {"EnableImageCache", 0, 1}, {"PauseInactive", 0, 1},
    {"AdvEffectEnable", 0, 1}, {"LimitDifferenceCG", 0, 1}, {"HSceneSkip", 0, 1}, {"ShadowEnable", 0, 1},
    {"GlareEnable", 0, 1}, {"BumpEnable", 0, 1}, {"ReflectLevel", 0, 1}, {"BtlSkipEnable", 0, 1},
    {"BtlTextVisible", 0, 1}, {"BtlExclamation", 0, 1}, {"BtlReopen", 0, 1}, {"BtlSortMode", 0, 3},
    // The start-up pages: display, pad, network.
    {"Fullscreen", 0, 1}, {"Fullcolor", 0, 1}, {"Vsync", 0, 1}, {"HWCursor", 0, 1}, {"ShaderEnable", 0, 1},
    {"MipMap", 0, 1}, {"WheelEnable", 0, 1}, {"DwmComposition", 0, 1}, {"MovieSkip", 0, 1}, {"EvrMode2", -1, 1},
    {"PadEnable", 0, 1}, {"PadState", 0, 1}, {"ConnectNetwork", 0, 1}, {"AutoUpdate", 0, 1},
};

bool same_name(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
}

// A 32-bit value just read: into its range when it is a setting of "main"
// that has one.
void into_range(const char* subkey, const char* name, unsigned char (&raw)[4]) {
  if (!name || !same_name(subkey, "main")) return;
  for (const setting_range_t& r : kSettingRanges) {
    if (!same_name(name, r.name)) continue;
    std::int32_t v;
    std::memcpy(&v, raw, sizeof v);  // little-endian, as the store keeps it
    v = r.low == 0 && r.high == 1 ? (v != 0 ? 1 : 0) : std::clamp(v, r.low, r.high);
    std::memcpy(raw, &v, sizeof v);
    return;
  }
}

// Reads at most `limit` bytes of a value of the product's subkey; false when
// the key or the value is missing or the value is larger than the limit. A
// setting of exactly 4 bytes is read into its range.
bool read_value(const char* product, const char* subkey, const char* name, void* dest, DWORD limit, DWORD* size) {
  if (!subkey) subkey = "";
  std::lock_guard lock(g_open_mutex);
  if (!g_open.key || g_open.product != product || g_open.subkey != subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key_path(product, subkey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return false;
    if (g_open.key) RegCloseKey(g_open.key);
    g_open = {product, subkey, key};
  }
  // One query: a value larger than the room answers ERROR_MORE_DATA.
  DWORD got = dest ? limit : 0;
  const bool ok =
      RegQueryValueExA(g_open.key, name, nullptr, nullptr, static_cast<BYTE*>(dest), &got) == ERROR_SUCCESS;
  if (ok && dest && got == 4) {
    unsigned char raw[4];
    std::memcpy(raw, dest, 4);
    into_range(subkey, name, raw);
    std::memcpy(dest, raw, 4);
  }
  if (ok && dest && size) *size = got;
  return ok;
}

bool write_value(const std::string& path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

struct key_custom_cache_t {
  DWORD entries[12] = {};
  bool loaded = false;
};
key_custom_cache_t g_key_custom;

struct font_scale_t {
  const char* face;  // CP932
  float value;
};

// "源ノ角ゴシック" in CP932.
#define SOURCE_HAN_SANS "\x8c\xb9\x83\x6d\x8a\x70\x83\x53\x83\x56\x83\x62\x83\x4e"

constexpr font_scale_t builtin_font_scales[] = {
    {"Cambria Math", 2.48f},
    {"Candara", 0.07f},
    {"Gabriola", 0.5f},
    {"Gadugi", -0.07f},
    {"Lucida Sans Unicode", 0.0f},
    {"Malgun Gothic", 0.16f},
    {"Microsoft Himalaya", -0.07f},
    {"Microsoft JhengHei", -0.07f},
    {"Microsoft New Tai Lue", 0.16f},
    {"Microsoft Sans Serif", 0.16f},
    {"Microsoft Tai Le", 0.16f},
    {"Microsoft YaHei", 0.16f},
    {"Microsoft YaHei UI", 0.21f},
    {"MS Reference Sans Serif", 0.16f},
    {"MV Boli", 0.0f},
    {"PMingLiU-ExtB", 0.0f},
    {"Sitka Banner", 0.38f},
    {"Sitka Display", 0.38f},
    {"Sitka Heading", 0.38f},
    {"Sitka Small", 0.43f},
    {"Sitka Subheading", 0.38f},
    {"Sitka Text", 0.38f},
    {SOURCE_HAN_SANS " ExtraLight", 0.25f},
    {SOURCE_HAN_SANS " Light", 0.2f},
    {SOURCE_HAN_SANS " Normal", 0.2f},
    {SOURCE_HAN_SANS " Regular", 0.2f},
    {SOURCE_HAN_SANS " Medium", 0.25f},
    {SOURCE_HAN_SANS " Bold", 0.3f},
    {SOURCE_HAN_SANS " Heavy", 0.34f},
};

}  // namespace

const char* GetProductKeyWord() { return product_key_word; }
const char* GetBuildWord() { return build_word; }

bool RegValueExists(const char* subkey, const char* name) {
  return read_value(product_key_word, subkey, name, nullptr, 0, nullptr);
}

bool RegReadDword(const char* subkey, const char* name, void* dest, DWORD capacity, DWORD* size_out) {
  if (size_out) *size_out = 0;
  if (!dest) return false;
  return read_value(product_key_word, subkey, name, dest, capacity, size_out);
}

DWORD RegReadDwordOr(const char* subkey, const char* name) {
  // Shorter values fill the low bytes (little-endian), the rest stays 0.
  DWORD value = 0;
  DWORD bytes = 0;
  unsigned char raw[4] = {};
  if (!read_value(product_key_word, subkey, name, raw, 4, &bytes)) return 0;
  for (DWORD i = 0; i < bytes; ++i) value |= static_cast<DWORD>(raw[i]) << (8 * i);
  return value;
}

DWORD RegReadMainDword(const char* name, DWORD default_value) {
  DWORD bytes = 0;
  unsigned char raw[4] = {};
  if (!read_value(product_key_word, "main", name, raw, 4, &bytes)) return default_value;
  DWORD value = 0;
  for (DWORD i = 0; i < bytes; ++i) value |= static_cast<DWORD>(raw[i]) << (8 * i);
  return value;
}

bool RegWriteDword(const char* subkey, const char* name, DWORD value) {
  unsigned char raw[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  return write_value(key_path(product_key_word, subkey), name, REG_DWORD, raw, 4);
}

bool RegWriteValue(HKEY root, const char* subkey, const char* name, DWORD type, const void* data,
                   DWORD size) {
  if (size == 0) size = RegValueSize(type, data, 0);
  return write_value(key_path_for_root(root, subkey), name, type, data, size);
}

DWORD RegValueSize(DWORD type, const void* data, DWORD size) {
  if (size != 0) return size;
  const char* text = static_cast<const char*>(data);
  switch (type) {
    case REG_SZ:
      return text ? static_cast<DWORD>(std::strlen(text) + 1) : 0;
    case REG_DWORD:
      return 4;
    case REG_MULTI_SZ: {
      if (!text) return 0;
      // The whole list up to and including its closing pair of zeros.
      DWORD i = 0;
      while (text[i] != '\0' || text[i + 1] != '\0') ++i;
      return i + 2;
    }
    case REG_QWORD:
      return 8;
    default:
      return 0;
  }
}

int RegWriteDwordIfChanged(const char* subkey, const char* name, DWORD value, DWORD default_value) {
  if (value == default_value && !RegValueExists(subkey, name)) return -1;
  return RegWriteDword(subkey, name, value) ? 1 : 0;
}

bool RegRemoveValue(HKEY root, const char* subkey, const char* name) {
  HKEY key = nullptr;
  LONG error = RegOpenKeyExA(HKEY_CURRENT_USER, key_path_for_root(root, subkey).c_str(), 0, KEY_ALL_ACCESS, &key);
  if (error == ERROR_FILE_NOT_FOUND) return true;
  if (error != ERROR_SUCCESS) return false;
  error = RegDeleteValueA(key, name);
  RegCloseKey(key);
  return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND;
}

int SaveWindowColorHSV(const std::int32_t (&record)[4]) {
  if (!RegValueExists("main", "WndColorHSV") &&
      std::memcmp(record, kDefaultWndColorHSV, sizeof kDefaultWndColorHSV) == 0)
    return -1;
  unsigned char raw[16];
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) raw[i * 4 + b] = static_cast<unsigned char>(static_cast<std::uint32_t>(record[i]) >> (8 * b));
  return RegWriteValue(HKEY_CURRENT_USER, "main", "WndColorHSV", REG_BINARY, raw, 16) ? 1 : 0;
}

DWORD GetKeyCustom(int index) {
  if (index < 0 || index >= 12) return 0;
  if (!g_key_custom.loaded) {
    unsigned char raw[48] = {};
    DWORD bytes = 0;
    if (!read_value(product_key_word, "custom", "KeyCustom", raw, 48, &bytes)) return 0;
    for (int i = 0; i < 12; ++i) {
      DWORD entry = 0;
      for (int b = 0; b < 4; ++b) entry |= static_cast<DWORD>(raw[i * 4 + b]) << (8 * b);
      g_key_custom.entries[i] = entry;
    }
    g_key_custom.loaded = true;
  }
  return g_key_custom.entries[index];
}

void ResetKeyCustomCache() { g_key_custom = {}; }

float GetFontScale(const char* face_name, bool use_registry) {
  if (!face_name) return 0.0f;
  if (use_registry) {
    unsigned char raw[4] = {};
    DWORD bytes = 0;
    if (read_value("Common", "v1_font", face_name, raw, 4, &bytes) && bytes == 4) {
      float value;
      std::memcpy(&value, raw, 4);
      if (std::isfinite(value)) return value;  // an infinite position counts as none
    }
  }
  for (const auto& entry : builtin_font_scales)
    if (std::strcmp(entry.face, face_name) == 0) return entry.value;
  return 0.0f;
}
