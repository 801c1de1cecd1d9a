#include "host/registry/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "host/base/host_log.h"
#include "host/fs/fs.h"
#include "host/text/text.h"

struct HKEY__ {
  std::vector<std::string> components;  // CP932 key names below the company key
  REGSAM access = 0;
};

namespace host::registry {
namespace {

constexpr std::string_view header_line = "solmarch-settings 1";
constexpr const char* values_file_in_folder = ".values";

// One writer at a time within the process: a write reads, changes and
// replaces the whole file.
std::mutex g_mutex;

const char hex_digits[] = "0123456789abcdef";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void append_name(std::string& out, std::string_view name) {
  out += '"';
  for (unsigned char c : name) {
    if (c >= 0x20 && c <= 0x7E && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex_digits[c >> 4];
      out += hex_digits[c & 15];
    }
  }
  out += '"';
}

// Reads a quoted name at text[pos]; pos ends after the closing quote.
bool read_name(std::string_view text, std::size_t& pos, std::string& name) {
  if (pos >= text.size() || text[pos] != '"') return false;
  ++pos;
  name.clear();
  while (pos < text.size() && text[pos] != '"') {
    char c = text[pos];
    if (c == '\\') {
      if (pos + 3 >= text.size() || text[pos + 1] != 'x') return false;
      int hi = hex_value(text[pos + 2]);
      int lo = hex_value(text[pos + 3]);
      if (hi < 0 || lo < 0) return false;
      name += static_cast<char>(hi * 16 + lo);
      pos += 4;
    } else {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
      name += c;
      ++pos;
    }
  }
  if (pos >= text.size()) return false;
  ++pos;
  return true;
}

bool read_number(std::string_view text, std::size_t& pos, std::uint64_t limit, std::uint64_t& value) {
  std::size_t start = pos;
  value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[pos] - '0');
    if (value > limit || pos - start > 10) return false;
    ++pos;
  }
  return pos > start && !(text[start] == '0' && pos - start > 1);
}

// A name as equal_no_case compares it: ASCII letters folded, every other
// byte (CP932 ones included) as it is.
std::string folded_name(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

bool parse_value_line(std::string_view line, value_t& value) {
  constexpr std::string_view prefix = "value ";
  if (line.substr(0, prefix.size()) != prefix) return false;
  std::size_t pos = prefix.size();
  std::uint64_t type = 0;
  if (!read_number(line, pos, 0xFFFFFFFFu, type)) return false;
  value.type = static_cast<DWORD>(type);
  if (pos >= line.size() || line[pos] != ' ') return false;
  ++pos;
  if (!read_name(line, pos, value.name)) return false;
  if (pos >= line.size() || line[pos] != ' ') return false;
  ++pos;
  std::string_view data = line.substr(pos);
  value.data.clear();
  if (data == "-") return true;
  if (data.empty() || data.size() % 2 != 0) return false;
  value.data.reserve(data.size() / 2);
  for (std::size_t i = 0; i < data.size(); i += 2) {
    int hi = hex_value(data[i]);
    int lo = hex_value(data[i + 1]);
    if (hi < 0 || lo < 0) return false;
    value.data += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

}  // namespace

std::string serialize(const std::vector<value_t>& values) {
  std::string out(header_line);
  out += '\n';
  for (const value_t& v : values) {
    out += "value ";
    out += std::to_string(v.type);
    out += ' ';
    append_name(out, v.name);
    out += ' ';
    if (v.data.empty()) out += '-';
    for (unsigned char c : v.data) {
      out += hex_digits[c >> 4];
      out += hex_digits[c & 15];
    }
    out += '\n';
  }
  out += "end " + std::to_string(values.size()) + "\n";
  return out;
}

bool parse(std::string_view text, std::vector<value_t>& values, std::string& reason) {
  values.clear();
  if (text.size() > settings_file_limit) {
    reason = "larger than " + std::to_string(settings_file_limit) + " bytes";
    return false;
  }
  // The names so far, ASCII case folded: each new one is looked up once.
  std::unordered_set<std::string> names;
  std::size_t pos = 0;
  auto next_line = [&](std::string_view& line) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) return false;  // every line ends in LF
    line = text.substr(pos, end - pos);
    pos = end + 1;
    return true;
  };
  std::string_view line;
  if (!next_line(line) || line != header_line) {
    reason = "no settings header";
    return false;
  }
  for (std::size_t number = 2;; ++number) {
    if (!next_line(line)) {
      reason = "cut short before its end line";
      values.clear();
      return false;
    }
    if (line.substr(0, 4) == "end ") {
      std::size_t p = 4;
      std::uint64_t count = 0;
      if (!read_number(line, p, 0xFFFFFFFFu, count) || p != line.size() || count != values.size()) {
        reason = "end line does not match the values";
        values.clear();
        return false;
      }
      if (pos != text.size()) {
        reason = "text after the end line";
        values.clear();
        return false;
      }
      return true;
    }
    value_t value;
    if (!parse_value_line(line, value)) {
      reason = "bad value on line " + std::to_string(number);
      values.clear();
      return false;
    }
    if (!names.insert(folded_name(value.name)).second) {
      reason = "value named twice on line " + std::to_string(number);
      values.clear();
      return false;
    }
    values.push_back(std::move(value));
  }
}

