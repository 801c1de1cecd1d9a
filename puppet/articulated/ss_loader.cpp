// The editor's project, animation-pack and cell-map files (XML) read into the
// project objects. Texts are UTF-8 in the files and CP932 in the program;
// every number is read whole or not at all.
#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/log_print.h"
#include "host/text/text.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"
#include "puppet/articulated/cp932_path.h"
#include "puppet/articulated/ss_project.h"

namespace articulated {

namespace {

using tinyxml2::XMLElement;

// The order is that of SsAttributeKind, since AttributeKindOf and AttributeTagOf take the position
// for the kind: "PVTX" stands at 16, which is kAttrPivotX. A kind added to the enum needs its tag
// at the same place here; a list that is too short ends in null pointers, which must not be
// compared with a tag.
constexpr const char* kTags[kAttrKindCount] = {
    "CELL", "POSX", "POSY", "POSZ", "ROTX", "ROTY", "ROTZ", "SCLX", "SCLY", "ALPH", "PRIO",
    "FLPH", "FLPV", "HIDE", "VCOL", "VERT", "PVTX", "PVTY", "ANCX", "ANCY", "SIZX", "SIZY",
    "IFLH", "IFLV", "UVTX", "UVTY", "UVRZ", "UVSX", "UVSY", "BNDR", "USER"};

// The result is a view into the caller's text and must not outlive it. Once a first non-space is
// found the search from the back finds one too, so the length is at least 1: "  ab " has them at 2
// and 3, which gives 2 characters.
std::string_view Trim(std::string_view text) {
  const char* space = " \t\r\n";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// The element's text in CP932 ("" without one).
std::string TextOf(const XMLElement* e) {
  // GetText gives null for an empty element, which therefore reads the same as a missing one.
  const char* text = e ? e->GetText() : nullptr;
  return text ? host::text::utf8_to_cp932(text) : std::string();
}
// A null e is allowed, so ParseSsProject can ask for its directories without testing that the
// settings element exists.
std::string ChildText(const XMLElement* e, const char* name) {
  return TextOf(e ? e->FirstChildElement(name) : nullptr);
}

// from_chars takes neither leading spaces nor a plus sign, so both are removed first. The end test
// refuses "12abc", but by then 12 has been written to out: use out only when the result is true. A
// number beyond 64 bits fails too.
bool ReadWholeInt(std::string_view text, std::int64_t& out) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}
// Follows the same steps as ReadWholeInt. from_chars does not look at the C locale, so the decimal
// sign is a point on every system.
bool ReadWholeFloat(std::string_view text, float& out) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Whole numbers are tried first and clamped to the int range, so "3000000000" gives 2147483647.
// Text with a fraction or an exponent goes through float and is cut toward zero: "2.7" gives 2 and
// "1e3" gives 1000.
int ReadInt(std::string_view text, int fallback) {
  std::int64_t v = 0;
  if (!ReadWholeInt(text, v)) {
    float f = 0.0f;
    // from_chars also accepts "nan" and "inf". The test is written so that NaN fails it as well,
    // because converting such a value, or one outside the range, to int is undefined.
    if (!ReadWholeFloat(text, f) || !(f > -2147483648.0f && f < 2147483648.0f)) return fallback;
    return static_cast<int>(f);
  }
  return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}
int ChildInt(const XMLElement* e, const char* name, int fallback) {
  const XMLElement* c = e ? e->FirstChildElement(name) : nullptr;
  return c ? ReadInt(TextOf(c), fallback) : fallback;
}
bool ChildBool(const XMLElement* e, const char* name, bool fallback) {
  const XMLElement* c = e ? e->FirstChildElement(name) : nullptr;
  if (!c) return fallback;
  // The copy is needed: Trim returns a view into the string made by TextOf, and that string is
  // gone at the end of this statement.
  const std::string text(Trim(TextOf(c)));
  if (text == "true") return true;
  if (text == "false") return false;
  // Any other text is read as a number, nonzero being true: "2" is true, while "0.5" is cut to 0
  // and is false. Text that is no number comes back as the fallback.
  return ReadInt(text, fallback ? 1 : 0) != 0;
}

// Up to n numbers separated by spaces; the missing ones stay as they are.
template <std::size_t N>
void ReadNumbers(std::string_view text, std::array<float, N>& out) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < N; ++k) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
    const std::size_t end = text.find_first_of(" \t\r\n", at);
    // at may equal text.size() here, which substr allows; the empty word that results marks the
    // end of the text.
    const std::string_view word = text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
    if (word.empty()) return;
    float v = 0.0f;
    // A word that is no number still uses up its place, so "x 5" read into {0, 0} gives {0, 5} and
    // the later numbers do not slide forward.
    if (ReadWholeFloat(word, v)) out[k] = v;
    at += word.size();
  }
}

