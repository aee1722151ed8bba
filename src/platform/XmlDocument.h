#pragma once
// A read-only XML DOM over libxml2: whole file loaded, elements and
// attributes by name. Network access and external entities are off.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

struct _xmlDoc;
struct _xmlNode;

namespace platform {

class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A view of one element; valid while its document lives.
class XmlElement {
 public:
  explicit XmlElement(_xmlNode* node) : node_(node) {}
  // First child element with this exact name, if any.
  std::optional<XmlElement> firstChild(const std::string& name) const;
  bool hasAttribute(const std::string& name) const;
  // Value with entities resolved; throws XmlError when there is none.
  std::string attribute(const std::string& name) const;

 private:
  _xmlNode* node_;
};

class XmlDocument {
 public:
  // Loads and parses the whole file; throws XmlError with the parser's text.
  static XmlDocument loadFile(const std::string& path);

  // First element among the document's top-level nodes with this name.
  std::optional<XmlElement> firstTopLevel(const std::string& name) const;

 private:
  struct Free {
    void operator()(_xmlDoc* doc) const;
  };
  explicit XmlDocument(_xmlDoc* doc) : doc_(doc) {}
  std::unique_ptr<_xmlDoc, Free> doc_;
};

}  // namespace platform
