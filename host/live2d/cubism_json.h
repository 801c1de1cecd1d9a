// The framework's JSON reader over nlohmann-json. A document that does not
// parse is no document (null). Every read checks the value's type: a value
// of another type reads as absent, so a number where text was expected gives
// the default, never a throw.
#pragma once

#include <memory>

#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework::Utils {

// A handle onto one node of a document (or onto nothing: absent). It lives
// as long as its document.
class Value {
 public:
  Value() = default;

  bool IsNull() const;  // absent or JSON null
  bool IsString() const;
  bool IsNumber() const;
  bool IsBool() const;
  bool IsArray() const;
  bool IsMap() const;

  // Text of a string node, else the default.
  csmString GetString(const csmString& defaultValue = "") const;
  // Text of a string node kept by the document, "" for any other node.
  const csmChar* GetRawString() const;
  // A number node, else the default (a NaN or infinite number too).
  csmFloat32 ToFloat(csmFloat32 defaultValue = 0.0f) const;
  // A number node truncated toward zero and clamped to 32 bits, else the
  // default.
  csmInt32 ToInt(csmInt32 defaultValue = 0) const;
  bool ToBoolean(bool defaultValue = false) const;

  // Elements of an array or keys of an object; 0 otherwise.
  csmInt32 GetSize() const;
  // The member of an object (absent for another type or a missing key).
  Value operator[](const csmChar* key) const;
  Value operator[](const csmString& key) const { return (*this)[key.c_str()]; }
  // The element of an array (absent out of range or for another type).
  Value operator[](csmInt32 index) const;
  // The keys of an object in document order.
  csmVector<csmString> GetKeys() const;
  // The key at a position of an object, kept by the document; null when
  // out of range or for another type.
  const csmChar* GetKey(csmInt32 index) const;

 private:
  friend class CubismJson;
  explicit Value(const void* node) : node_(node) {}
  const void* node_ = nullptr;
};

class CubismJson {
 public:
  // The parsed document, or null when the bytes are no JSON (nothing is
  // kept then).
  static CubismJson* Create(const csmByte* buffer, csmSizeInt size);
  static void Delete(CubismJson* json);

  Value GetRoot() const;
  ~CubismJson();

 private:
  CubismJson();
  struct document_t;
  std::unique_ptr<document_t> doc_;
};

}  // namespace Live2D::Cubism::Framework::Utils