// A name from a list of names; `fallback` for any other text or none.
int ChildEnum(const XMLElement* e, const char* name, std::initializer_list<const char*> names, int first, int fallback) {
  const XMLElement* c = e ? e->FirstChildElement(name) : nullptr;
  if (!c) return fallback;
  const std::string text(Trim(TextOf(c)));
  int value = first;
  for (const char* n : names) {
    if (text == n) return value;
    ++value;
  }
  // With a list that starts at 0, a name not in it gives -1 and the fallback serves only a missing
  // element. An alphaBlendType of "screen" thus becomes kBlendInvalid, while no alphaBlendType at
  // all becomes kBlendMix.
  return first == 0 ? -1 : fallback;
}

// Compares the text as it stands, without the trimming ChildEnum does. Null gives `missing` and an
// unknown name -1, which is kIpInvalid for a keyframe's ipType.
int EnumOfText(const char* text, std::initializer_list<const char*> names, int missing) {
  if (!text) return missing;
  int value = 0;
  for (const char* n : names) {
    if (std::strcmp(text, n) == 0) return value;
    ++value;
  }
  return -1;
}

// A keyframe value: elements become a map of their values by name (the
// first of equal names stays) whose plain members stay texts (a colour
// "00FF00FF" or a cell named "1" keeps its form; the readers convert what
// they need); a plain value is a truth value, a number or a text.
any::CAny ReadValue(const XMLElement* e, bool member) {
  if (const XMLElement* child = e->FirstChildElement()) {
    any::CAny::map_t members;
    for (; child; child = child->NextSiblingElement()) {
      members.try_emplace(host::text::utf8_to_cp932(child->Name()), ReadValue(child, true));
    }
    return any::CAny(std::move(members));
  }
  const std::string text = TextOf(e);
  if (member) return any::CAny(text);
  const std::string_view trimmed = Trim(text);
  if (trimmed == "true") return any::CAny(true);
  if (trimmed == "false") return any::CAny(false);
  std::int64_t i = 0;
  // The integer test must come before the float test: "10" becomes an int64 and "10.5" a float. In
  // the other order integers would turn into floats too, which hold them exactly only up to 2^24.
  if (ReadWholeInt(trimmed, i)) return any::CAny(i);
  float f = 0.0f;
  if (ReadWholeFloat(trimmed, f)) return any::CAny(f);
  return any::CAny(text);
}

// Fields whose element is absent keep what s held on entry. ReadPack relies on this to lay an
// animation's settings over those of its pack.
void ReadSettings(const XMLElement* e, SsAnimationSettings& s) {
  if (!e) return;
  s.fps = ChildInt(e, "fps", s.fps);
  s.frameCount = ChildInt(e, "frameCount", s.frameCount);
  // The element is tested first because ChildEnum would return -1 for a missing one and so
  // overwrite the value already in s.
  if (e->FirstChildElement("sortMode")) s.sortMode = ChildEnum(e, "sortMode", {"prio", "z"}, 0, -1);
}

