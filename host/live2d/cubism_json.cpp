/*
 * Wraps an nlohmann document so that callers see only light Value handles. Create parses the bytes
 * into a document on the heap, GetRoot points a handle at its root, and the index operators step
 * from there to child nodes. A failed step gives an empty handle, which every later read accepts,
 * so lookups can be chained without checks in between.
 */
#include "host/live2d/cubism_json.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace Live2D::Cubism::Framework::Utils {

using json_t = nlohmann::ordered_json;

// Defined here so that the header needs no nlohmann types; handles carry the node as a void
// pointer for the same reason.
struct CubismJson::document_t {
  json_t root;
};

namespace {

const json_t* node_of(const void* node) { return static_cast<const json_t*>(node); }

// A finite number node as a double.
bool number_of(const json_t* n, double& out) {
  // Integers count as numbers too. The output may be written even when the answer is false, so
  // callers must test the result first.
  if (!n || !n->is_number()) return false;
  out = n->get<double>();
  return std::isfinite(out);
}

}  // namespace

bool Value::IsNull() const { return !node_ || node_of(node_)->is_null(); }
bool Value::IsString() const { return node_ && node_of(node_)->is_string(); }
bool Value::IsNumber() const { return node_ && node_of(node_)->is_number(); }
bool Value::IsBool() const { return node_ && node_of(node_)->is_boolean(); }
bool Value::IsArray() const { return node_ && node_of(node_)->is_array(); }
bool Value::IsMap() const { return node_ && node_of(node_)->is_object(); }

csmString Value::GetString(const csmString& defaultValue) const {
  if (!IsString()) return defaultValue;
  return node_of(node_)->get_ref<const std::string&>();
}

const csmChar* Value::GetRawString() const {
  if (!IsString()) return "";
  // The pointer goes into the document's own string and dies with the document.
  return node_of(node_)->get_ref<const std::string&>().c_str();
}

csmFloat32 Value::ToFloat(csmFloat32 defaultValue) const {
  double v = 0;
  if (!number_of(node_of(node_), v)) return defaultValue;
  // Beyond the float range the conversion is undefined: such a number is
  // no usable value.
  if (std::fabs(v) > std::numeric_limits<csmFloat32>::max()) return defaultValue;
  return static_cast<csmFloat32>(v);
}

csmInt32 Value::ToInt(csmInt32 defaultValue) const {
  double v = 0;
  if (!number_of(node_of(node_), v)) return defaultValue;
  // Clamping comes before the cast because converting an out-of-range double is undefined. So -2.7
  // gives -2 and 3000000000 gives 2147483647.
  v = std::trunc(v);
  if (v <= static_cast<double>(std::numeric_limits<csmInt32>::min())) return std::numeric_limits<csmInt32>::min();
  if (v >= static_cast<double>(std::numeric_limits<csmInt32>::max())) return std::numeric_limits<csmInt32>::max();
  return static_cast<csmInt32>(v);
}

bool Value::ToBoolean(bool defaultValue) const {
  if (!IsBool()) return defaultValue;
  return node_of(node_)->get<bool>();
}

csmInt32 Value::GetSize() const {
  if (!IsArray() && !IsMap()) return 0;
  return static_cast<csmInt32>(node_of(node_)->size());
}

Value Value::operator[](const csmChar* key) const {
  if (!IsMap() || !key) return Value();
  const json_t& n = *node_of(node_);
  // find is used because a const object's own operator[] must not be given a missing key.
  const auto it = n.find(key);
  return it == n.end() ? Value() : Value(&*it);
}

Value Value::operator[](csmInt32 index) const {
  if (!IsArray() || index < 0) return Value();
  const json_t& n = *node_of(node_);
  if (static_cast<std::size_t>(index) >= n.size()) return Value();
  return Value(&n[static_cast<std::size_t>(index)]);
}

csmVector<csmString> Value::GetKeys() const {
  csmVector<csmString> keys;
  if (!IsMap()) return keys;
  for (const auto& item : node_of(node_)->items()) keys.push_back(item.key());
  return keys;
}

const csmChar* Value::GetKey(csmInt32 index) const {
  // Walks from the first member on each call, so listing all keys this way costs quadratic time;
  // GetKeys takes one pass.
  if (!IsMap() || index < 0) return nullptr;
  csmInt32 i = 0;
  for (auto it = node_of(node_)->begin(); it != node_of(node_)->end(); ++it)
    if (i++ == index) return it.key().c_str();
  return nullptr;
}

CubismJson::CubismJson() : doc_(std::make_unique<document_t>()) {}
// Must stay in this file, where document_t is complete, or the unique_ptr could not destroy it.
CubismJson::~CubismJson() = default;

CubismJson* CubismJson::Create(const csmByte* buffer, csmSizeInt size) {
  if (!buffer || size == 0) return nullptr;
  // The false turns exceptions off: malformed text comes back as a discarded value, tested next.
  json_t parsed = json_t::parse(buffer, buffer + size, nullptr, false);
  if (parsed.is_discarded()) return nullptr;
  auto* json = new CubismJson();
  // Moved into place before any handle exists, so node addresses stay fixed while the document
  // lives.
  json->doc_->root = std::move(parsed);
  return json;
}

void CubismJson::Delete(CubismJson* json) { delete json; }

Value CubismJson::GetRoot() const { return Value(&doc_->root); }

}  // namespace Live2D::Cubism::Framework::Utils
