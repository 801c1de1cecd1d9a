#include "host/text/font_answers.h"

#include <fontconfig/fontconfig.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "host/base/host_log.h"
#include "host/fs/fs.h"

namespace host::text {
namespace {

constexpr std::string_view kHeader = "solmarch font answers 1";

// What fontconfig reads from the environment: its own settings, the
// languages it prefers faces for, and the folders its per-user files lie in.
constexpr const char* kEnvironment[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG",
                                        "LC_ALL",          "LC_CTYPE",        "LANG",               "HOME",
                                        "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME"};

// A file's modification time in nanoseconds; -1 when it is not there.
std::int64_t modified(const std::string& path) {
  std::int64_t ns = -1;
  return host::fs::last_write_time(path, ns) ? ns : -1;
}

std::string environment_line(const char* name) {
  const char* value = std::getenv(name);
  return std::string("env\t") + name + (value ? std::string("\t1\t") + value : std::string("\t0"));
}

// A field of a line: no tab or line break inside.
bool plain(std::string_view text) { return text.find_first_of("\t\r\n") == std::string_view::npos; }

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0;;) {
    const std::size_t tab = line.find('\t', at);
    out.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) return out;
    at = tab + 1;
  }
}

template <class T>
bool number(std::string_view text, T& out) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

std::string joined(const std::vector<std::string_view>& f, std::size_t from, std::size_t to) {
  std::string out(f[from]);
  for (std::size_t i = from + 1; i < to; ++i) (out += '\t') += f[i];
  return out;
}

std::string installed_key(const std::string& family) { return "installed\t" + family; }

std::string match_key(const face_request_t& r) {
  return "match\t" + r.family + (r.japanese ? "\tja\t" : "\t-\t") + std::to_string(r.weight) + (r.italic ? "\t1" : "\t0");
}

// The answers and what they were given from. A line is an answer's key (its
// kind and question) and its value, tab-separated.
struct book_t {
  std::string file;
  bool read = false;
  // The configuration files and font folders the answers came from; empty
  // until a valid file is read or fontconfig has answered.
  std::vector<std::pair<std::string, std::int64_t>> paths;
  std::map<std::string, std::string> answers;
  bool learnt = false;  // an answer came since the file was read
};

std::mutex& book_lock() {
  static std::mutex lock;
  return lock;
}

book_t& book() {
  static book_t kept;
  return kept;
}

// Every line of the file, checked against this machine as it is now: false
// when the file is not one of ours (logged) or what it was built from has
// changed.
bool read_book(book_t& b, const std::string& text) {
  const auto refused = [&](const char* why) {
    host::log("font answers: \"%s\" %s; fontconfig is asked afresh", b.file.c_str(), why);
    return false;
  };
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return refused("ends inside a line");
    lines.push_back(std::string_view(text).substr(at, end - at));
    at = end + 1;
  }
  if (lines.empty() || lines[0] != kHeader) return refused("is not a file of font answers");
  // The last line says the file was written whole.
  if (lines.size() < 2 || lines.back() != "end") return refused("is incomplete");
  std::size_t environment = 0;
  bool versioned = false;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::vector<std::string_view> f = fields(lines[i]);
    int version = 0, n = 0;
    std::int64_t time = 0;
    if (f[0] == "version" && f.size() == 2 && !versioned && number(f[1], version)) {
      if (version != FcGetVersion()) return false;
      versioned = true;
    } else if (f[0] == "env" && (f.size() == 3 || f.size() == 4) && environment < std::size(kEnvironment) &&
               f[1] == kEnvironment[environment]) {
      if (lines[i] != environment_line(kEnvironment[environment++])) return false;
    } else if (f[0] == "path" && f.size() == 3 && number(f[1], time)) {
      const std::string path(f[2]);
      if (modified(path) != time) return false;
      b.paths.emplace_back(path, time);
    } else if (f[0] == "installed" && f.size() == 3 && (f[2] == "0" || f[2] == "1")) {
      b.answers[joined(f, 0, 2)] = std::string(f[2]);
    } else if (f[0] == "match" && f.size() == 9 && number(f[3], n) && number(f[6], n) && number(f[7], n) &&
               number(f[8], n)) {
      b.answers[joined(f, 0, 5)] = joined(f, 5, 9);
    } else {
      return refused("holds a broken line");
    }
  }
  if (!versioned || environment != std::size(kEnvironment) || b.paths.empty()) return refused("is incomplete");
  return true;
}