void ReadPart(const XMLElement* e, SsPart& p) {
  p.name = ChildText(e, "name");
  p.arrayIndex = ChildInt(e, "arrayIndex", 0);
  p.parentIndex = ChildInt(e, "parentIndex", -1);
  p.type = ChildEnum(e, "type", {"null", "normal", "text", "instance"}, 0, SsPart::kNormal);
  p.inheritType = ChildEnum(e, "inheritType", {"parent", "self"}, 0, SsPart::kInheritParent);
  // A name that is not in the list falls back to the parent, so after loading inheritType is
  // either 0 or 1; type and alphaBlendType keep their -1.
  if (p.inheritType < 0) p.inheritType = SsPart::kInheritParent;
  p.alphaBlendType = ChildEnum(e, "alphaBlendType", {"mix", "mul", "add", "sub"}, 0, SsPart::kBlendMix);
  p.show = ChildInt(e, "show", 1);
  if (const XMLElement* rates = e->FirstChildElement("ineheritRates")) {
    for (const XMLElement* r = rates->FirstChildElement(); r; r = r->NextSiblingElement()) {
      // Each child element is named by an attribute tag, and its rate goes to the index of that
      // kind: "ALPH" sets entry 9. Rates that are not listed stay 0; unknown tags and texts that
      // are no number are passed over.
      const int kind = AttributeKindOf(r->Name());
      float v = 0.0f;
      if (kind >= 0 && ReadWholeFloat(TextOf(r), v)) p.ineheritRates[static_cast<std::size_t>(kind)] = v;
    }
  }
}

// Counts values of numeric attributes that are no number, for one line per file.
struct NonNumbers {
  int count = 0;
  std::string first;
};

// The kinds excluded here may hold maps or texts, so ReadAttribute does not count their values as
// odd. An attribute with an unknown tag is not judged either.
bool IsNumericKind(int kind) {
  return kind != kAttrCell && kind != kAttrVertexColor && kind != kAttrVertex && kind != kAttrUser &&
         kind != kAttrInvalid;
}

void ReadAttribute(const XMLElement* e, SsAttribute& a, const std::string& part, NonNumbers& odd) {
  const char* tag = e->Attribute("tag");
  a.tag = tag ? AttributeKindOf(tag) : kAttrInvalid;
  for (const XMLElement* k = e->FirstChildElement("key"); k; k = k->NextSiblingElement("key")) {
    SsKeyframe key;
    key.time = ReadInt(k->Attribute("time") ? k->Attribute("time") : "", 0);
    key.ipType = EnumOfText(k->Attribute("ipType"),
                            {"none", "linear", "hermite", "bezier", "acceleration", "deceleration"}, kIpNone);
    if (const XMLElement* curve = k->FirstChildElement("curve")) {
      // The numbers are taken in the member order of SsCurve: start time, start value, end time,
      // end value, then the two key times. Those left out are 0.
      std::array<float, 6> c{};
      ReadNumbers(TextOf(curve), c);
      key.curve = {c[0], c[1], c[2], c[3], c[4], c[5]};
    }
    if (const XMLElement* value = k->FirstChildElement("value")) key.value = ReadValue(value, false);
    if (IsNumericKind(a.tag)) {
      const any::CAny::kind_t kind = key.value.kind();
      if (kind != any::CAny::kind_int64 && kind != any::CAny::kind_float && kind != any::CAny::kind_bool) {
        // odd is shared by all attributes of a pack, so the count runs on while only the first
        // place is kept as an example for ReadPack's log line. The value itself is stored
        // unchanged.
        if (odd.count++ == 0) odd.first = part + " " + AttributeTagOf(a.tag) + " at frame " + std::to_string(key.time);
      }
    }
    a.key.push_back(std::move(key));
  }
  // The file may list keys in any order, and the player searches them by time. std::sort could
  // swap two keys of the same frame; the stable sort keeps the file's order for them.
  std::stable_sort(a.key.begin(), a.key.end(),
                   [](const SsKeyframe& x, const SsKeyframe& y) { return x.time < y.time; });
}

// The elements belong to doc, so pointers to them hold only as long as the caller keeps it. After
// true, FirstChildElement(root) is not null and the callers use it without a test.
bool ParseDocument(tinyxml2::XMLDocument& doc, std::string_view bytes, const char* root, const std::string& path) {
  if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) {
    print_log("%s: error: %s \"%s\"", "articulated::LoadSsProject", doc.ErrorStr(), path.c_str());
    return false;
  }
  if (!doc.FirstChildElement(root)) {
    print_log("%s: error: %s \"%s\"", "articulated::LoadSsProject", "not a file of the editor.", path.c_str());
    return false;
  }
  return true;
}

