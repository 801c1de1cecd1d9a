// Documents from outside (data files, saves): parsing must refuse damaged
// streams without reading outside the buffer, every reader must stay in
// bounds, and a parsed tree written again must parse to the same tree.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "fuzz/fuzz_roots.h"
#include "olib/odlNode.h"
#include "olib/odlValue.h"
#include "olib/odlWriter.h"

namespace {

// Walks down to the leaves and puts each one through every conversion, whatever type it holds; the
// results are dropped, since only a read out of bounds matters here.
void read_all(const odlNode& node) {
  if (const auto* array = node.GetArray()) {
    for (const auto& element : *array) read_all(element);
    return;
  }
  if (const auto* map = node.GetMap()) {
    for (const auto& entry : *map) {
      // Looking a key up must give back the very entry being walked, so two entries under one key
      // would trap too.
      if (map->Find(entry.first.view()) != &entry.second) __builtin_trap();
      read_all(entry.second);
    }
    return;
  }
  const odlValue v(node);
  (void)v.ToBool();
  (void)v.ToInt16();
  (void)v.ToInt();
  (void)v.ToUInt();
  (void)v.ToInt64();
  (void)v.ToUInt64();
  (void)v.ToFloat();
  (void)v.ToDouble();
  (void)v.ToString();
  (void)v.ToBinary();
}

// Declared ahead because it and write_value call each other, once per level of nesting.
void write_members(odlWriter& w, const odlNode& node);

// Writes one node through w; a container gets its own nested writer, which goes out of scope
// before w is used again.
void write_value(odlWriter& w, const odlNode& node) {
  if (node.IsArray()) {
    auto nested = odlWriter::BeginArray(w);
    write_members(nested, node);
    return;
  }
  if (node.IsMap()) {
    auto nested = odlWriter::BeginMap(w);
    write_members(nested, node);
    return;
  }
  const odlValue v(node);
  switch (v.Type()) {
    case 2:
    case 3:
      // The type number itself carries the boolean: 3 writes true, 2 writes false.
      w.PutBool(v.Type() == 3);
      break;
    case 4:
      w.PutInt64(v.ToInt64().value_or(0));
      break;
    case 5:
      w.PutUInt64(v.ToUInt64().value_or(0));
      break;
    case 6:
      w.PutDouble(v.ToDouble().value_or(0));
      break;
    case 7:
    case 11: {
      const auto text = v.ToString().value_or(odlText());
      w.PutString(text.data(), static_cast<std::ptrdiff_t>(text.size()));
      break;
    }
    case 10: {
      const auto bytes = v.ToBinary();
      w.PutBinary(bytes.data(), bytes.data() + bytes.size());
      break;
    }
    // Types without a case become null, and same() expects exactly that of them.
    default:
      w.PutNull();
      break;
  }
}

void write_members(odlWriter& w, const odlNode& node) {
  if (const auto* array = node.GetArray()) {
    for (const auto& element : *array) write_value(w, element);
  } else if (const auto* map = node.GetMap()) {
    // Each key goes out as a string directly before its value; the pairs rely on this order.
    for (const auto& [key, value] : *map) {
      w.PutString(key.data(), static_cast<std::ptrdiff_t>(key.size()));
      write_value(w, value);
    }
  }
}

// Same tree, values compared as values: the writer stores integral floats as
// integers and texts of the string table inline.
bool same(const odlNode& a, const odlNode& b) {
  // Equal kind and size are settled first, so that At(i) below has an element to return and the
  // second map's iterator cannot run past its end.
  if (a.GetKind() != b.GetKind() || a.Size() != b.Size()) return false;
  if (const auto* array = a.GetArray()) {
    for (std::size_t i = 0; i < array->size(); ++i)
      if (!same((*array)[i], *b.At(i))) return false;
    return true;
  }
  if (const auto* map = a.GetMap()) {
    auto other = b.GetMap()->begin();
    for (const auto& [key, value] : *map) {
      if (key != other->first || !same(value, other->second)) return false;
      ++other;
    }
    return true;
  }
  const odlValue va(a), vb(b);
  const int ta = va.Type(), tb = vb.Type();
  const bool number_a = ta >= 4 && ta <= 6, number_b = tb >= 4 && tb <= 6;
  if (number_a && number_b) {
    // Two integers of one type are compared as integers, because a double cannot tell
    // 9007199254740993 from 9007199254740992. Mixed types go through double: 3.0 read back as
    // integer 3 still matches.
    if (ta == tb && ta != 6) return ta == 4 ? va.ToInt64() == vb.ToInt64() : va.ToUInt64() == vb.ToUInt64();
    const double x = va.ToDouble().value_or(0), y = vb.ToDouble().value_or(0);
    // NaN differs from itself, so a pair of them needs its own test.
    return x == y || (std::isnan(x) && std::isnan(y));
  }
  const bool text_a = ta == 7 || ta == 11, text_b = tb == 7 || tb == 11;
  if (text_a || text_b) return text_a && text_b && va.ToString() == vb.ToString();
  if (ta == 10 || tb == 10) {
    const auto x = va.ToBinary(), y = vb.ToBinary();
    return ta == tb && x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
  }
  if (ta == 2 || ta == 3) return ta == tb;
  return tb == 1;  // null and the types no writer uses are written as null
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  for (const bool lower : {false, true}) {
    const std::uint8_t* p = data;
    const odlNode root = odlParse(p, data + size, lower);
    if (size && (p < data || p > data + size)) __builtin_trap();
    // An empty root means nothing was parsed; the pass with the other flag still runs.
    if (root.IsEmpty()) continue;
    if (!root.IsArray() && !root.IsMap()) __builtin_trap();
    read_all(root);
    // Dumping and writing use the copy while the comparison uses root, so a copy that lost
    // anything would show.
    const odlNode copy = root;
    std::ostringstream dump;
    odlValue::Dump(copy, dump);

    auto w = root.IsArray() ? odlWriter::BeginRootArray() : odlWriter::BeginRootMap();
    write_members(w, copy);
    const auto bytes = w.Finish();
    const std::uint8_t* q = bytes.data();
    const odlNode again = odlParse(q, bytes.data() + bytes.size(), false);
    // The second parse must also use up all the written bytes, not just yield an equal tree.
    if (q != bytes.data() + bytes.size() || !same(root, again)) __builtin_trap();
  }
  return 0;
}
