// The readers that take a parsed node: kept apart from the raw-value
// decoding, which the parser itself uses, so neither side includes the other.
#include <ostream>

#include "olib/odlNode.h"
#include "olib/odlValue.h"

// Holds plain pointers into the node's buffer and string table and keeps neither alive, so the
// reader must not outlive them.
odlValue::odlValue(const odlNode& node)
    : m_tag(node.RawBegin()), m_end(node.RawEnd()), m_strings(node.Strings().get()) {}

// Inline texts (7) and references into the string table (11) both count.
bool odlValue::IsString(const odlNode& node) {
  const int type = odlValue(node).Type();
  return type == 7 || type == 11;
}

// Containers are written recursively and return from the first switch; only a raw node goes on to
// be decoded by its tag type.
void odlValue::Dump(const odlNode& node, std::ostream& os) {
  switch (node.GetKind()) {
    case odlNode::kEmpty:
      os << "(empty)";
      return;
    case odlNode::kArray: {
      os << '[';
      bool first = true;
      for (const auto& element : *node.GetArray()) {
        if (!first) os << ',';
        first = false;
        Dump(element, os);
      }
      os << ']';
      return;
    }
    case odlNode::kMap: {
      os << '{';
      bool first = true;
      for (const auto& [key, value] : *node.GetMap()) {
        if (!first) os << ',';
        first = false;
        // Keys and texts are written without escaping, so a quote inside one appears as it is.
        os << '"' << odlTextView(key) << "\":";
        Dump(value, os);
      }
      os << '}';
      return;
    }
    case odlNode::kRaw:
      break;
  }
  const odlValue value(node);
  switch (value.Type()) {
    case 0:
      os << "(unknown)";
      break;
    case 1:
      os << "null";
      break;
    case 2:
      os << "false";
      break;
    case 3:
      os << "true";
      break;
    case 4:
      // A number whose bytes are cut off still has its tag, and so prints as 0.
      os << value.ToInt64().value_or(0);
      break;
    case 5:
      os << value.ToUInt64().value_or(0);
      break;
    case 6:
      os << value.ToDouble().value_or(0.0);
      break;
    case 7:
    case 11:
      os << '"' << odlTextView(value.ToString().value_or(odlText())) << '"';
      break;
    case 8:
      // A raw value with a container tag is only marked, not walked.
      os << "(array?)";
      break;
    case 9:
      os << "(object?)";
      break;
    case 10:
      os << "(binary:" << value.ToBinary().size() << ')';
      break;
    // Types 12 to 15 end up here.
    default:
      os << "(error)";
      break;
  }
}