std::unique_ptr<SsAnimePack> ReadPack(const XMLElement* root, const std::string& path) {
  auto pack = std::make_unique<SsAnimePack>();
  pack->name = ChildText(root, "name");
  // Must run before the animations are read, because each of them starts from a copy of these
  // settings.
  ReadSettings(root->FirstChildElement("settings"), pack->settings);
  if (const XMLElement* model = root->FirstChildElement("Model")) {
    if (const XMLElement* list = model->FirstChildElement("partList")) {
      for (const XMLElement* v = list->FirstChildElement("value"); v; v = v->NextSiblingElement("value")) {
        ReadPart(v, pack->Model.partList.emplace_back());
      }
    }
  }
  if (const XMLElement* names = root->FirstChildElement("cellmapNames")) {
    for (const XMLElement* v = names->FirstChildElement("value"); v; v = v->NextSiblingElement("value")) {
      pack->cellmapNames.push_back(TextOf(v));
    }
  }
  NonNumbers odd;
  if (const XMLElement* list = root->FirstChildElement("animeList")) {
    for (const XMLElement* a = list->FirstChildElement("anime"); a; a = a->NextSiblingElement("anime")) {
      SsAnimation& anime = pack->animeList.emplace_back();
      anime.name = ChildText(a, "name");
      anime.overrideSettings = ChildBool(a, "overrideSettings", false);
      // With a pack of 30 fps and 60 frames, an animation that gives only frameCount 20 ends with
      // 30 fps and 20 frames. The merge does not depend on overrideSettings, which is merely
      // stored.
      anime.settings = pack->settings;
      ReadSettings(a->FirstChildElement("settings"), anime.settings);
      const XMLElement* partAnimes = a->FirstChildElement("partAnimes");
      for (const XMLElement* pa = partAnimes ? partAnimes->FirstChildElement("partAnime") : nullptr; pa;
           pa = pa->NextSiblingElement("partAnime")) {
        SsPartAnime& partAnime = anime.partAnimes.emplace_back();
        partAnime.partName = ChildText(pa, "partName");
        const XMLElement* attributes = pa->FirstChildElement("attributes");
        for (const XMLElement* at = attributes ? attributes->FirstChildElement("attribute") : nullptr; at;
             at = at->NextSiblingElement("attribute")) {
          ReadAttribute(at, partAnime.attributes.emplace_back(), anime.name + ":" + partAnime.partName, odd);
        }
      }
    }
  }
  if (odd.count > 0) {
    print_log("articulated::LoadSsProject: %d keyframe values are no number and read as 0 (first: %s) \"%s\"",
              odd.count, odd.first.c_str(), path.c_str());
  }
  return pack;
}

// Numbers that are absent stay 0, so a size of "32" gives {32, 0}. A missing wrapMode or
// filterMode means clamp or linear, an unknown name -1.
std::unique_ptr<SsCellMap> ReadCellMap(const XMLElement* root) {
  auto map = std::make_unique<SsCellMap>();
  map->name = ChildText(root, "name");
  map->imagePath = ChildText(root, "imagePath");
  map->overrideTexSettings = ChildBool(root, "overrideTexSettings", false);
  map->wrapMode = ChildEnum(root, "wrapMode", {"clamp", "repeat", "mirror"}, 0, SsCellMap::kClamp);
  map->filterMode = ChildEnum(root, "filterMode", {"nearest", "linear"}, 0, SsCellMap::kLinear);
  if (const XMLElement* cells = root->FirstChildElement("cells")) {
    for (const XMLElement* c = cells->FirstChildElement("cell"); c; c = c->NextSiblingElement("cell")) {
      SsCell& cell = map->cells.emplace_back();
      cell.name = ChildText(c, "name");
      ReadNumbers(ChildText(c, "pos"), cell.pos);
      ReadNumbers(ChildText(c, "size"), cell.size);
      ReadNumbers(ChildText(c, "pivot"), cell.pivot);
      cell.rotated = ChildBool(c, "rotated", false);
    }
  }
  return map;
}

