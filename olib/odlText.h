// The shared text the document tree keys and reads with.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// TODO: replace with ostrel::basic_string_t once the shared text type lands.
namespace odl_detail {
class shared_text_t {
 public:
  shared_text_t() = default;
  shared_text_t(const char* text, int length) {
    if (!text) return;
    std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    if (n) m_text = std::make_shared<std::string>(text, n);
  }
  const char* c_str() const { return m_text ? m_text->c_str() : ""; }
  std::size_t size() const { return m_text ? m_text->size() : 0; }

 private:
  std::shared_ptr<std::string> m_text;
};
}  // namespace odl_detail

using odlText = odl_detail::shared_text_t;

inline odlText odlMakeText(const char* text, std::size_t length) {
  return odlText(text, static_cast<int>(length));
}
inline std::string_view odlTextView(const odlText& text) { return {text.c_str(), text.size()}; }