namespace {

bool is_predefined(HKEY key) { return key == HKEY_CURRENT_USER; }

// Splits a CP932 key path at '\' (never at a trail byte) and appends the
// names to `components`. False for names that cannot be folders.
bool split_key_path(const char* path, std::vector<std::string>& components) {
  if (!path) return true;
  std::string_view text(path);
  std::string current;
  auto flush = [&]() {
    if (current.empty()) return true;
    if (current == "." || current == ".." || current.find('/') != std::string::npos) return false;
    components.push_back(std::move(current));
    current.clear();
    return true;
  };
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = host::text::char_length(text, i);
    if (n == 1 && text[i] == '\\') {
      if (!flush()) return false;
    } else {
      current.append(text.substr(i, n));
    }
    i += n;
  }
  return flush();
}

// The full component list of base + sub_key below the company key, or
// ERROR_* when the path is not one of the program's own keys.
LONG resolve_key(HKEY base, LPCSTR sub_key, std::vector<std::string>& components) {
  components.clear();
  if (!base) return ERROR_INVALID_PARAMETER;
  if (is_predefined(base)) {
    std::vector<std::string> all;
    if (!split_key_path(sub_key, all)) return ERROR_INVALID_PARAMETER;
    if (all.size() < 2 || !host::text::equal_no_case(all[0], "Software") ||
        !host::text::equal_no_case(all[1], "VorleskWorks"))
      return ERROR_ACCESS_DENIED;
    components.assign(all.begin() + 2, all.end());
    return ERROR_SUCCESS;
  }
  components = base->components;
  if (!split_key_path(sub_key, components)) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

// The key's disk path (each existing component matched ignoring case), or ""
// when a name does not convert to UTF-8.
std::string key_disk_path(const std::vector<std::string>& components) {
  std::string path = host::fs::folder(host::fs::folder_t::settings);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  for (const std::string& name : components) {
    std::string utf8;
    if (!host::text::cp932_to_utf8(name, utf8)) return {};
    path += '/';
    path += utf8;
  }
  return host::fs::match_case(path);
}

std::string values_file(const std::string& key_path) {
  return host::fs::is_folder(key_path) ? key_path + "/" + values_file_in_folder : key_path;
}

// Loads the values of a key file. A missing file is an empty key; a file that
// cannot be read or parsed is renamed aside, logged and read as empty.
void load_values(const std::string& file, std::vector<value_t>& values) {
  values.clear();
  std::string text;
  // One byte past the limit is enough to know the file is too large.
  if (!host::fs::read_file_head(file, settings_file_limit + 1, text)) {
    if (!host::fs::exists(file)) return;
    text.clear();
  }
  std::string reason;
  if (!text.empty() && parse(text, values, reason)) return;
  if (text.empty()) reason = "empty or unreadable";
  // Never over an earlier aside copy: each bad file is kept.
  if (const std::string aside = host::fs::set_aside(file); !aside.empty())
    host::log("Registry: settings file unusable (%s), renamed to \"%s\" \"%s\"", reason.c_str(),
              aside.c_str(), file.c_str());
  else
    host::log("Registry: settings file unusable (%s) and cannot be renamed aside \"%s\"", reason.c_str(),
              file.c_str());
  values.clear();
}

template <typename Values>
auto* find_value(Values& values, std::string_view name) {
  for (auto& v : values)
    if (host::text::equal_no_case(v.name, name)) return &v;
  return static_cast<decltype(&values[0])>(nullptr);
}

// Which file a path names as it stands; replacing a file gives the path a
// new one, so two looks that agree saw the same bytes.
struct file_id_t {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec written{}, changed{};
  bool operator==(const file_id_t& o) const {
    return device == o.device && inode == o.inode && size == o.size && written.tv_sec == o.written.tv_sec &&
           written.tv_nsec == o.written.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

bool identify(const std::string& file, file_id_t& id) {
  struct stat st {};
  if (file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  id = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  return true;
}

// The keys this process has read or written, so that reading a setting
// again costs one status call instead of resolving the path, reading and
// parsing the file. An entry serves while its file is the one it was read
// from; a file changed behind the process's back is read afresh.
struct cached_key_t {
  std::string file;
  file_id_t id;
  std::vector<value_t> values;
};
std::unordered_map<std::string, cached_key_t> g_keys;  // by settings folder and key path in lower case

std::string cache_name(const std::vector<std::string>& components) {
  std::string name = host::fs::folder(host::fs::folder_t::settings);
  for (const std::string& component : components) {
    name += '\\';
    for (char c : component) name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name;
}

// The cached entry of a key whose file is still the one it was read from.
const cached_key_t* cached_key(const std::string& name) {
  auto it = g_keys.find(name);
  if (it == g_keys.end()) return nullptr;
  file_id_t id;
  if (identify(it->second.file, id) && id == it->second.id) return &it->second;
  g_keys.erase(it);
  return nullptr;
}

void remember_key(const std::string& name, const std::string& file, const std::vector<value_t>& values) {
  file_id_t id;
  if (identify(file, id)) g_keys[name] = {file, id, values};
  else g_keys.erase(name);
}

// The values file of a key and its values, from the cache when it holds.
void read_key(const std::vector<std::string>& components, std::string& file, std::vector<value_t>& values) {
  const std::string name = cache_name(components);
  if (const cached_key_t* cached = cached_key(name)) {
    file = cached->file;
    values = cached->values;
    return;
  }
  file = values_file(key_disk_path(components));
  file_id_t before, after;
  const bool existed = identify(file, before);
  load_values(file, values);
  // Kept only when the file did not change while it was read (nor was renamed aside).
  if (existed && identify(file, after) && after == before) g_keys[name] = {file, before, values};
}

std::string g_unsaved_file;  // the first file a write failed on

bool store_values(const std::string& name, const std::string& file, const std::vector<value_t>& values) {
  const std::string text = serialize(values);
  // Written, it could only be set aside at the next read.
  if (text.size() > settings_file_limit) {
    host::log("Registry: the settings would pass %zu bytes; not written \"%s\"", settings_file_limit, file.c_str());
    return false;
  }
  host::fs::create_folders(host::fs::parent_path(file), 0700);
  const bool stored = host::fs::replace_file(file, text, 0600);
  if (stored) {
    remember_key(name, file, values);
  } else {
    g_keys.erase(name);
    if (g_unsaved_file.empty()) {
      g_unsaved_file = file;
      host::log("Registry: the settings cannot be saved to \"%s\"", file.c_str());
    }
  }
  return stored;
}

HKEY new_handle(std::vector<std::string> components, REGSAM access) {
  HKEY key = new HKEY__;
  key->components = std::move(components);
  key->access = access;
  return key;
}

}  // namespace
}  // namespace host::registry

std::string host::registry::unsaved_settings_file() {
  std::lock_guard lock(g_mutex);
  return g_unsaved_file;
}

void host::registry::forget_unsaved_settings() {
  std::lock_guard lock(g_mutex);
  g_unsaved_file.clear();
}

using namespace host::registry;

LONG RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::string> components;
  if (LONG error = resolve_key(key, sub_key, components)) return error;
  std::lock_guard lock(g_mutex);
  if (!cached_key(cache_name(components))) {
    std::string path = key_disk_path(components);
    if (path.empty() || !host::fs::exists(path)) return ERROR_FILE_NOT_FOUND;
  }
  *result = new_handle(std::move(components), access);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options,
                     REGSAM access, void* security, PHKEY result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::vector<std::string> components;
  if (LONG error = resolve_key(key, sub_key, components)) return error;
  std::lock_guard lock(g_mutex);
  // Every parent must be a folder; the key itself becomes a file with its
  // first value (or stays a folder when it already is one).
  std::vector<std::string> prefix;
  if (!host::fs::ensure_folder(host::fs::folder_t::settings)) return ERROR_ACCESS_DENIED;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    prefix.push_back(components[i]);
    std::string path = key_disk_path(prefix);
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    if (host::fs::is_folder(path)) continue;
    if (host::fs::exists(path)) {
      host::log("RegCreateKeyExA: a key with values cannot take subkeys \"%s\"", path.c_str());
      return ERROR_ACCESS_DENIED;
    }
    if (!host::fs::create_folders(path, 0700)) {
      host::log("RegCreateKeyExA: cannot create the folder \"%s\"", path.c_str());
      return ERROR_ACCESS_DENIED;
    }
  }
  std::string path = key_disk_path(components);
  if (path.empty()) return ERROR_INVALID_PARAMETER;
  if (disposition) *disposition = host::fs::exists(path) ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = new_handle(std::move(components), access);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
  if (!key || is_predefined(key)) return ERROR_FILE_NOT_FOUND;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  // Only the value asked for is copied out of a cached key: a setting is read
  // several times a frame, and copying the whole key each time was that many
  // copies of every value in it.
  value_t found;
  {
    std::lock_guard lock(g_mutex);
    const value_t* in_key = nullptr;
    std::vector<value_t> values;
    if (const cached_key_t* cached = cached_key(cache_name(key->components))) {
      in_key = find_value(cached->values, name ? name : "");
    } else {
      std::string file;
      read_key(key->components, file, values);
      in_key = find_value(values, name ? name : "");
    }
    if (!in_key) return ERROR_FILE_NOT_FOUND;
    found = *in_key;
  }
  const value_t* value = &found;
  if (type) *type = value->type;
  if (!size) return ERROR_SUCCESS;
  DWORD needed = static_cast<DWORD>(value->data.size());
  if (data && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data) std::copy(value->data.begin(), value->data.end(), data);
  *size = needed;
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  if (!key || is_predefined(key)) return ERROR_INVALID_PARAMETER;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (!data && size) return ERROR_INVALID_PARAMETER;
  std::lock_guard lock(g_mutex);
  std::string file;
  std::vector<value_t> values;
  read_key(key->components, file, values);
  if (file.empty()) return ERROR_INVALID_PARAMETER;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (value_t* value = find_value(values, name ? name : "")) {
    // The same value again leaves the file as it is (no replacement, no sync).
    if (value->type == type && value->data == bytes) return ERROR_SUCCESS;
    value->type = type;
    value->data = std::move(bytes);
  } else {
    values.push_back({name ? name : "", type, std::move(bytes)});
  }
  return store_values(cache_name(key->components), file, values) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegDeleteValueA(HKEY key, LPCSTR name) {
  if (!key || is_predefined(key)) return ERROR_INVALID_PARAMETER;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  std::lock_guard lock(g_mutex);
  std::string file;
  std::vector<value_t> values;
  read_key(key->components, file, values);
  value_t* value = find_value(values, name ? name : "");
  if (!value) return ERROR_FILE_NOT_FOUND;
  values.erase(values.begin() + (value - values.data()));
  return store_values(cache_name(key->components), file, values) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegCloseKey(HKEY key) {
  if (!key) return ERROR_INVALID_PARAMETER;
  if (!is_predefined(key)) delete key;
  return ERROR_SUCCESS;
}