// The file names of a list ("<list><value>name</value>...</list>").
std::vector<std::string> Names(const XMLElement* root, const char* list) {
  // A missing list gives an empty vector. Repeated names are kept, so a file named twice is loaded
  // twice.
  std::vector<std::string> out;
  const XMLElement* e = root->FirstChildElement(list);
  for (const XMLElement* v = e ? e->FirstChildElement("value") : nullptr; v; v = v->NextSiblingElement("value")) {
    out.push_back(TextOf(v));
  }
  return out;
}

}  // namespace

// The comparison is exact, including case: "posx" gives kAttrInvalid.
int AttributeKindOf(std::string_view tag) {
  for (int k = 0; k < kAttrKindCount; ++k) {
    if (tag == kTags[k]) return k;
  }
  return kAttrInvalid;
}

const char* AttributeTagOf(int kind) { return kind >= 0 && kind < kAttrKindCount ? kTags[kind] : ""; }

std::unique_ptr<SsProject> ParseSsProject(std::string_view bytes, const std::string& path,
                                          const std::function<bool(const std::string&, std::string&)>& open) {
  tinyxml2::XMLDocument doc;
  if (!ParseDocument(doc, bytes, "SpriteStudioProject", path)) return nullptr;
  const XMLElement* root = doc.FirstChildElement("SpriteStudioProject");
  auto project = std::make_unique<SsProject>();
  const XMLElement* settings = root->FirstChildElement("settings");
  project->settings.animeBaseDirectory = ChildText(settings, "animeBaseDirectory");
  project->settings.cellMapBaseDirectory = ChildText(settings, "cellMapBaseDirectory");
  project->settings.imageBaseDirectory = ChildText(settings, "imageBaseDirectory");
  // The parameter does not hide the namespace here, since a name before :: is looked up among
  // namespaces and types only.
  const std::string folder(path::FolderOf(path));

  // A piece that is missing or broken is left out (logged); the rest stands.
  const auto read_piece = [&](const std::string& base, const std::string& name, const char* root_name,
                              const auto& make) {
    const std::string file = path::Combine(path::Combine(folder, base), name);
    std::string piece;
    if (!open(file, piece)) {
      print_log("%s: error: %s \"%s\"", "articulated::LoadSsProject", "cannot read the file.", file.c_str());
      return;
    }
    // This document is gone when the lambda returns, so make has to copy whatever it keeps.
    // ReadCellMap and ReadPack store strings and numbers, no element pointers.
    tinyxml2::XMLDocument piece_doc;
    if (!ParseDocument(piece_doc, piece, root_name, file)) return;
    make(piece_doc.FirstChildElement(root_name), file);
  };
  // A file that fails adds no entry, so positions in cellmapList and animeList can differ from
  // those in the name lists. Match pieces by name, not by index.
  for (const std::string& name : Names(root, "cellmapNames")) {
    read_piece(project->settings.cellMapBaseDirectory, name, "SpriteStudioCellMap",
               [&](const XMLElement* e, const std::string&) { project->cellmapList.push_back(ReadCellMap(e)); });
  }
  for (const std::string& name : Names(root, "animepackNames")) {
    read_piece(project->settings.animeBaseDirectory, name, "SpriteStudioAnimePack",
               [&](const XMLElement* e, const std::string& file) { project->animeList.push_back(ReadPack(e, file)); });
  }
  return project;
}

std::unique_ptr<SsProject> LoadSsProject(const std::string& path) {
  // The same reader serves the project file and, as `open`, each file it names.
  const auto read = [](const std::string& file, std::string& out) {
    DWORD size = 0;
    void* block = LoadFileA(file.c_str(), &size, 0);
    if (!block) return false;
    // The size is passed along because the block is not taken to end in a zero; the bytes are
    // copied before LocalFree releases it.
    out.assign(static_cast<const char*>(block), size);
    LocalFree(block);
    return true;
  };
  std::string bytes;
  if (!read(path, bytes)) return nullptr;
  return ParseSsProject(bytes, path, read);
}

}  // namespace articulated