void ensure_read(book_t& b) {
  if (b.read) return;
  b.read = true;
  std::string text;
  if (!host::fs::read_file(b.file, text)) return;
  if (!read_book(b, text)) {
    b.paths.clear();
    b.answers.clear();
  }
}

// What fontconfig has read to answer: its configuration files (and the
// folders holding them, where a new file would be picked up) and its font
// folders, each with its time now. Called while fontconfig runs.
void note_sources(book_t& b) {
  if (!b.paths.empty()) return;
  std::set<std::string> seen;
  const auto add = [&](const std::string& path) {
    if (seen.insert(path).second) b.paths.emplace_back(path, modified(path));
  };
  const auto add_all = [&](FcStrList* list, bool with_folder) {
    if (!list) return;
    while (const FcChar8* item = FcStrListNext(list)) {
      const std::string path = reinterpret_cast<const char*>(item);
      add(path);
      const std::size_t slash = path.find_last_of('/');
      if (with_folder && slash != std::string::npos && slash > 0) add(path.substr(0, slash));
    }
    FcStrListDone(list);
  };
  add_all(FcConfigGetConfigFiles(nullptr), true);
  add_all(FcConfigGetFontDirs(nullptr), false);
  // The configuration files the system's one includes if they are there,
  // which fontconfig does not list while they are missing: one made later
  // must set the answers aside too.
  add("/etc/fonts/local.conf");
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string config_home =
      config && *config ? std::string(config) : home && *home ? std::string(home) + "/.config" : std::string();
  if (!config_home.empty()) {
    add(config_home + "/fontconfig");
    add(config_home + "/fontconfig/fonts.conf");
    add(config_home + "/fontconfig/conf.d");
  }
  if (home && *home) {
    add(std::string(home) + "/.fonts.conf");
    add(std::string(home) + "/.fonts.conf.d");
  }
}

void learn(const std::string& key, std::string value) {
  std::lock_guard<std::mutex> lock(book_lock());
  book_t& b = book();
  if (b.file.empty()) return;
  ensure_read(b);
  note_sources(b);
  b.answers[key] = std::move(value);
  b.learnt = true;
}

std::optional<std::string> kept(const std::string& key) {
  std::lock_guard<std::mutex> lock(book_lock());
  book_t& b = book();
  if (b.file.empty()) return std::nullopt;
  ensure_read(b);
  const auto found = b.answers.find(key);
  if (found == b.answers.end()) return std::nullopt;
  return found->second;
}

}  // namespace

void keep_font_answers_in(std::string file) {
  std::lock_guard<std::mutex> lock(book_lock());
  book() = book_t{};
  book().file = std::move(file);
}

bool store_font_answers() {
  std::lock_guard<std::mutex> lock(book_lock());
  book_t& b = book();
  if (b.file.empty() || !b.learnt) return true;
  std::string text(kHeader);
  text += "\nversion\t" + std::to_string(FcGetVersion()) + "\n";
  for (const char* name : kEnvironment) {
    const char* value = std::getenv(name);
    // A value the file's lines cannot hold keeps nothing.
    if (value && !plain(value)) return true;
    text += environment_line(name) + "\n";
  }
  for (const auto& [path, time] : b.paths) {
    if (!plain(path)) return true;
    text += "path\t" + std::to_string(time) + "\t" + path + "\n";
  }
  for (const auto& [key, value] : b.answers) text += key + "\t" + value + "\n";
  text += "end\n";
  if (!host::fs::replace_file(b.file, text, 0600)) return false;
  b.learnt = false;
  return true;
}

namespace font_answers {

std::optional<bool> installed(const std::string& family) {
  const std::optional<std::string> value = kept(installed_key(family));
  if (!value) return std::nullopt;
  return *value == "1";
}

std::optional<face_match_t> match(const face_request_t& request) {
  const std::optional<std::string> value = kept(match_key(request));
  if (!value) return std::nullopt;
  const std::vector<std::string_view> f = fields(*value);
  face_match_t out;
  out.file = std::string(f[0]);
  if (f.size() != 4 || !number(f[1], out.index) || !number(f[2], out.weight) || !number(f[3], out.slant))
    return std::nullopt;
  return out;
}

void remember_installed(const std::string& family, bool installed) {
  if (plain(family)) learn(installed_key(family), installed ? "1" : "0");
}

void remember_match(const face_request_t& request, const face_match_t& match) {
  if (!plain(request.family) || !plain(match.file)) return;
  learn(match_key(request), match.file + "\t" + std::to_string(match.index) + "\t" + std::to_string(match.weight) +
                                "\t" + std::to_string(match.slant));
}

}  // namespace font_answers
}  // namespace host::text
